#pragma once

// Payroll items and employees of a contractor file converted into Vantor V9. The old edition keeps
// one record per payroll item; the new one keeps the twenty items as numbered columns of a single
// record, and numbers the hour categories and the items in its correspondence table. The same
// numbering, by item code, is left in the run for the labour follow-up, which places each labour
// line in its column by it.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace fortem_qor
{

/// The error titles of the two conversions.
inline const QString TitreRubriquesPaye = QStringLiteral("Copie rubriques de paye");
inline const QString TitreSalaries = QStringLiteral("Copie Salariés");

/// Number of payroll items of the new edition (columns Rubrique1..20, Valeur1..20).
inline constexpr qint16 NombreRubriques = 20;

/// Rebuilds the payroll items of `DbDst` from those of `DbSrc` under step `NumEtape`:
/// - RubriquePaye and CorresPaye of `DbDst` are emptied;
/// - state.TabCorresPaye is emptied, then receives the hour codes "[HN]" 0, "[HA]" 1, "[HI]" 2,
///   "[HS1]"/"[H25]" 3, "[HS2]"/"[H50]" 4, "[HS3]"/"[H75]" 5, "[HS4]"/"[H100]" 6, then the Code
///   of the source item of Ordre j (1 to 20) with 6 + j; an item that is absent or has no code
///   gets no key;
/// - CorresPaye receives one row per ordinal k (Ordre k + 1, CodeTec the category's label:
///   "Heures Normales", ..., "Heures Sup. 4", "Rubrique j"), with the CodePaye of the source
///   CorresPaye row whose CodeTec is the entry's code, when there is one;
/// - RubriquePaye receives one record: Rubrique<j> = Libelle and Valeur<j> = Valeur of the source
///   item of Ordre j; items above 20 are ignored.
/// The step's count grows by one per entry (31), whatever the source holds; no emptiness or stop
/// test. Any error (a code met twice among them) is shown under TitreRubriquesPaye and gives
/// False, the rows and keys made so far kept and the RubriquePaye record dropped. True otherwise.
bool CopieRubriquesPaye(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                        framework::RunState &state);

/// Copies the employees (Salarie into Salarie) by field name, the source's user-added fields
/// created first, with CoutAchat = CoutTrav. A duplicate employee is skipped; any other error is
/// shown under TitreSalaries and ends the copy with False.
bool CopieSalaries(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state);

} // namespace fortem_qor
