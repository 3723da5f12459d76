#pragma once

// The craftsman catalogue in Vantor V9: the old article and work tables merge into the element
// table that articles and works share there, with the contractor path's rules but none of what
// a craftsman base lacks (user-added fields, stock rows, sales accounts).

#include "conversions/solane/craftsman_conversions.h"
#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace solane
{

/// The error titles.
inline const QString TitreArticlesVantor = QStringLiteral("Copie Articles");
inline const QString TitreOuvragesVantor = QStringLiteral("Copie Ouvrages");

/// Converts ElementArt of `DbSrc` into ElementDef of `DbDst`. Each article is copied by field
/// name, then:
/// - Type "A" becomes "a" (case-sensitive);
/// - UnitAchat, UnitStock and UnitVente take Unite;
/// - by Type, "F": FgF = Fg and margin BenF; "M": FgMo = Fg and margin BenMo; "a": FgMat = Fg
///   and margin BenMat; any other type (or none) gets neither;
/// - the margin is the markup of PV over Pr in percent, rounded to 4 decimals; 0 when Pr is 0
///   or when either price is Null.
/// No user-added field is created and no stock row written. A duplicate key skips the article.
/// True when the source was walked to its end, was empty or the run was stopped; False after an
/// error shown under TitreArticlesVantor or a failed record copy.
bool CopieArticlesSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                            framework::RunState &state);

/// Converts ElementOuv into ElementDef and its lines of ElementCompo into ElementCompo:
/// - OuvrageRecalcul of the destination is emptied, also when there is no work;
/// - each work is copied by field name with Type "O", UnitAchat, UnitStock and UnitVente = Unite
///   and BenF, BenMo, BenMat and BenDiv = Ben, and saved before its lines;
/// - its lines (source CodeOuv = the work's Code, in OuvLig order) are copied by field name with
///   CodeElem = CodeOuv and FlagAffich True, keeping their numbers.
/// No user-added field is created. A duplicate key on a work drops it; on a line it ends that
/// work's lines, the work and the lines saved before staying, uncounted. True when the source
/// was walked to its end, was empty or the run was stopped; False after an error shown under
/// TitreOuvragesVantor or a failed copy of a work.
bool CopieOuvragesSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                            framework::RunState &state);

} // namespace solane
