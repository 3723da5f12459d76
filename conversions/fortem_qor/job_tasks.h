#pragma once

// The job tasks of a contractor file: each section of a job made from a quote (SuiviTranche)
// becomes a task of TacheDef under the job's code, which the job sites keep as their own, with
// the section's four planned times added into the task's duration.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace fortem_qor
{

/// The error title of the job tasks.
inline const QString TitreOrganisationChantiers = QStringLiteral("Copie Organisation de chantiers");

/// Converts SuiviTranche of `DbSrc` into TacheDef of `DbDst` under step `NumEtape`, walking the
/// sections in stored order. A section is written only when the source Suivi has its job
/// (CodeSuivi) and that job's TypeSupport is "D" or has no value; the others are walked but
/// neither written nor counted. A task takes Code, Nom, Niveau, SsTraitee, Quantite, Unite,
/// IDNumBuf and Ordre of the section by name, CodeChantier = CodeSuivi, TachePere = TranchePere,
/// CodeDevis = CodeSupport (each through CopieChamp), and Duree = Temps = PrevTpsMO +
/// PrevTpsMOSsTrait + PrevTpsMat + PrevTpsMatSsTrait, empty when one of them is; its other
/// fields keep what a new record gets. Counts and progress as every table conversion: a task
/// refused as a duplicate key is passed over uncounted; True when done, empty or stopped; any
/// other error is shown under TitreOrganisationChantiers and gives False, keeping the tasks saved
/// so far. Every recordset is closed on return.
bool CopieOrganisationChantiers(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                                framework::RunState &state);

} // namespace fortem_qor
