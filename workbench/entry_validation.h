#pragma once

// The checks behind the main window's three entry fields that need no window: the code of the
// company file to create, and whether a source company file still keeps its amounts in francs.

#include "platform/dao/dao.h"

#include "framework/utilities.h"

#include <QString>

namespace workbench
{

using framework::CodeDossierValide;
using framework::LongueurMaxCodeDossier;

/// The refusal of a code that CodeDossierValide turns down, for the destination `libelle`.
QString TexteCodeDossierInvalide(const QString &libelle);

/// True when a file can be made in `dossier`.
bool DossierModifiable(const QString &dossier);

/// True when the source company database `db` keeps its amounts in francs: the first record of
/// DefSte has DossierEuro False. A Null value is not francs. When the table, its record or the
/// field cannot be read, the file counts as francs, except that a Tecmora SOLANE V1.xx file
/// (`libelleOrigine`), which has no such field, is not francs. Never raises.
bool DossierEnFrancs(dao::Database &db, const QString &libelleOrigine);

/// The refusal of a company file in francs.
inline const QString TexteDossierEnFrancs = QStringLiteral(
    "i#La société que vous tentez de migrer est en francs, cette société ne peut être migrée "
    "sous peine de convertir les documents réalisées depuis le passage à l'euro."
    "@Nous vous invitons à repartir d'une nouvelle société.");

} // namespace workbench
