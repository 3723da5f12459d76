#pragma once

// Files made from the edition schemas: the three destination templates that ship beside the
// converter, company files of every edition with a few rows per table (for tests and the
// sample), the installed-version file of a destination data folder, and the sample that the
// build makes.

#include "editions/edition_table.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace editions
{

/// A field that a user added to a table of the company database: it carries the custom
/// properties Supplement, NomClair, ORVFormat and FormatSaisie.
struct UserField {
    QString table;
    QString name;
    int type = 10; // dao::dbText
    qint32 size = 20;
    /// The value every row of the table gets; none leaves the field empty.
    std::optional<runtime::Variant> value;
};

struct CompanyFileOptions {
    /// Version text of Ste.dat's line 2 ("2.0.05"); none: the edition's default version. It
    /// also decides which tables and fields the database holds.
    std::optional<QString> version;
    /// Line 1 of Ste.dat, the name in the company settings and in the INI; none: the family's
    /// sample company (CompanyName).
    std::optional<QString> companyName;
    /// A few rows in every table; false leaves every table empty.
    bool rows = true;
    /// Writes LogoSte.bmp.
    bool logo = false;
    /// The company INI's [TVA] "Code par défaut"; none leaves the key out.
    std::optional<QString> defaultVatCode = QStringLiteral("2");
    /// The INI's names; empty: the edition's own (Ste.ini or Ste.ini.txt). A Solane file of V6
    /// or later may carry a "Ste.Ini" beside its "Ste.ini.txt".
    QStringList iniNames;
    /// Tables left out of the company database.
    QStringList omitTables;
    std::vector<UserField> userFields;
};

/// What BuildCompanyFile made.
struct CompanyFile {
    QString folder;   ///< ending with "/"
    QString database; ///< full path of the company database
    QString steDat;
    QString ini; ///< the first INI written
    qint32 version = 0;
};

/// The company that the row texts of a family describe: "Bâtiment Martin SARL" (contractor),
/// "Menuiserie Roux" (small business), "Plomberie Blanc" (craftsman).
QString CompanyName(Family family);

/// Makes a company file of `edition` in `folder` (created when missing; it must not hold the
/// files already): the company database with the edition's tables at the asked data version,
/// PrmEdt.Mdb, Date.Mdb, Ste.dat, the company INI (Windows-1252) and optionally LogoSte.bmp.
/// Throws SchemaError or runtime::Error when something cannot be made.
CompanyFile BuildCompanyFile(const QString &folder, Edition edition,
                             const CompanyFileOptions &options = {});

/// Fills one template folder of a destination edition (BaseSol, BaseFortem or BaseQOR's
/// content) into `folder`, which must not hold the files already: the empty database, the
/// edition's .dat file, PrmEdt.Mdb and, for Vantor V9, Date.Mdb.
void BuildTemplate(const QString &folder, Edition destination);

/// Makes the three template folders BaseSol/, BaseFortem/ and BaseQOR/ in the program folder,
/// each built aside and then put in place, so that a run stopped half-way leaves either the old
/// folder or the new one.
void BuildTemplates(const QString &programFolder);

/// The lines of a destination edition's .dat file: the template's name line, the data version
/// line ("Version des données:9.0.00") and the edition's label.
QStringList InstalledVersionLines(Edition destination);

/// Writes a destination data folder's installed-version file (TecmoSol.dat, Fortem.dat or
/// Tecmo.dat), whose line 2 the validation compares with the source's data version.
void WriteInstalledVersionFile(const QString &dataFolder, Edition destination);

/// The sample that a new user converts at once: a company file of each family (TecmoFort7/,
/// Tecmor7/ and TecmoSol7/: Forteman V7, Qor V7, Solane V7) and a destination data folder
/// (Donnees/) holding the installed-version files of the three destination editions; and the
/// integration server's data folder (Kbrfort/) with a Plenar V9 company SOC1 whose due dates
/// are kept without the financial module and whose company INI is Ste.ini, as the server reads
/// it. Built aside and then put in place.
void BuildSample(const QString &folder);

/// The folder names of the sample.
struct SampleLayout {
    Edition edition;
    QString folder;
};
const std::vector<SampleLayout> &SampleCompanyFiles();
QString SampleDataFolderName();

} // namespace editions
