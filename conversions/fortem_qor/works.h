#pragma once

// The works of a contractor file in Vantor V9: each old work becomes an element of type "O"
// beside the articles, and its component lines follow it, linked by the element's code.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace fortem_qor
{

/// The error title of the works.
inline const QString TitreOuvrages = QStringLiteral("Copie Ouvrages");

/// Converts ElementOuv into ElementDef and its lines of ElementCompo into ElementCompo:
/// - the user-added fields of ElementOuv are created in ElementDef counting on from
///   state.NbSuppElementDef (the articles' fields), so that the table gets at most ten;
/// - OuvrageRecalcul of the destination is emptied, also when there is no work;
/// - each work is copied by field name with Type "O", UnitAchat, UnitStock and UnitVente = Unite
///   and BenF, BenMo, BenMat and BenDiv = Ben, and saved before its lines;
/// - its lines (source CodeOuv = the work's Code, in OuvLig order) are copied by field name with
///   CodeElem = CodeOuv and FlagAffich True, keeping their numbers.
/// A duplicate key on a work drops it; on a line it ends that work's lines, the work and the
/// lines saved before staying. True when the source was walked to its end, was empty or the run
/// was stopped; False after an error shown under TitreOuvrages or a failed copy of a work.
bool CopieOuvrages(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state);

/// The works conversion as CopieOuvrages does it, under the error title `titre`; the user-added
/// fields are created, counting on from `*nbChampsSupplementaires`, only when it is given.
bool ConvertitOuvrages(const QString &titre, qint16 *nbChampsSupplementaires, qint16 NumEtape,
                       dao::Database &DbSrc, dao::Database &DbDst, framework::RunState &state);

} // namespace fortem_qor
