#pragma once

// The editions of the product line: their codes on the converter's one scale, family, company
// database, data-version range, company INI name and schema text.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace editions
{

/// An edition, by its code on the converter's scale (2 to 23).
enum class Edition : qint16 {
    FortemanV1 = 2,
    QorV1 = 3,
    QorV2 = 4,
    FortemanV2 = 5,
    QorV4 = 7,
    FortemanV4 = 8,
    SolaneV1 = 9,
    FortemanV5 = 10,
    QorV5 = 11,
    FortemanV6 = 12,
    QorV6 = 13,
    FortemanV7 = 14,
    QorV7 = 15,
    SolaneV6 = 16,
    SolaneV7 = 17,
    EditionSolaneV8 = 18,
    PlenarV8 = 19,
    VantorV8 = 20,
    EditionSolaneV9 = 21,
    PlenarV9 = 22,
    VantorV9 = 23,
};

/// The three lines: 1 craftsman (Solane), 2 contractor (Forteman, Plenar), 3 small business
/// (Qor, Vantor).
enum class Family : int { Solane = 1, Forteman = 2, Qor = 3 };

struct EditionInfo {
    Edition edition;
    /// The label the converter lists it under ("Tecmora FORTEMAN V7.xx").
    QString label;
    Family family;
    /// The company database's name without extension: "TecmoSol", "Fortem" or "Tecmo".
    QString base;
    /// Data-version range of a company file of the edition, lower bound included, upper
    /// excluded; 0 as lower bound means none.
    qint32 versionFrom;
    qint32 versionTo;
    /// The version text a company file gets when none is asked for.
    QString defaultVersion;
    /// The company INI's name: "Ste.ini" for the editions before V4 (Solane: before V6),
    /// "Ste.ini.txt" after.
    QString iniName;
    /// The schema text of its company database (editions/schemas/<name>.schema).
    QString schemaName;
};

/// Every edition, in code order.
const std::vector<Edition> &AllEditions();
const EditionInfo &Info(Edition edition);
qint16 Code(Edition edition);
std::optional<Edition> EditionOfCode(int code);

/// The three editions a company file can be converted into.
bool IsDestination(Edition edition);
/// The editions the converter lists as sources (every edition but Vantor V9).
bool IsSource(Edition edition);

/// The company database's file name: "Fortem.mdb".
QString DatabaseFileName(Edition edition);
/// A destination edition's template folder beside the converter: "BaseSol", "BaseFortem",
/// "BaseQOR"; empty for an edition that is not a destination.
QString TemplateFolderName(Edition edition);
/// A destination edition's installed-version file, in its template folder and in its data
/// folder: "TecmoSol.dat", "Fortem.dat", "Tecmo.dat".
QString InstalledVersionFileName(Edition edition);

/// The data version of a version text "x.y.z" as a company file states it: x*10000 + y*1000 +
/// z ("2.0.05" gives 20005). Only well-formed texts of up to three numbers are meant here.
qint32 VersionNumber(const QString &text);

} // namespace editions
