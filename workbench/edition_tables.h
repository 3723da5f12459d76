#pragma once

// The editions the converter knows: their list letters and labels, codes on one scale shared by
// every family, base files, data-version ranges and default folders.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace workbench {

/// One row of a correspondence table: the letter in a list and the edition's label.
struct LigneCorresp {
    QString Lettre;
    QString Libelle;
};

/// What the converter knows of a source edition.
struct EditionOrigine {
    QString Lettre;
    QString Libelle;
    qint16 Code = 0;    // 0: cannot be chosen
    qint16 Famille = 0; // 1 Solane, 2 Forteman and Plenar, 3 Qor and Vantor
    QString Base;       // the company database of the edition
    qint32 VersionMin = 0; // data version range, lower bound included
    qint32 VersionMax = 0; // upper bound excluded
    QString DossierDefaut; // as the programs wrote it ("C:\ORVELLO\...")
};

/// What the converter knows of a destination edition.
struct EditionDestination {
    QString Lettre;
    QString Libelle;
    qint16 Code = 0;
    QString FichierVersion; // file of the data folder whose line 2 gives the installed version
    QString DossierDefaut;
};

/// The 22 source rows in the order of the source table (rows 1 and 2 cannot be chosen).
const std::vector<EditionOrigine> &EditionsOrigine();
/// The 3 destination editions.
const std::vector<EditionDestination> &EditionsDestination();

/// The source table (22 rows) and the destination table as built at start-up (3 rows).
std::vector<LigneCorresp> TableOrigine();
std::vector<LigneCorresp> TableDestination();

/// The letter of the first row whose label equals `libelle` without regard to case; "" if none.
QString LettreDuLibelle(const std::vector<LigneCorresp> &table, const QString &libelle);
/// The label of the first row whose letter equals `lettre` without regard to case; "" if none.
QString LibelleDeLaLettre(const std::vector<LigneCorresp> &table, const QString &lettre);

std::optional<EditionOrigine> EditionOrigineDuLibelle(const QString &libelle);
std::optional<EditionDestination> EditionDestinationDuLibelle(const QString &libelle);

/// The destinations a source edition offers: the destination list text and its table rows.
/// Empty `liste` when the source label changes nothing.
struct ChoixDestinations {
    QStringList items; // "&A - Tecmora Plenar V9.xx", ...
    bool finListe = false; // "#F" appended after the items
    std::vector<LigneCorresp> table;
};
std::optional<ChoixDestinations> DestinationsOffertes(const QString &libelleOrigine);

/// The source list of the main window: "&a - Tecmora SOLANE V1.xx;..." in letter order.
QString ListeOrigine();

/// The default source folder used when the saved one is empty ("" when the label is unknown).
QString DossierOrigineParDefaut(const QString &libelleOrigine);
/// The default destination data folder of a destination label ("" when unknown).
QString DossierDestinationParDefaut(const QString &libelleDestination);

} // namespace workbench
