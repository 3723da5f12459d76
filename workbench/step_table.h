#pragma once

// The 33 conversion steps as a run starts them: each step's label, the table its source is
// counted in by default and its name in the old editions, and the status a step's row shows once
// the step has run.

#include "framework/run_state.h"

#include <QString>

namespace workbench
{

/// Rebuilds state.TabEtapes from scratch: the label, the default source table and the old
/// editions' name of every step, both counts 0. The counting of a run then names each step's
/// table for the source family.
void InitTabEtapes(framework::RunState &state);

/// The picture a step's row shows once the step has run.
enum class StatutEtape {
    Complet, ///< everything converted (also when there was nothing to convert)
    Partiel, ///< some records converted
    Aucun,   ///< nothing converted out of existing records
};

/// NbConv >= NbTot gives Complet (0 of 0 included); otherwise NbConv 0 gives Aucun; otherwise
/// Partiel.
StatutEtape StatutDeLEtape(qint32 NbConv, qint32 NbTot);

/// The name of the step status' picture among the program's resources: "COMPLET", "PARTIEL",
/// "AUCUN".
QString NomImageStatut(StatutEtape statut);

} // namespace workbench
