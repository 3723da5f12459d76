#pragma once

// The checks behind the main window's three entry fields that need no window: the code of the
// company file to create, and whether a source company file still keeps its amounts in francs;
// and the refusals of a source database that cannot be read or is damaged.

#include "platform/dao/dao.h"

#include "framework/run_state.h"
#include "framework/utilities.h"

#include <QString>
#include <QStringList>

namespace workbench
{

using framework::CodeDossierValide;
using framework::LongueurMaxCodeDossier;

/// The refusal of a code that CodeDossierValide turns down, for the destination `libelle`.
QString TexteCodeDossierInvalide(const QString &libelle);

/// The databases of a source company file of edition `codeOrigine` that a conversion into
/// `codeDestination` reads or copies: the company database always, PrmEdt.Mdb and Date.Mdb
/// where the file is copied whole, Date.Mdb where the craftsman run carries it over. None for
/// an edition that cannot be converted.
QStringList BasesLuesParLaConversion(qint16 codeOrigine, qint16 codeDestination);

/// The refusal of a database of the source company file that the engine cannot open, named
/// `fichier`, with the engine's error.
QString TexteBaseIllisible(const QString &fichier, const QString &cause);

/// The refusal of a database of the source company file that is damaged, named `fichier`.
QString TexteBaseEndommagee(const QString &fichier);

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
