#pragma once

// The 33 steps of a contractor company file's conversion into Vantor V9. One step procedure per
// row of the step table decides, from the source edition, the source data version or the row's
// source table, whether the step applies, then runs the step's table conversion with the two open
// databases of the run. The step driver runs the procedures of each row in order.

#include "framework/run_state.h"

#include <vector>

namespace fortem_qor
{

/// Data versions (x*10000 + y*1000 + z) at which the contractor files changed.
inline constexpr qint32 VersionFinancier = 13000; ///< payment tables of the financial module

/// Whether step `NumEtape` has anything to do for this run: steps 13, 19 and 20 from Forteman V4
/// (code 8) on, step 22 from Forteman V5 (code 10) on, steps 10, 28 and 29 when the counting left
/// them a source table, step 24 never, every other step always.
bool EtapeApplicable(qint16 NumEtape, const framework::RunState &state);

/// A step procedure: the row of the step table and the run, whose BaseSource and BaseCible are
/// open. The step's conversion reports under that row; a procedure has no result and raises
/// nothing.
using ProcedureEtape = void (*)(qint16 NumEtape, framework::RunState &state);

void EtapeRenseignements(qint16 NumEtape, framework::RunState &state);
void EtapeCivilites(qint16 NumEtape, framework::RunState &state);
void EtapeTVA(qint16 NumEtape, framework::RunState &state);
/// From VersionFinancier on, the modes of the financial tables with their lines; for older data
/// the old ModeReglement records go into FinancModeReg by field name (code and label).
void EtapeModesReglement(qint16 NumEtape, framework::RunState &state);
void EtapeFamillesArticles(qint16 NumEtape, framework::RunState &state);
void EtapeFamillesOuvrages(qint16 NumEtape, framework::RunState &state);
void EtapeMetresType(qint16 NumEtape, framework::RunState &state);
void EtapeLettresType(qint16 NumEtape, framework::RunState &state);
void EtapeRubriquesPaye(qint16 NumEtape, framework::RunState &state);
void EtapeJournaux(qint16 NumEtape, framework::RunState &state);
void EtapeArticles(qint16 NumEtape, framework::RunState &state);
void EtapeOuvrages(qint16 NumEtape, framework::RunState &state);
void EtapeTextesTypes(qint16 NumEtape, framework::RunState &state);
void EtapeClients(qint16 NumEtape, framework::RunState &state);
void EtapeFournisseurs(qint16 NumEtape, framework::RunState &state);
void EtapeTarifsFournisseurs(qint16 NumEtape, framework::RunState &state);
void EtapeSalaries(qint16 NumEtape, framework::RunState &state);
void EtapeDevis(qint16 NumEtape, framework::RunState &state);
void EtapeCommandesClient(qint16 NumEtape, framework::RunState &state);
void EtapeBonsLivraison(qint16 NumEtape, framework::RunState &state);
void EtapeFactures(qint16 NumEtape, framework::RunState &state);
void EtapeAcomptes(qint16 NumEtape, framework::RunState &state);
void EtapeCommandesFournisseurs(qint16 NumEtape, framework::RunState &state);
/// Does nothing: step 24 and the second half of step 32.
void EtapeVide(qint16 NumEtape, framework::RunState &state);
void EtapeFacturesFournisseurs(qint16 NumEtape, framework::RunState &state);
void EtapeMouvementsStock(qint16 NumEtape, framework::RunState &state);
/// From VersionFinancier on, copies FinancEcheancier whole into the table of the same name; the
/// old Echeance lines of older data become lines of FinancEcheancier (amount, mode, date kept
/// as set by hand, share of the document, the invoice's customer).
void EtapeEcheances(qint16 NumEtape, framework::RunState &state);
void EtapeLiens(qint16 NumEtape, framework::RunState &state);
void EtapeReglements(qint16 NumEtape, framework::RunState &state);
void EtapeOrganisationChantiers(qint16 NumEtape, framework::RunState &state);
void EtapeChantiers(qint16 NumEtape, framework::RunState &state);
void EtapeSuiviMainOeuvre(qint16 NumEtape, framework::RunState &state);
void EtapeGrossistes(qint16 NumEtape, framework::RunState &state);
void EtapeHistoComptes(qint16 NumEtape, framework::RunState &state);

/// The procedures the driver runs for step `NumEtape`, in order: one per row, two for rows 31
/// and 32; none outside 1 to 33.
const std::vector<ProcedureEtape> &ProceduresEtape(qint16 NumEtape);

/// Runs the procedures of step `NumEtape` in order.
void ExecuteEtape(qint16 NumEtape, framework::RunState &state);

} // namespace fortem_qor
