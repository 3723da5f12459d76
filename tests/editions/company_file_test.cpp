#include "editions/company_files.h"
#include "editions/schema.h"

#include "platform/dao/dao.h"
#include "platform/files/cp1252.h"
#include "platform/ini/private_profile.h"
#include "support/edition_printer.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <map>

namespace
{

using editions::CompanyFileOptions;
using editions::Edition;

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<dao::Database> open(const QString &path)
{
    return dao::DBEngine().Workspaces(0).OpenDatabase(path, {}, true);
}

QString iniValue(const QString &file, const QString &section, const QString &key)
{
    QString out;
    ini::GetPrivateProfileString(section, key, "(none)", out, 100, file);
    return out;
}

class EveryEdition : public ::testing::TestWithParam<Edition>
{
};

TEST_P(EveryEdition, BuildsACompanyFileThatOpens)
{
    const Edition e = GetParam();
    const auto &info = editions::Info(e);
    testing_support::TempFolder folder;
    const auto made = editions::BuildCompanyFile(folder.path() + "Dossier", e);

    QStringList expected{editions::DatabaseFileName(e), "Date.Mdb", "PrmEdt.Mdb", "Ste.dat",
                         info.iniName};
    expected.sort(Qt::CaseInsensitive);
    QStringList present = QDir(made.folder).entryList(QDir::Files | QDir::Hidden);
    present.sort(Qt::CaseInsensitive);
    EXPECT_EQ(present, expected);

    // The INI name follows the edition: before V4 (Solane: before V6) "Ste.ini".
    const int code = editions::Code(e);
    const bool oldIni = info.family == editions::Family::Solane ? code < 16
                        : info.family == editions::Family::Qor  ? code < 7
                                                                : code < 8;
    EXPECT_EQ(info.iniName, oldIni ? "Ste.ini" : "Ste.ini.txt");
    EXPECT_EQ(iniValue(made.ini, "TVA", "Code par défaut"), "2");

    // Its data version lies in the edition's range.
    const QStringList steDat = files::FromWindows1252(bytesOf(made.steDat)).split("\r\n");
    EXPECT_EQ(editions::VersionNumber(steDat.value(1)), made.version);
    EXPECT_GE(made.version, info.versionFrom);
    EXPECT_LT(made.version, info.versionTo);

    const editions::Schema schema = editions::EditionSchema(e, made.version);
    auto db = open(made.database);
    ASSERT_EQ(db->TableDefs().Count(), int(schema.tables.size()));
    for (const auto &t : schema.tables) {
        SCOPED_TRACE(t.name.toStdString());
        auto rs = db->OpenRecordset(t.name);
        EXPECT_EQ(rs->Fields().Count(), int(t.fields.size()));
        EXPECT_GT(rs->RecordCount(), 0); // a few rows in every table
    }
    // The company is held in euros, except in Solane V1, which has no such flag.
    auto defSte = db->OpenRecordset("DefSte");
    EXPECT_EQ(defSte->Fields("Rs").Value(), runtime::Variant(editions::CompanyName(info.family)));
    EXPECT_EQ(steDat.value(0), editions::CompanyName(info.family));
    if (schema.table("DefSte")->field("DossierEuro")) {
        EXPECT_EQ(defSte->Fields("DossierEuro").Value(), runtime::Variant(true));
    } else {
        EXPECT_EQ(e, Edition::SolaneV1);
    }

    for (const char *companion : {"PrmEdt.Mdb", "Date.Mdb"}) {
        auto other = open(made.folder + companion);
        EXPECT_EQ(other->TableDefs().Count(), 1) << companion;
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, EveryEdition, ::testing::ValuesIn(editions::AllEditions()),
                         [](const auto &info) {
                             return editions::Info(info.param).schemaName.toStdString();
                         });

TEST(CompanyFile, TablesFollowTheDataVersion)
{
    struct Case {
        Edition edition;
        const char *version;
        const char *name; // table or table.field
        bool present;
    };
    const Case cases[] = {
        {Edition::FortemanV1, "1.2.0", "ModeReglement", true},
        {Edition::FortemanV1, "1.2.0", "Echeance", true},
        {Edition::FortemanV1, "1.2.0", "Journaux", true},
        {Edition::FortemanV1, "1.2.0", "Reglement", true},
        {Edition::FortemanV1, "1.2.0", "FinancModeReg", false},
        {Edition::FortemanV1, "1.3.0", "ModeReglement", false},
        {Edition::FortemanV1, "1.3.0", "Journaux", false},
        {Edition::FortemanV1, "1.3.0", "FinancEcheancier", true},
        {Edition::FortemanV1, "1.3.0", "TVA.CompteVenteF", false},
        {Edition::FortemanV1, "1.4.0", "TVA.CompteVenteF", true},
        {Edition::FortemanV1, "1.3.0", "Devis.DateTrav", false},
        {Edition::FortemanV1, "1.4.0", "Devis.DateTrav", true},
        {Edition::FortemanV2, "2.0.04", "BL", false},
        {Edition::FortemanV2, "2.0.05", "BL", true},
        {Edition::FortemanV2, "2.0.05", "ElementTxtStd", false},
        {Edition::FortemanV4, "4.0.00", "ElementTxtStd", true},
        {Edition::FortemanV4, "4.0.00", "BLCli", true},
        {Edition::FortemanV4, "4.0.00", "Acompte", false},
        {Edition::FortemanV5, "5.0.00", "Acompte", true},
        {Edition::QorV4, "4.0.00", "Commande", false},
        {Edition::QorV5, "5.0.00", "BonLivraison", true},
        {Edition::QorV5, "5.0.00", "FactureLigne.PUPose", true},
        {Edition::QorV4, "4.0.00", "FactureLigne.PUPose", false},
        {Edition::SolaneV1, "1.0.00", "DefSte.DossierEuro", false},
        {Edition::SolaneV1, "1.0.00", "Commande", false},
        {Edition::SolaneV6, "6.0.00", "DefSte.DossierEuro", true},
        {Edition::SolaneV6, "6.0.00", "BLCliLigne", true},
    };
    testing_support::TempFolder folder;
    std::map<QString, QString> databases; // one company file per edition and version
    for (const Case &c : cases) {
        const QString name = editions::Info(c.edition).schemaName + "-" + c.version;
        SCOPED_TRACE(name.toStdString() + " " + c.name);
        if (!databases.count(name)) {
            CompanyFileOptions options;
            options.version = QString::fromUtf8(c.version);
            options.rows = false;
            databases[name] =
                editions::BuildCompanyFile(folder.path() + name, c.edition, options).database;
        }
        auto db = open(databases[name]);
        const QStringList parts = QString::fromUtf8(c.name).split('.');
        const bool table = db->TableDefs().Contains(parts[0]);
        const bool present = parts.size() == 1
                                 ? table
                                 : table && db->TableDefs()(parts[0]).Fields().Contains(parts[1]);
        EXPECT_EQ(present, c.present);
    }
}

TEST(CompanyFile, OldDocumentsHoldTheOldSixLineStyleList)
{
    // A Forteman V2 file at 2.0.05 with two quotes whose style lists are old.
    testing_support::TempFolder folder;
    CompanyFileOptions options;
    options.version = "2.0.05";
    const auto made = editions::BuildCompanyFile(folder.path(), Edition::FortemanV2, options);
    auto db = open(made.database);
    auto quotes = db->OpenRecordset("Devis");
    ASSERT_EQ(quotes->RecordCount(), 2);
    for (; !quotes->EOF(); quotes->MoveNext()) {
        const QString styles = quotes->Fields("Polices").Value().asString();
        EXPECT_TRUE(styles.endsWith("\r\n"));
        const QStringList lines = styles.split("\r\n");
        ASSERT_EQ(lines.size(), 7); // six lines, each ended by CR LF
        EXPECT_EQ(lines[2], "Type:/Niveau:1/Forecolor:8421504/Backcolor:16777215/Name:Arial/"
                            "Bold:Faux/Italic:Faux/Size:10/Charset:0/Strikethrough:Faux/"
                            "Underline:Faux/");
        EXPECT_TRUE(lines[4].startsWith("Type:S/"));
    }
}

TEST(CompanyFile, OptionsShapeTheFiles)
{
    testing_support::TempFolder folder;
    CompanyFileOptions options;
    options.companyName = "Société d'Essai";
    options.logo = true;
    options.defaultVatCode.reset();
    options.iniNames = {"Ste.ini.txt", "Ste.Ini"};
    options.omitTables = {"FinancModeReg", "grossiste"};
    options.userFields = {{"Client", "Parrain", dao::dbText, 30, runtime::Variant("Martin")},
                          {"Devis", "Remarque", dao::dbText, 40, std::nullopt}};
    const auto made = editions::BuildCompanyFile(folder.path(), Edition::SolaneV6, options);

    const QByteArray logo = bytesOf(made.folder + "LogoSte.bmp");
    EXPECT_EQ(logo.size(), 70);
    EXPECT_TRUE(logo.startsWith("BM"));
    for (const char *name : {"Ste.ini.txt", "Ste.Ini"}) {
        const QString ini = made.folder + name;
        EXPECT_EQ(iniValue(ini, "Société", "Raison sociale"), "Société d'Essai") << name;
        EXPECT_EQ(iniValue(ini, "TVA", "Code par défaut"), "(none)") << name;
    }
    EXPECT_TRUE(files::FromWindows1252(bytesOf(made.steDat)).startsWith("Société d'Essai\r\n"));

    auto db = open(made.database);
    EXPECT_FALSE(db->TableDefs().Contains("FinancModeReg"));
    EXPECT_FALSE(db->TableDefs().Contains("Grossiste"));
    EXPECT_EQ(db->OpenRecordset("DefSte")->Fields("Rs").Value(),
              runtime::Variant("Société d'Essai"));

    // A user-added field carries the properties the converter looks for, and its value.
    auto clients = db->OpenRecordset("Client");
    dao::Field &parrain = clients->Fields("Parrain");
    EXPECT_EQ(parrain.Properties()("Supplement").Value(), runtime::Variant(true));
    for (const char *p : {"NomClair", "ORVFormat", "FormatSaisie"})
        EXPECT_TRUE(parrain.Properties().Contains(p)) << p;
    for (; !clients->EOF(); clients->MoveNext())
        EXPECT_EQ(parrain.Value(), runtime::Variant("Martin"));
    auto quotes = db->OpenRecordset("Devis");
    EXPECT_TRUE(quotes->Fields("Remarque").Value().isNull());
}

TEST(CompanyFile, WithoutRowsEveryTableIsEmpty)
{
    testing_support::TempFolder folder;
    CompanyFileOptions options;
    options.rows = false;
    const auto made = editions::BuildCompanyFile(folder.path(), Edition::PlenarV9, options);
    auto db = open(made.database);
    for (int i = 0; i < db->TableDefs().Count(); ++i)
        EXPECT_EQ(db->TableDefs()[i].RecordCount(), 0) << db->TableDefs()[i].Name().toStdString();
    EXPECT_EQ(open(made.folder + "Date.Mdb")->TableDefs()[0].RecordCount(), 0);
}

TEST(CompanyFile, AFolderThatHoldsACompanyFileIsRefused)
{
    testing_support::TempFolder folder;
    editions::BuildCompanyFile(folder.path(), Edition::QorV7);
    EXPECT_ANY_THROW(editions::BuildCompanyFile(folder.path(), Edition::QorV7));
}

TEST(Sample, HoldsACompanyFileOfEachFamilyAndADataFolderThatAcceptsThem)
{
    testing_support::TempFolder folder;
    const QString sample = folder.path() + "sample";
    editions::BuildSample(sample);
    editions::BuildSample(sample); // a rebuild replaces it
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"sample"});

