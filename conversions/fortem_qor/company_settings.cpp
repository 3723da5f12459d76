#include "conversions/fortem_qor/company_settings.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/utilities.h"
#include "platform/files/text_file.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"
#include "toolkit/user_fields.h"

#include <memory>

namespace fortem_qor
{

namespace
{

using runtime::Variant;

std::unique_ptr<dao::Recordset> table(dao::Database &db, const QString &name)
{
    return framework::OuvreTable(db, {Variant(name)});
}

/// The parts in order, on recordsets the caller owns and closes. False when a record copy
/// fails (it has shown its own error, if any); the engine's errors reach the caller.
bool convertit(Progression &progression, dao::Database &DbSrc, dao::Database &DbDst,
               framework::RunState &state, std::unique_ptr<dao::Recordset> &src,
               std::unique_ptr<dao::Recordset> &dst)
{
    src = table(DbSrc, QStringLiteral("DefSte"));
    DbDst.Execute(QStringLiteral("Delete * From DefSte"));
    toolkit::CopieChampsSupplementaires(*src, DbDst, QStringLiteral("DefSte"));
    dst = table(DbDst, QStringLiteral("DefSte"));

    // No emptiness test: a company file without its company record is an error.
    src->MoveFirst();
    dst->AddNew();
    if (!toolkit::CopieEnreg(*src, *dst))
        return false;
    const Variant ben = src->Fields("Ben").Value();
    dst->Fields("FgDiv").SetValue(src->Fields("FgF").Value());
    dst->Fields("BenF").SetValue(ben);
    dst->Fields("BenMO").SetValue(ben);
    dst->Fields("BenMat").SetValue(ben);
    dst->Fields("BenDiv").SetValue(ben);
    // The subcontracting margin exists in some editions only.
    SansErreur([&] { dst->Fields("BenSST").SetValue(ben); });
    dst->Fields("TVAEnc").SetValue(src->Fields("TVAEnc").Value());
    framework::MiseAJour(*dst);

    const Variant rs = src->Fields("Rs").Value();
    EcritSteDatVantor(state, rs.isNull() ? QString() : runtime::CStr(rs));

    framework::FermeTable(dst);
    framework::FermeTable(src);
    DbDst.Execute(QStringLiteral("Delete * From DefSteCompta"));
    src = table(DbSrc, QStringLiteral("DefSteCompta"));
    if (!framework::TableVide(src.get())) {
        dst = table(DbDst, QStringLiteral("DefSteCompta"));
        src->MoveFirst();
        dst->AddNew();
        if (!toolkit::CopieEnreg(*src, *dst))
            return false;
        // The new company file is linked to no accounting program.
        dst->Fields("Rep").SetValue(QString());
        dst->Fields("Soc").SetValue(QString());
        dst->Fields("TypeFicTrans").SetValue(QStringLiteral("F"));
        framework::MiseAJour(*dst);
    }

    DbDst.Execute(QStringLiteral("Delete * From DefStePaye"));

    framework::FermeTable(dst);
    framework::FermeTable(src);
    EcritHeuresSupVantor(DbSrc, DbDst, state);

    progression.Converti();
    progression.Avance();
    return true;
}

} // namespace

void EcritSteDatVantor(const framework::RunState &state, const QString &raisonSociale)
{
    files::TextReader modele(state.RepBaseQor + QStringLiteral("TECMO") + QStringLiteral(".Dat"));
    modele.LineInput();
    QStringList lignes{raisonSociale};
    while (!modele.AtEnd())
        lignes << modele.LineInput();
    // Written whole or not at all: a short Ste.Dat would lose the version line.
    framework::EcritFichierTexte(state.RepTravailQor + NomSteDat, lignes);
}

void EcritHeuresSupVantor(dao::Database &DbSrc, dao::Database &DbDst,
                          const framework::RunState &state)
{
    DbDst.Execute(QStringLiteral("Delete *  From HeureSup"));
    std::unique_ptr<dao::Recordset> dst = table(DbDst, QStringLiteral("HeureSup"));
    std::unique_ptr<dao::Recordset> src = table(DbSrc, QStringLiteral("DefSte"));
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
    framework::FermeTable(dst);
    framework::FermeTable(src);

    // The overtime week ends on Friday; the leading blank is what the editions write.
    const QString ini = state.RepTravailQor + NomSteIni;
    if (!ini::WritePrivateProfileString(QStringLiteral("HeureSupplementaire"),
                                        QStringLiteral("DernierJourSemaine"), QStringLiteral(" 5"),
                                        ini))
        runtime::Raise(ini::LastWriteError(), ini);
}

bool CopieRenseignements(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                         framework::RunState &state)
{
    return SurDeuxTables(TitreRenseignements, [&](auto &src, auto &dst) {
        Progression progression(state, NumEtape);
        return convertit(progression, DbSrc, DbDst, state, src, dst);
    });
}

} // namespace fortem_qor
