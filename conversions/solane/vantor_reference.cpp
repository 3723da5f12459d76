#include "conversions/solane/vantor_reference.h"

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

/// The staged Ste.Dat: the template's lines, the first replaced by the company's name, so that
/// the new file carries the Vantor V9 data version.
void ecritSteDat(const framework::RunState &state, const QString &raisonSociale)
{
    files::TextReader modele(state.RepBaseQor + QStringLiteral("TECMO") + QStringLiteral(".Dat"));
    files::TextWriter steDat(state.RepTravailQor + QStringLiteral("Ste.Dat"));
    modele.LineInput();
    steDat.PrintLine(raisonSociale);
    while (!modele.AtEnd())
        steDat.PrintLine(modele.LineInput());
    steDat.Close();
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
    ecritSteDat(state, rs.isNull() ? QString() : runtime::CStr(rs));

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
    DbDst.Execute(QStringLiteral("Delete *  From HeureSup"));
    dst = table(DbDst, QStringLiteral("HeureSup"));
    src = table(DbSrc, QStringLiteral("DefSte"));
    src->MoveFirst();
    dst->AddNew();
    dst->Fields("HeuresParJour").SetValue(src->Fields("NHJ").Value());
    const qint32 plafonds[] = {40, 45, 48, 52};
    const qint32 taux[] = {25, 50, 75, 100};
    for (int k = 0; k < 4; ++k) {
        const QString rang = QString::number(k + 1);
        dst->Fields(QStringLiteral("Plafond") + rang).SetValue(Variant(plafonds[k]));
        dst->Fields(QStringLiteral("Taux") + rang).SetValue(Variant(taux[k]));
    }
    framework::MiseAJour(*dst);

    // The overtime week ends on Friday; the leading blank is what the editions write.
    const QString ini = state.RepTravailQor + QStringLiteral("Ste.Ini");
    if (!ini::WritePrivateProfileString(QStringLiteral("HeureSupplementaire"),
                                        QStringLiteral("DernierJourSemaine"), QStringLiteral(" 5"),
                                        ini))
        runtime::Raise(runtime::err::PathFileAccess, ini);

    progression.Converti();
    progression.Avance();
    return true;
}

} // namespace

bool CopieRenseignementsSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                                  framework::RunState &state)
{
    std::unique_ptr<dao::Recordset> src;
    std::unique_ptr<dao::Recordset> dst;
    bool resultat = false;
    try {
        Progression progression(state, NumEtape);
        resultat = convertitRenseignements(progression, DbSrc, DbDst, state, src, dst);
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(TitreRenseignementsVantor);
        resultat = false;
    }
    framework::FermeTable(dst);
    framework::FermeTable(src);
    return resultat;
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
