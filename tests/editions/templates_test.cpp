#include "editions/company_files.h"
#include "editions/schema.h"

#include "platform/dao/dao.h"
#include "platform/files/cp1252.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

namespace
{

using editions::Edition;

const Edition kDestinations[] = {Edition::EditionSolaneV9, Edition::PlenarV9, Edition::VantorV9};

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class Templates : public ::testing::Test
{
protected:
    // The templates are built once for the suite: every test only reads them.
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<testing_support::TempFolder>();
        editions::BuildTemplates(folder_->path());
    }
    static void TearDownTestSuite() { folder_.reset(); }
    static QString programFolder() { return folder_->path(); }

private:
    static std::unique_ptr<testing_support::TempFolder> folder_;
};

std::unique_ptr<testing_support::TempFolder> Templates::folder_;

TEST_F(Templates, EachFolderHoldsItsFilesAndNothingElse)
{
    struct Case {
        const char *folder;
        QStringList files;
    };
    const Case cases[] = {
        {"BaseSol", {"PrmEdt.Mdb", "TecmoSol.dat", "TecmoSol.mdb"}},
        {"BaseFortem", {"Fortem.dat", "Fortem.mdb", "PrmEdt.Mdb"}},
        {"BaseQOR", {"Date.Mdb", "PrmEdt.Mdb", "Tecmo.dat", "Tecmo.mdb"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filesIn(programFolder() + c.folder), c.files) << c.folder;
    // Nothing left aside by the build: no hidden staging folder, no lock file.
    EXPECT_EQ(
        QDir(programFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({"BaseFortem", "BaseQOR", "BaseSol"}));
}

TEST_F(Templates, DatabasesHoldEveryTableWithItsFieldMetadata)
{
    for (Edition e : kDestinations) {
        const QString path =
            programFolder() + editions::TemplateFolderName(e) + "/" + editions::DatabaseFileName(e);
        SCOPED_TRACE(path.toStdString());
        const editions::Schema schema = editions::EditionSchema(e, 90000);
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(path, {}, true);
        ASSERT_EQ(db->TableDefs().Count(), int(schema.tables.size()));
        for (const auto &t : schema.tables) {
            SCOPED_TRACE(t.name.toStdString());
            ASSERT_TRUE(db->TableDefs().Contains(t.name));
            dao::TableDef &def = db->TableDefs()(t.name);
            EXPECT_EQ(def.Name(), t.name);
            EXPECT_EQ(def.RecordCount(), 0);
            ASSERT_EQ(def.Fields().Count(), int(t.fields.size()));
            for (size_t i = 0; i < t.fields.size(); ++i) {
                const auto &want = t.fields[i];
                dao::Field &f = def.Fields()[int(i)];
                SCOPED_TRACE(want.name.toStdString());
                EXPECT_EQ(f.Name(), want.name);
                EXPECT_EQ(f.Type(), want.type);
                if (want.type == dao::dbText) {
                    EXPECT_EQ(f.Size(), want.size);
                }
                EXPECT_EQ(f.Required(), want.required);
                EXPECT_EQ(f.AllowZeroLength(), want.allowZeroLength);
                EXPECT_EQ(f.DefaultValue(), want.defaultValue);
                EXPECT_EQ(f.Attributes() & dao::dbAutoIncrField, want.attributes);
                for (const auto &p : want.properties)
                    EXPECT_EQ(f.Properties()(p.name).Value(), p.value) << p.name.toStdString();
            }
            ASSERT_EQ(def.Indexes().Count(), int(t.indexes.size()));
            for (const auto &want : t.indexes) {
                dao::Index &i = def.Indexes()(want.name);
                EXPECT_EQ(i.Fields(), want.fields.join(';'));
                EXPECT_EQ(i.Primary(), want.primary);
                EXPECT_EQ(i.Unique(), want.unique || want.primary);
            }
        }
    }
}

TEST_F(Templates, DatFilesStateVersionNineInWindows1252WithCrLf)
{
    for (Edition e : kDestinations) {
        const QString path = programFolder() + editions::TemplateFolderName(e) + "/" +
                             editions::InstalledVersionFileName(e);
        const QByteArray bytes = bytesOf(path);
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_EQ(bytes.count("\r\n"), 3);
        EXPECT_EQ(bytes.count('\n'), 3);
        EXPECT_TRUE(bytes.contains("Dossier mod\xE8le\r\n")); // "è" as one Windows-1252 byte
        const QStringList lines = files::FromWindows1252(bytes).split("\r\n");
        EXPECT_EQ(lines[1], "Version des données:9.0.00");
        EXPECT_EQ(editions::VersionNumber(lines[1]), 90000);
        EXPECT_EQ(lines[2], editions::Info(e).label);
    }
}

TEST_F(Templates, PaymentTablesOfTheVantorTemplateHaveTheCreatorsLayout)
{
    // The layout that the converter also gives these tables when a base lacks them. Each field:
    // name, type letter and size, R (required), Z (zero length), then the default expression.
    struct Case {
        const char *table;
        std::vector<const char *> fields;
        const char *indexes; // name=fields, "!" for primary
    };
    const Case cases[] = {
        {"BqRemise",
         {"Code T5 R Z \"\"", "Nom T30 R Z \"\"", "Type T1 R Z \"\"", "Compte T9 R Z \"\"",
          "Domiciliation T30 R Z \"\"", "CodeBanque T5 R Z \"\"", "CodeGuichet T5 R Z \"\"",
          "CompteBancaire T11 R Z \"\"", "CleRIB T2 R Z \"\"", "NumEmetteur T6 R Z \"\"",
          "Solde D R - 0", "Info M R Z \"\"", "TransCompta B R - 0"},
         "Code=Code! Type=Type"},
        {"Lien",
         {"TypeTiers T1 R Z", "Piece T8 R Z", "TypePiece T1 - Z F", "NumeroEcheance I R - 0",
          "NumeroReglement L R - 0", "Montant D R - 0", "CalculEuro B R - 0"},
         "EcheanceReglement=TypeTiers;Piece;NumeroEcheance;NumeroReglement "
         "ReglementEcheance=NumeroReglement;TypeTiers;Piece;NumeroEcheance"},
        {"Reglement",
         {"Numero L+",         "Journal T5 R Z",    "TypeRgl T1 R Z",     "TypeTiers T1 R Z",
          "Code T8 R Z",       "Piece T8 R Z",      "TypePiece T1 - Z F", "DateR Dt R",
          "DateE Dt R",        "Montant D R - 0",   "CalculEuro B R - 0", "MontantPointe D R - 0",
          "Remise D R - 0",    "HSPlace T1 R Z",    "ModeR T1 R Z",       "Domiciliation T30 R Z",
          "Libelle T50 R Z",   "Reference T10 R Z", "Acompte B R - 0",    "Transfert B R - 0",
          "Impaye B R - 0",    "TypeEcart T1 R Z",  "Lien B R - 0",       "Acp T1 R Z",
          "Rembourse B R - 0", "CodeBanque T5 R Z", "Guichet T5 R Z",     "CompteBanque T11 R Z",
          "CleRib T2 R Z"},
         "Reglement=Numero! Remise=Remise RglTiers=TypeTiers;Code;Piece;DateR "
         "TJoDateEPiece=TypeTiers;Journal;DateE;Piece CptPiece=Piece;TypePiece"},
    };
    const QHash<QString, int> types{
        {"T", dao::dbText},    {"D", dao::dbDouble}, {"M", dao::dbMemo}, {"B", dao::dbBoolean},
        {"I", dao::dbInteger}, {"L", dao::dbLong},   {"Dt", dao::dbDate}};
    auto db =
        dao::DBEngine().Workspaces(0).OpenDatabase(programFolder() + "BaseQOR/Tecmo.mdb", {}, true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        dao::TableDef &def = db->TableDefs()(c.table);
        EXPECT_EQ(def.Properties()("NomClair").Value(), runtime::Variant(" "));
        ASSERT_EQ(def.Fields().Count(), int(c.fields.size()));
        for (size_t i = 0; i < c.fields.size(); ++i) {
            const QStringList w = QString::fromUtf8(c.fields[i]).split(' ');
            dao::Field &f = def.Fields()[int(i)];
            SCOPED_TRACE(c.fields[i]);
            EXPECT_EQ(f.Name(), w[0]);
            QString type = w[1];
            const bool counter = type.endsWith('+');
            type.remove('+');
            const QString letters = type.startsWith("Dt") ? "Dt" : type.left(1);
            EXPECT_EQ(f.Type(), types.value(letters));
            if (letters == "T") {
                EXPECT_EQ(f.Size(), type.mid(1).toInt());
            }
            EXPECT_EQ(f.Attributes(), counter ? dao::dbAutoIncrField : 0);
            EXPECT_EQ(f.Required(), w.value(2) == "R");
            EXPECT_EQ(f.AllowZeroLength(), w.value(3) == "Z");
            EXPECT_EQ(f.DefaultValue(), w.value(4));
            EXPECT_EQ(f.Properties()("NomClair").Value(), runtime::Variant(" "));
            EXPECT_EQ(f.Properties()("ORVFormat").Value(), runtime::Variant(" "));
            EXPECT_EQ(f.Properties()("Priorite").Value(), runtime::Variant(qint16(7)));
            EXPECT_EQ(f.Properties()("Priorite").Type(), dao::dbInteger);
        }
        const QStringList indexes = QString::fromUtf8(c.indexes).split(' ');
        ASSERT_EQ(def.Indexes().Count(), indexes.size());
        for (int i = 0; i < indexes.size(); ++i) {
            QString fields = indexes[i].section('=', 1);
            const bool primary = fields.endsWith('!');
            fields.remove('!');
            dao::Index &index = def.Indexes()[i];
            EXPECT_EQ(index.Name(), indexes[i].section('=', 0, 0));
            EXPECT_EQ(index.Fields(), fields);
            EXPECT_EQ(index.Primary(), primary);
            EXPECT_EQ(index.Unique(), primary);
        }
    }
}

TEST(TemplatesRebuild, ReplacesTheFoldersWhole)
{
    testing_support::TempFolder folder;
    editions::BuildTemplates(folder.path());
    QFile stray(folder.path() + "BaseQOR/Stray.txt");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    // A staging folder left by an interrupted build does not stop the next one.
    ASSERT_TRUE(QDir().mkpath(folder.path() + ".BaseSol.new/half"));

    editions::BuildTemplates(folder.path());
    EXPECT_FALSE(QFile::exists(folder.path() + "BaseQOR/Stray.txt"));
    EXPECT_EQ(filesIn(folder.path() + "BaseQOR"),
              QStringList({"Date.Mdb", "PrmEdt.Mdb", "Tecmo.dat", "Tecmo.mdb"}));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"BaseFortem", "BaseQOR", "BaseSol"}));
}

} // namespace
