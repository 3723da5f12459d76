#include "conversions/fortem_qor/contractor_steps.h"

#include "conversions/fortem_qor/company_settings.h"
#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/utilities.h"
#include "platform/runtime/conversions.h"
#include "toolkit/table_copy.h"

#include <QHash>
#include <array>
#include <memory>

namespace fortem_qor
{

namespace
{

/// Editions on the converter's scale from which a step's tables exist.
constexpr qint16 CodeFortemanV4 = 8;
constexpr qint16 CodeFortemanV5 = 10;

bool basesOuvertes(const framework::RunState &state)
{
    return state.BaseSource && state.BaseCible;
}

/// The generic copy of a whole table into the destination table of the same name, or of
/// `destination`.
void copie(const QString &table, qint16 NumEtape, framework::RunState &state,
           const std::optional<QString> &destination = std::nullopt)
{
    if (!basesOuvertes(state))
        return;
    toolkit::CopieTable(table, NumEtape, *state.BaseSource, *state.BaseCible, destination, state);
}

} // namespace

// A procedure whose table conversion is not built yet converts nothing: its row keeps the count
// the driver gave it before the step (0), so the grid shows the step as not converted. The name
// after each empty procedure is the conversion it will run.

bool EtapeApplicable(qint16 NumEtape, const framework::RunState &state)
{
    switch (NumEtape) {
    case 13:
    case 19:
    case 20: return state.CodeOrigine >= CodeFortemanV4;
    case 22: return state.CodeOrigine >= CodeFortemanV5;
    case 10:
    case 28:
    case 29: return !state.TabEtapes[size_t(NumEtape)].NomTable.isEmpty();
    case 24: return false;
    default: return NumEtape >= 1 && NumEtape <= framework::NombreEtapes;
    }
}

void EtapeRenseignements(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieRenseignements(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeCivilites(qint16 NumEtape, framework::RunState &state)
{
    copie(QStringLiteral("CIVILITE"), NumEtape, state);
}

void EtapeTVA(qint16, framework::RunState &) {} // CopieTVA

void EtapeModesReglement(qint16 NumEtape, framework::RunState &state)
{
    if (state.VersionOrigine >= VersionFinancier)
        return; // CopieModesReglement
    // Older files keep a code, a label and a term per mode; the code and the label go into the
    // financial module's modes, which documents and due dates refer to by code. The term has no
    // field of that name there and is left to the user.
    copie(QStringLiteral("ModeReglement"), NumEtape, state, QStringLiteral("FinancModeReg"));
}

void EtapeFamillesArticles(qint16, framework::RunState &) {} // CopieFamillesArticles
void EtapeFamillesOuvrages(qint16, framework::RunState &) {} // CopieFamillesOuvrages

void EtapeMetresType(qint16 NumEtape, framework::RunState &state)
{
    copie(QStringLiteral("MetreType"), NumEtape, state);
}

void EtapeLettresType(qint16 NumEtape, framework::RunState &state)
{
    copie(QStringLiteral("LettreType"), NumEtape, state);
}

void EtapeRubriquesPaye(qint16, framework::RunState &) {} // CopieRubriquesPaye

void EtapeJournaux(qint16 NumEtape, framework::RunState &state)
{
    if (!EtapeApplicable(NumEtape, state))
        return;
    // CopieJournaux
}

void EtapeArticles(qint16, framework::RunState &) {} // CopieArticles
void EtapeOuvrages(qint16, framework::RunState &) {} // CopieOuvrages

void EtapeTextesTypes(qint16 NumEtape, framework::RunState &state)
{
    if (!EtapeApplicable(NumEtape, state))
        return;
    // CopieTextesTypes
}

void EtapeClients(qint16, framework::RunState &) {}      // CopieClients
void EtapeFournisseurs(qint16, framework::RunState &) {} // CopieFournisseurs

void EtapeTarifsFournisseurs(qint16 NumEtape, framework::RunState &state)
{
    copie(QStringLiteral("ElementPrixAchat"), NumEtape, state);
}

void EtapeSalaries(qint16, framework::RunState &) {} // CopieSalaries
void EtapeDevis(qint16, framework::RunState &) {}    // CopieDevis

void EtapeCommandesClient(qint16 NumEtape, framework::RunState &state)
{
    if (!EtapeApplicable(NumEtape, state))
        return;
    // CopieCommandes
}

void EtapeBonsLivraison(qint16 NumEtape, framework::RunState &state)
{
    if (!EtapeApplicable(NumEtape, state))
        return;
    // CopieBonsLivraison
}

void EtapeFactures(qint16, framework::RunState &) {} // CopieFactures

void EtapeAcomptes(qint16 NumEtape, framework::RunState &state)
{
    if (!EtapeApplicable(NumEtape, state))
        return;
    // CopieAcomptes
}

void EtapeCommandesFournisseurs(qint16, framework::RunState &) {} // CopieCommandesFournisseur
void EtapeVide(qint16, framework::RunState &) {}
void EtapeFacturesFournisseurs(qint16, framework::RunState &) {} // CopieFacturesFournisseur
void EtapeMouvementsStock(qint16, framework::RunState &) {}      // CopieMouvementsStock

namespace
{

/// The old due dates (one amount and one mode per line) as lines of the financial module's
/// schedule. The stored date is kept as set by hand, since no term rule comes with it to
/// recompute it; the share is the line's part of its document's total; the counterparty is the
/// invoice's customer where the invoice is found.
void copieAnciennesEcheances(qint16 NumEtape, framework::RunState &state)
{
    if (!basesOuvertes(state))
        return;
    QHash<QString, double> totaux;
    std::unique_ptr<dao::Recordset> factures;
    const auto cleDocument = [](dao::Recordset &rs) {
        return runtime::CStr(framework::ValeurChamp(rs, runtime::Variant(QStringLiteral("TypeDoc")))) +
               QLatin1Char('\n') +
               runtime::CStr(framework::ValeurChamp(rs, runtime::Variant(QStringLiteral("NumeroDoc"))));
    };

    ConversionTable conversion;
    conversion.Titre = QStringLiteral("Copie Echéances");
    conversion.TableSource = QStringLiteral("Echeance");
    conversion.TableDestination = QStringLiteral("FinancEcheancier");
    conversion.Ouvre = [&](dao::Database &DbSrc, dao::Database &) {
        auto lignes = DbSrc.OpenRecordset(
            QStringLiteral("SELECT TypeDoc, NumeroDoc, Montant FROM Echeance"), dao::dbOpenSnapshot);
        for (; !lignes->EOF(); lignes->MoveNext())
            totaux[cleDocument(*lignes)] += framework::ValeurNumerique(
                lignes->Fields(QStringLiteral("Montant")).Value());
        SansErreur([&] {
            factures = DbSrc.OpenRecordset(QStringLiteral("Facture"), dao::dbOpenTable);
            factures->SetIndex(QStringLiteral("Code"));
        });
    };
    conversion.Regles = [&](dao::Recordset &src, dao::Recordset &dst) {
        const runtime::Variant montant = src.Fields(QStringLiteral("Montant")).Value();
        dst.Fields(QStringLiteral("MontantEcheance")).SetValue(montant);
        dst.Fields(QStringLiteral("ModeDeReglement"))
            .SetValue(src.Fields(QStringLiteral("ModeReglement")).Value());
        dst.Fields(QStringLiteral("EcheanceManuelle")).SetValue(runtime::Variant(true));
        const double total = totaux.value(cleDocument(src));
        dst.Fields(QStringLiteral("PourcentageEcheance"))
            .SetValue(runtime::Variant(
                total == 0 ? 0.0 : framework::ValeurNumerique(montant) / total * 100.0));
        const QString type =
            runtime::CStr(framework::ValeurChamp(src, runtime::Variant(QStringLiteral("TypeDoc"))));
        if (factures && (type == QLatin1String("FC") || type == QLatin1String("AC"))) {
            factures->Seek(QStringLiteral("="), {src.Fields(QStringLiteral("NumeroDoc")).Value()});
            if (!factures->NoMatch())
                dst.Fields(QStringLiteral("CodeTiers"))
                    .SetValue(factures->Fields(QStringLiteral("CodeClient")).Value());
        }
    };
    ConvertitTable(conversion, NumEtape, *state.BaseSource, *state.BaseCible, state);
    framework::FermeTable(factures);
}

} // namespace

void EtapeEcheances(qint16 NumEtape, framework::RunState &state)
{
    if (state.TabEtapes[size_t(NumEtape)].NomTable == QLatin1String("Echeance"))
        copieAnciennesEcheances(NumEtape, state);
    else
        copie(state.TabEtapes[size_t(NumEtape)].NomTable, NumEtape, state);
}

void EtapeLiens(qint16 NumEtape, framework::RunState &state)
{
    if (!EtapeApplicable(NumEtape, state))
        return;
    // CopieLiens
}

void EtapeReglements(qint16 NumEtape, framework::RunState &state)
{
    if (!EtapeApplicable(NumEtape, state))
        return;
    // CopieReglements
}

void EtapeOrganisationChantiers(qint16, framework::RunState &) {} // CopieOrganisationChantiers
void EtapeChantiers(qint16, framework::RunState &) {} // CopieChantiers, CopieSuiviConsommations
void EtapeSuiviMainOeuvre(qint16, framework::RunState &) {} // CopieSuiviMainOeuvre

void EtapeGrossistes(qint16 NumEtape, framework::RunState &state)
{
    copie(QStringLiteral("Grossiste"), NumEtape, state);
}

void EtapeHistoComptes(qint16 NumEtape, framework::RunState &state)
{
    copie(QStringLiteral("HistoCompte"), NumEtape, state);
}

const std::vector<ProcedureEtape> &ProceduresEtape(qint16 NumEtape)
{
    static const std::array<std::vector<ProcedureEtape>, framework::NombreEtapes + 1> table = {{
        {},
        {EtapeRenseignements},
        {EtapeCivilites},
        {EtapeTVA},
        {EtapeModesReglement},
        {EtapeFamillesArticles},
        {EtapeFamillesOuvrages},
        {EtapeMetresType},
        {EtapeLettresType},
        {EtapeRubriquesPaye},
        {EtapeJournaux},
        {EtapeArticles},
        {EtapeOuvrages},
        {EtapeTextesTypes},
        {EtapeClients},
        {EtapeFournisseurs},
        {EtapeTarifsFournisseurs},
        {EtapeSalaries},
        {EtapeDevis},
        {EtapeCommandesClient},
        {EtapeBonsLivraison},
        {EtapeFactures},
        {EtapeAcomptes},
        {EtapeCommandesFournisseurs},
        {EtapeVide},
        {EtapeFacturesFournisseurs},
        {EtapeMouvementsStock},
        {EtapeEcheances},
        {EtapeLiens},
        {EtapeReglements},
        {EtapeOrganisationChantiers},
        {EtapeChantiers, EtapeSuiviMainOeuvre},
        {EtapeGrossistes, EtapeVide},
        {EtapeHistoComptes},
    }};
    if (NumEtape < 1 || NumEtape > framework::NombreEtapes)
        return table[0];
    return table[size_t(NumEtape)];
}

void ExecuteEtape(qint16 NumEtape, framework::RunState &state)
{
    for (ProcedureEtape procedure : ProceduresEtape(NumEtape))
        procedure(NumEtape, state);
}

} // namespace fortem_qor
