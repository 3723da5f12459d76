#pragma once

// The article catalogue and the stock of a contractor file in Vantor V9: the article and work
// families as they stand, the old article table merged into the element table that articles and
// works share, each article with its stock row, and the stock movements with their supplier
// origin made explicit.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace fortem_qor
{

/// The error titles.
inline const QString TitreFamillesArticles = QStringLiteral("Copie Familles Articles");
inline const QString TitreFamillesOuvrages = QStringLiteral("Copie Familles Ouvrages");
inline const QString TitreArticles = QStringLiteral("Copie Articles");
inline const QString TitreMouvementsStock = QStringLiteral("Copie Mouvements de stock");

/// Copies FamilleArticle by field name into the table of the same name.
bool CopieFamillesArticles(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                           framework::RunState &state);

/// Copies FamilleOuvrage by field name into the table of the same name.
bool CopieFamillesOuvrages(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                           framework::RunState &state);

/// Converts ElementArt into ElementDef, after creating the user-added fields of ElementArt in
/// ElementDef (their count goes into state.NbSuppElementDef, for the works, also when ElementArt
/// is empty). Each article is copied by field name, then:
/// - Type "A" becomes "a" (case-sensitive);
/// - UnitAchat, UnitStock and UnitVente take Unite;
/// - by Type, "F": FgF = Fg and margin BenF; "M": FgMo = Fg and margin BenMo; "a": FgMat = Fg
///   and margin BenMat; any other type (or none) gets neither;
/// - the margin is the markup of PV over Pr in percent, rounded to 4 decimals; 0 when Pr is 0
///   or when either price is Null;
/// - CompteFrance takes CompteVente;
/// - when ElementStock holds a row for the article (the first in CodeElem order), QteNormale and
///   SeuilSecu take its values and the row is copied into ElementStock before the article is
///   saved.
/// A duplicate key drops the article (with its stock row when that was the one refused). True
/// when the source was walked to its end, was empty or the run was stopped; False after an error
/// shown under TitreArticles or a failed record copy.
/// The rules an article's new ElementDef row takes after its copy by name from `article`:
/// Type "A" becomes "a"; UnitAchat, UnitStock and UnitVente = Unite; by type, the overhead Fg
/// and the margin of the sale price over the cost price (0 without one of the prices) into
/// FgF/BenF (supplies "F"), FgMo/BenMo (labour "M") or FgMat/BenMat (material "a").
void ReglesElementArticle(dao::Recordset &article, dao::Recordset &element);

bool CopieArticles(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state);

/// Copies ElementMvtStock by field name; a movement with a supplier (Fournisseur neither Null nor
/// empty) gets TypeOrigine "F" and Origine = that supplier.
bool CopieMouvementsStock(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                          framework::RunState &state);

} // namespace fortem_qor
