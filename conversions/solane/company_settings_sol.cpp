#include "conversions/solane/company_settings_sol.h"

#include "conversions/fortem_qor/company_settings.h"
#include "conversions/fortem_qor/conversion_frame.h"
#include "conversions/fortem_qor/vat_payment_modes.h"
#include "conversions/solane/quotes_invoices.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/utilities.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/text_file.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <QStringList>

#include <memory>

namespace solane
{

namespace
{

using fortem_qor::Progression;
using runtime::Variant;

/// The Solane V6 edition, whose files the new editions read as data version 6.0.00.
constexpr qint16 CodeSolaneV6 = 16;

std::unique_ptr<dao::Recordset> table(dao::Database &db, const QString &name)
{
    return framework::OuvreTable(db, {Variant(name)});
}

/// A folder of the run that the validation sets; without it a file would land in (or be read
/// from) whatever folder the process runs in.
const QString &dossierValide(const QString &dossier)
{
    if (dossier.isEmpty())
        runtime::Raise(runtime::err::PathNotFound);
    return dossier;
}

/// The company INI of the source edition (Ste.ini before Solane V6, ste.ini.txt from it); the
/// other name when the file has only that one.
QString iniSource(const QString &dossier, const framework::RunState &state)
{
    const QString ancien = QStringLiteral("Ste.ini");
    const QString nouveau = QStringLiteral("ste.ini.txt");
    const bool depuisV6 = state.CodeOrigine >= CodeSolaneV6;
    const QString propre = dossier + (depuisV6 ? nouveau : ancien);
    const QString autre = dossier + (depuisV6 ? ancien : nouveau);
    if (!files::FileExists(files::ResolveNoCase(propre)) &&
        files::FileExists(files::ResolveNoCase(autre)))
        return autre;
    return propre;
}

/// The new company file's Ste.Dat: the company's name, then the template's version line and
/// edition line. The template is read first, so that a short or missing one leaves the file the
/// driver laid there whole.
void ecritSteDat(const framework::RunState &state, const QString &raisonSociale)
{
    files::TextReader modele(state.RepBaseFortem + NomModeleSteDat);
    modele.LineInput();
    QString version = modele.LineInput();
    const QString edition = modele.LineInput();
    if (state.CodeOrigine == CodeSolaneV6) {
        const qsizetype deuxPoints = version.indexOf(QLatin1Char(':'));
        version =
            (deuxPoints < 0 ? QString() : version.left(deuxPoints + 1)) + VersionDonneesSolaneV6;
    }
    // Written whole or not at all: a short Ste.Dat would lose the version line.
    framework::EcritFichierTexte(dossierValide(state.CheminNouveauDossier) + fortem_qor::NomSteDat,
                                 {raisonSociale, version, edition});
}

/// The settings record and Ste.Dat on recordsets the caller owns and closes. False when the
/// record copy fails; the engine's errors reach the caller.
bool convertitRenseignements(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                             framework::RunState &state, std::unique_ptr<dao::Recordset> &src,
                             std::unique_ptr<dao::Recordset> &dst)
{
    Progression progression(state, NumEtape);
    src = table(DbSrc, QStringLiteral("DefSte"));
    DbDst.Execute(QStringLiteral("Delete * From DefSte"));
    dst = table(DbDst, QStringLiteral("DefSte"));

    // No emptiness test: a company file without its company record is an error.
    src->MoveFirst();
    dst->AddNew();
    if (!toolkit::CopieEnreg(*src, *dst))
        return false;
    dst->Fields(QStringLiteral("DossierEuro")).SetValue(true);
    dst->Fields(QStringLiteral("valeurEuro")).SetValue(TauxEuro);
    framework::MiseAJour(*dst);

    const Variant rs = src->Fields(QStringLiteral("Rs")).Value();
    ecritSteDat(state, rs.isNull() ? QString() : runtime::CStr(rs));

    progression.Converti();
    progression.Avance();
    return true;
}

} // namespace

bool CopieRenseignementsSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                            framework::RunState &state)
{
    return fortem_qor::SurDeuxTables(TitreRenseignementsSol, [&](auto &src, auto &dst) {
        return convertitRenseignements(NumEtape, DbSrc, DbDst, state, src, dst);
    });
}

bool CopieTVASol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                 framework::RunState &state)
{
    return fortem_qor::SurDeuxTables(TitreTVASol, [&](auto &src, auto &dst) {
        src = table(DbSrc, QStringLiteral("TVA"));
        dst = table(DbDst, QStringLiteral("TVA"));
        // The rates from code 0 on, the exempt rate included.
        if (!fortem_qor::CopieTauxTVA(*src, *dst, QStringLiteral(">="), nullptr, NumEtape, state))
            return false;
        // Built in place, an Edition Solane V9 or Plenar V9 file has the source's own INI, key
        // included; only a staged Vantor V9 file gets its INI from the conversions.
        if (state.CodeDestination == DestinationVantor)
            fortem_qor::CopieCodeTVAParDefaut(iniSource(dossierValide(state.CheminOrigine), state),
                                              state);
        return true;
    });
}

} // namespace solane
