#pragma once

// The labour follow-up of the job sites and the weekly hours: every old labour entry of a job
// already converted into ChantierDef becomes a labour row whose hours and values are spread into
// numbered columns by the payroll items of its history, and the same history is summed per
// employee and week, over all jobs, into the weekly overtime table.

#include "framework/run_state.h"
#include "platform/dao/dao.h"
#include "platform/runtime/variant.h"

#include <QString>

namespace fortem_qor
{

/// The error title of the labour follow-up.
inline const QString TitreSuiviMainOeuvre = QStringLiteral("Copie Suivi de la main d'oeuvre");

/// The Monday on or before `d`, at the time of day of `d`; with `FinSemaine`, the Sunday that
/// ends that week.
runtime::Date DebutSemaine(runtime::Date d, bool FinSemaine = false);

/// For each job of ChantierDef in `DbDst`, in stored order, converts its entries of SuiviMO in
/// `DbSrc` (read through the "SuiviDate" index) into SuiviMO of `DbDst`: CodeChantier =
/// CodeSuivi, CodeSalarie, Date, Tache = Tranche, TransPaye; then the entry's history rows
/// (SuiviMOHisto of the same CodeHisto, through "HistoRub"), classified by the ordinal of their
/// CodeRub in state.TabCorresPaye:
/// - 0, 1, 2 (normal, absence, bad-weather hours): NbH<o> + Quantite, Val<o> = Valeur on the
///   entry; CoutHeureNorm / CoutHeureAbs / CoutHeureIntemp = Valeur and HeureSup0 / HeureAbs /
///   HeureIntemp + Quantite on the week; normal hours also HeureTrav + Quantite;
/// - 3 to 6 (overtime bands 1 to 4): NbH0 + Quantite on the entry; HeureSup<o-2> and HeureTrav
///   + Quantite on the week;
/// - 7 to 26 (payroll items 1 to 20): NbH<o-4> + Quantite, Val<o-4> = Valeur on the entry;
/// - a code without ordinal: nothing.
/// The week is the SuiviHeureSup row of CodeChantier "", the entry's CodeSalarie and the Friday
/// of the entry's day (DateFinSem), created with the entry's TransPaye when missing; an entry
/// whose history seek finds nothing touches no week. A missing value adds nothing to a sum.
/// The step's converted count goes on from the two earlier conversions of the step, the
/// consumption follow-up having counted every job once: a job adds one more when entries of it
/// were converted and it has rows in the old SuiviConso too, so that a whole step meets the
/// step's total (one per kind of follow-up a job has, one for a job without any). An empty
/// ChantierDef sets the count to 0. A stop ends the entry in progress (saved with what it has)
/// and converts no further entry. True when done or stopped; any error, a duplicate key
/// included, is shown under TitreSuiviMainOeuvre and gives False, leaving the rows saved so far.
/// Every recordset is closed on return.
bool CopieSuiviMainOeuvre(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                          framework::RunState &state);

} // namespace fortem_qor
