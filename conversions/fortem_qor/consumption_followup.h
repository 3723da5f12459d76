#pragma once

// The consumption follow-up of the job sites: for every job already converted into ChantierDef,
// its forecast, consumption, history and label rows of the old follow-up tables are appended,
// under the new edition's field names, to the job's follow-up tables of the new base.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace fortem_qor
{

/// The error title of the consumption follow-up.
inline const QString TitreSuiviConsommations = QStringLiteral("Copie Suivi des consommations");

/// The element code of a follow-up row in the new base: a code written between parentheses,
/// "(DIVERS)", becomes "&DIVERS" ("()" a lone "&"); any other code is kept as it is.
QString CodeElementSuivi(const QString &code);

/// For each job of ChantierDef in `DbDst`, in stored order, reads its rows of `DbSrc` through the
/// "Code" index of each old table (leading with CodeSuivi) and appends them:
/// - SuiviConsoPrev -> SuiviPrev: CodeChantier = CodeSuivi, CodeElem, Tache = Tranche,
///   Qte = Quantite, Montant = Quantite x Prix rounded to 2 decimals;
/// - SuiviConso -> SuiviConso: CodeChantier, CodeElem, Tache, Qte;
/// - SuiviConsoHisto -> SuiviHisto: CodeChantier, CodeElem, Tache, Date, Qte, Prix, Fg;
/// - SuiviConsoLib -> SuiviLibelle: CodeChantier, CodeElem, Libelle, Prix;
/// every CodeElem through CodeElementSuivi. Each job adds one to the step's converted count,
/// which goes on from what the job sites left; an empty ChantierDef sets it to 0. A row refused
/// as a duplicate key abandons the rest of its job (the job is still counted). True when done or
/// stopped; any other error (a Null CodeElem, a forecast without quantity or price) is shown
/// under TitreSuiviConsommations and gives False, leaving the rows saved so far. Every
/// recordset is closed on return.
bool CopieSuiviConsommations(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                             framework::RunState &state);

} // namespace fortem_qor
