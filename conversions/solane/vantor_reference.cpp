#include "conversions/solane/vantor_reference.h"

#include "conversions/fortem_qor/company_settings.h"
#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "platform/files/text_file.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <memory>

namespace solane
{

namespace
{

using fortem_qor::ConversionTable;
using fortem_qor::ConvertitTable;
using fortem_qor::Progression;
using fortem_qor::SansErreur;
using runtime::Variant;

std::unique_ptr<dao::Recordset> table(dao::Database &db, const QString &name)
{
    return framework::OuvreTable(db, {Variant(name)});
}

/// The parts in order, on recordsets the caller owns and closes. False when the record copy
/// fails (it has shown its own error, if any); the engine's errors reach the caller.
bool convertitRenseignements(Progression &progression, dao::Database &DbSrc, dao::Database &DbDst,
                             framework::RunState &state, std::unique_ptr<dao::Recordset> &src,
                             std::unique_ptr<dao::Recordset> &dst)
{
    src = table(DbSrc, QStringLiteral("DefSte"));
    DbDst.Execute(QStringLiteral("Delete * From DefSte"));
    dst = table(DbDst, QStringLiteral("DefSte"));

    // No emptiness test: a company file without its company record is an error.
    src->MoveFirst();
    dst->AddNew();
    if (!toolkit::CopieEnreg(*src, *dst))
        return false;
    const Variant ben = src->Fields("Ben").Value();
    for (const char *marge : {"BenF", "BenMO", "BenMat", "BenDiv"})
        dst->Fields(QString::fromLatin1(marge)).SetValue(ben);
    // The subcontracting margin exists in some editions only.
    SansErreur([&] { dst->Fields("BenSST").SetValue(ben); });
    // A craftsman company starts without a sundries overhead, with VAT on receipts, in euros.
    dst->Fields("FgDiv").SetValue(Variant(qint32(0)));
    dst->Fields("TVAEnc").SetValue(Variant(true));
    dst->Fields("DossierEuro").SetValue(Variant(true));
    framework::MiseAJour(*dst);

    const Variant rs = src->Fields("Rs").Value();
    fortem_qor::EcritSteDatVantor(state, rs.isNull() ? QString() : runtime::CStr(rs));

    // A craftsman file has no accounting settings: the new file gets the unlinked defaults.
    framework::FermeTable(dst);
    framework::FermeTable(src);
    DbDst.Execute(QStringLiteral("Delete * From DefSteCompta"));
    dst = table(DbDst, QStringLiteral("DefSteCompta"));
    dst->AddNew();
    dst->Fields("Rep").SetValue(QString());
    dst->Fields("Soc").SetValue(QString());
    dst->Fields("TypeFicTrans").SetValue(QStringLiteral("F"));
    framework::MiseAJour(*dst);

    DbDst.Execute(QStringLiteral("Delete * From DefStePaye"));

    framework::FermeTable(dst);
    fortem_qor::EcritHeuresSupVantor(DbSrc, DbDst, state);

    progression.Converti();
    progression.Avance();
    return true;
}

} // namespace

bool CopieRenseignementsSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                                  framework::RunState &state)
{
    return fortem_qor::SurDeuxTables(TitreRenseignementsVantor, [&](auto &src, auto &dst) {
        Progression progression(state, NumEtape);
        return convertitRenseignements(progression, DbSrc, DbDst, state, src, dst);
    });
}

bool CopieClientsSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                           framework::RunState &state)
{
    qint16 nbChamps = 0;
    ConversionTable conversion;
    conversion.Titre = TitreClientsVantor;
    conversion.TableSource = QStringLiteral("Client");
    conversion.TableDestination = QStringLiteral("ClientDef");
    conversion.NbChampsSupplementaires = &nbChamps;
    conversion.Regles = [](dao::Recordset &src, dao::Recordset &dst) {
        // A field that cannot be copied leaves the customer without it, not unconverted.
        toolkit::CopieChamp(src, QStringLiteral("Info"), dst, QStringLiteral("Com"));
        toolkit::CopieChamp(src, QStringLiteral("Solde"), dst, QStringLiteral("MontantEnCours"));
        // The new file keeps euros: its customers' amounts are held in euros.
        dst.Fields("CalculEuro").SetValue(Variant(true));
    };
    return ConvertitTable(conversion, NumEtape, DbSrc, DbDst, state);
}

} // namespace solane
