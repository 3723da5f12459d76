#pragma once

// Customer orders and delivery notes of a craftsman file, into a new base whose document
// tables have the source's names: each header is copied with two more styles in its style list,
// and its lines and sections follow it whole, appended before the header is saved.

#include "framework/run_state.h"
#include "platform/dao/dao.h"
#include "platform/runtime/variant.h"

#include <QString>

namespace solane
{

inline const QString TitreCommande = QStringLiteral("Copie Commande");
inline const QString TitreBonLivraison = QStringLiteral("Copie Bon de livraison");

/// The styles of a work's component and of a sub-work's component, as two lines of a style
/// list with no line break after the second.
inline const QString PolicesFixes = QStringLiteral(
    "Type:/Niveau:1/Forecolor:8421504/Backcolor:16777215/Name:Verdana/Bold:Faux/Italic:Faux/"
    "Size:10/Charset:0/Strikethrough:Faux/Underline:Faux/\r\n"
    "Type:/Niveau:2/Forecolor:12632256/Backcolor:16777215/Name:Verdana/Bold:Vrai/Italic:Vrai/"
    "Size:10/Charset:0/Strikethrough:Faux/Underline:Faux/");

/// A document's style list followed by PolicesFixes; Null stands for no list. A list written by
/// the style-list rebuild ends with a line break already; one that does not is given one, so
/// that its last style stays a line of its own.
QString AjoutePolicesFixes(const runtime::Variant &polices);

/// Copies every header of `TableEntete` of `DbSrc` into the same table of `DbDst` with
/// PolicesFixes appended to its style list, appending first the document's rows of `TableLignes`
/// and `TablePostes` (those of its Code) from the source file; each saved header counts under
/// step `NumEtape`. A duplicate header is skipped uncounted and without moving the bar (the rows
/// appended for it stay); any other error is shown under `titre` and ends the copy.
bool CopieDocumentsSol(const QString &titre, const QString &TableEntete, const QString &TableLignes,
                       const QString &TablePostes, qint16 NumEtape, dao::Database &DbSrc,
                       dao::Database &DbDst, framework::RunState &state);

} // namespace solane