    const QString data = sample + "/" + editions::SampleDataFolderName() + "/";
    QList<editions::Family> families;
    for (const auto &s : editions::SampleCompanyFiles()) {
        const QString company = sample + "/" + s.folder + "/";
        SCOPED_TRACE(company.toStdString());
        families << editions::Info(s.edition).family;
        const qint32 version = editions::VersionNumber(
            files::FromWindows1252(bytesOf(company + "Ste.dat")).split("\r\n").value(1));
        EXPECT_GT(version, 0);
        EXPECT_TRUE(QFile::exists(company + editions::DatabaseFileName(s.edition)));
        // Every destination's installed version is at least the source's.
        for (Edition d : {Edition::EditionSolaneV9, Edition::PlenarV9, Edition::VantorV9}) {
            const QStringList lines =
                files::FromWindows1252(bytesOf(data + editions::InstalledVersionFileName(d)))
                    .split("\r\n");
            EXPECT_GE(editions::VersionNumber(lines.value(1)), version);
        }
    }
    std::sort(families.begin(), families.end());
    EXPECT_EQ(families,
              QList<editions::Family>(
                  {editions::Family::Solane, editions::Family::Forteman, editions::Family::Qor}));

    // The server's company keeps its INI under the one name the server reads.
    const QString server = sample + "/Kbrfort/SOC1/";
    EXPECT_TRUE(QFile::exists(server + "Fortem.mdb"));
    EXPECT_TRUE(QFile::exists(server + "Ste.ini"));
    EXPECT_FALSE(QFile::exists(server + "Ste.ini.txt"));
}

} // namespace
