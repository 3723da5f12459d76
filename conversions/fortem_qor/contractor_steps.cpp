#include "conversions/fortem_qor/contractor_steps.h"

#include "conversions/fortem_qor/articles.h"
#include "conversions/fortem_qor/company_settings.h"
#include "conversions/fortem_qor/conversion_frame.h"
#include "conversions/fortem_qor/customers.h"
#include "conversions/fortem_qor/consumption_followup.h"
#include "conversions/fortem_qor/job_sites.h"
#include "conversions/fortem_qor/job_tasks.h"
#include "conversions/fortem_qor/labour_followup.h"
#include "conversions/fortem_qor/payments.h"
#include "conversions/fortem_qor/payroll.h"
#include "conversions/fortem_qor/sales_documents.h"
#include "conversions/fortem_qor/standard_texts.h"
#include "conversions/fortem_qor/suppliers.h"
#include "conversions/fortem_qor/vat_payment_modes.h"
#include "conversions/fortem_qor/works.h"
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

void EtapeTVA(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieTVA(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeModesReglement(qint16 NumEtape, framework::RunState &state)
{
    if (!basesOuvertes(state))
        return;
    if (state.VersionOrigine >= VersionFinancier)
        CopieModesReglement(NumEtape, *state.BaseSource, *state.BaseCible, state);
    else
        CopieAnciensModesReglement(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeFamillesArticles(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieFamillesArticles(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeFamillesOuvrages(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieFamillesOuvrages(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeMetresType(qint16 NumEtape, framework::RunState &state)
{
    copie(QStringLiteral("MetreType"), NumEtape, state);
}

void EtapeLettresType(qint16 NumEtape, framework::RunState &state)
{
    copie(QStringLiteral("LettreType"), NumEtape, state);
}

void EtapeRubriquesPaye(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieRubriquesPaye(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeJournaux(qint16 NumEtape, framework::RunState &state)
{
    if (EtapeApplicable(NumEtape, state) && basesOuvertes(state))
        CopieJournaux(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeArticles(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieArticles(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeOuvrages(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieOuvrages(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeTextesTypes(qint16 NumEtape, framework::RunState &state)
{
    if (EtapeApplicable(NumEtape, state) && basesOuvertes(state))
        CopieTextesTypes(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeClients(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieClients(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeFournisseurs(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieFournisseurs(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeTarifsFournisseurs(qint16 NumEtape, framework::RunState &state)
{
    copie(QStringLiteral("ElementPrixAchat"), NumEtape, state);
}

void EtapeSalaries(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieSalaries(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeDevis(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieDevis(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeCommandesClient(qint16 NumEtape, framework::RunState &state)
{
    if (!EtapeApplicable(NumEtape, state))
        return;
    if (basesOuvertes(state))
        CopieCommandes(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeBonsLivraison(qint16 NumEtape, framework::RunState &state)
{
    if (!EtapeApplicable(NumEtape, state))
        return;
    if (basesOuvertes(state))
        CopieBonsLivraison(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeFactures(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieFactures(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeAcomptes(qint16 NumEtape, framework::RunState &state)
{
    if (EtapeApplicable(NumEtape, state) && basesOuvertes(state))
        CopieAcomptes(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeCommandesFournisseurs(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieCommandesFournisseur(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeVide(qint16, framework::RunState &) {}

void EtapeFacturesFournisseurs(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieFacturesFournisseur(NumEtape, *state.BaseSource, *state.BaseCible, state);
}


void EtapeMouvementsStock(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieMouvementsStock(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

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
    if (EtapeApplicable(NumEtape, state) && basesOuvertes(state))
        CopieLiens(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeReglements(qint16 NumEtape, framework::RunState &state)
{
    if (EtapeApplicable(NumEtape, state) && basesOuvertes(state))
        CopieReglements(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeOrganisationChantiers(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieOrganisationChantiers(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeChantiers(qint16 NumEtape, framework::RunState &state)
{
    if (!basesOuvertes(state))
        return;
    // The follow-up conversions find the jobs in ChantierDef: the job sites come first.
    CopieChantiers(NumEtape, *state.BaseSource, *state.BaseCible, state);
    CopieSuiviConsommations(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

void EtapeSuiviMainOeuvre(qint16 NumEtape, framework::RunState &state)
{
    if (basesOuvertes(state))
        CopieSuiviMainOeuvre(NumEtape, *state.BaseSource, *state.BaseCible, state);
}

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
