#include "toolkit/missing_tables.h"

#include "toolkit_fixture.h"

#include <QProcess>

namespace
{

using namespace toolkit_test;
using dao::dbBoolean;
using dao::dbDate;
using dao::dbDouble;
using dao::dbInteger;
using dao::dbLong;
using dao::dbMemo;
using dao::dbText;

struct FieldExpected {
    const char *name;
    int type;
    int size; // Text only
    const char *defaultValue;
    bool required;
    bool allowZeroLength;
    int attributes = 0;
};

struct IndexExpected {
    const char *name;
    const char *fields;
    bool primary;
    bool unique;
};

struct TableExpected {
    const char *name;
    void (*create)(dao::Database &);
    std::vector<FieldExpected> fields;
    std::vector<IndexExpected> indexes;
};

const char *const Empty = "\"\""; // the empty-text expression

const TableExpected Tables[] = {
    {"BqRemise",
     toolkit::CreeTableBqRemise,
     {{"Code", dbText, 5, Empty, true, true},
      {"Nom", dbText, 30, Empty, true, true},
      {"Type", dbText, 1, Empty, true, true},
      {"Compte", dbText, 9, Empty, true, true},
      {"Domiciliation", dbText, 30, Empty, true, true},
      {"CodeBanque", dbText, 5, Empty, true, true},
      {"CodeGuichet", dbText, 5, Empty, true, true},
      {"CompteBancaire", dbText, 11, Empty, true, true},
      {"CleRIB", dbText, 2, Empty, true, true},
      {"NumEmetteur", dbText, 6, Empty, true, true},
      {"Solde", dbDouble, 0, "0", true, false},
      {"Info", dbMemo, 0, Empty, true, true},
      {"TransCompta", dbBoolean, 0, "0", true, false}},
     {{"Code", "Code", true, true}, {"Type", "Type", false, false}}},
    {"Lien",
     toolkit::CreeTableLien,
     {{"TypeTiers", dbText, 1, "", true, true},
      {"Piece", dbText, 8, "", true, true},
      {"TypePiece", dbText, 1, "F", false, true},
      {"NumeroEcheance", dbInteger, 0, "0", true, false},
      {"NumeroReglement", dbLong, 0, "0", true, false},
      {"Montant", dbDouble, 0, "0", true, false},
      {"CalculEuro", dbBoolean, 0, "0", true, false}},
     {{"EcheanceReglement", "TypeTiers;Piece;NumeroEcheance;NumeroReglement", false, false},
      {"ReglementEcheance", "NumeroReglement;TypeTiers;Piece;NumeroEcheance", false, false}}},
    {"Reglement",
     toolkit::CreeTableReglement,
     {{"Numero", dbLong, 0, "", false, false, dao::dbAutoIncrField},
      {"Journal", dbText, 5, "", true, true},
      {"TypeRgl", dbText, 1, "", true, true},
      {"TypeTiers", dbText, 1, "", true, true},
      {"Code", dbText, 8, "", true, true},
      {"Piece", dbText, 8, "", true, true},
      {"TypePiece", dbText, 1, "F", false, true},
      {"DateR", dbDate, 0, "", true, false},
      {"DateE", dbDate, 0, "", true, false},
      {"Montant", dbDouble, 0, "0", true, false},
      {"CalculEuro", dbBoolean, 0, "0", true, false},
      {"MontantPointe", dbDouble, 0, "0", true, false},
      {"Remise", dbDouble, 0, "0", true, false},
      {"HSPlace", dbText, 1, "", true, true},
      {"ModeR", dbText, 1, "", true, true},
      {"Domiciliation", dbText, 30, "", true, true},
      {"Libelle", dbText, 50, "", true, true},
      {"Reference", dbText, 10, "", true, true},
      {"Acompte", dbBoolean, 0, "0", true, false},
      {"Transfert", dbBoolean, 0, "0", true, false},
      {"Impaye", dbBoolean, 0, "0", true, false},
      {"TypeEcart", dbText, 1, "", true, true},
      {"Lien", dbBoolean, 0, "0", true, false},
      {"Acp", dbText, 1, "", true, true},
      {"Rembourse", dbBoolean, 0, "0", true, false},
      {"CodeBanque", dbText, 5, "", true, true},
      {"Guichet", dbText, 5, "", true, true},
      {"CompteBanque", dbText, 11, "", true, true},
      {"CleRib", dbText, 2, "", true, true}},
     {{"Reglement", "Numero", true, true},
      {"Remise", "Remise", false, false},
      {"RglTiers", "TypeTiers;Code;Piece;DateR", false, false},
      {"TJoDateEPiece", "TypeTiers;Journal;DateE;Piece", false, false},
      {"CptPiece", "Piece;TypePiece", false, false}}},
};

class CreeTableTest : public TwoBases
{
protected:
    testing_support::FakeMessageBox box;

    void reopen()
    {
        const QString path = dst->Name();
        dst->Close();
        dst = dao::DBEngine().Workspaces(0).OpenDatabase(path);
    }
};

TEST_F(CreeTableTest, CreatesEveryFieldIndexAndProperty)
{
    for (const TableExpected &t : Tables) {
        t.create(*dst);
        EXPECT_EQ(runtime::Err().Number, 0) << t.name;
    }
    reopen();
    for (const TableExpected &t : Tables) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(dst->TableDefs().Contains(t.name));
        dao::TableDef &table = dst->TableDefs()(t.name);
        EXPECT_EQ(table.Name(), t.name);
        EXPECT_EQ(table.Properties()("NomClair").Value(), Variant(" "));

        ASSERT_EQ(table.Fields().Count(), int(t.fields.size()));
        for (size_t i = 0; i < t.fields.size(); ++i) {
            const FieldExpected &e = t.fields[i];
            dao::Field &f = table.Fields()[int(i)];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(f.Name(), e.name);
            EXPECT_EQ(f.Type(), e.type);
            if (e.type == dbText) {
                EXPECT_EQ(f.Size(), e.size);
            }
            EXPECT_EQ(f.DefaultValue(), e.defaultValue);
            EXPECT_EQ(f.Required(), e.required);
            EXPECT_EQ(f.AllowZeroLength(), e.allowZeroLength);
            EXPECT_EQ(f.Attributes() & dao::dbAutoIncrField, e.attributes);
            // Each field, taken by position, carries the three properties.
            dao::PropertiesCollection &p = f.Properties();
            EXPECT_EQ(p("NomClair").Value(), Variant(" "));
            EXPECT_EQ(p("NomClair").Type(), dbText);
            EXPECT_EQ(p("ORVFormat").Value(), Variant(" "));
            EXPECT_EQ(p("ORVFormat").Type(), dbText);
            EXPECT_EQ(p("Priorite").Value(), Variant(qint16(7)));
            EXPECT_EQ(p("Priorite").Type(), dbInteger);
        }

        ASSERT_EQ(table.Indexes().Count(), int(t.indexes.size()));
        for (size_t i = 0; i < t.indexes.size(); ++i) {
            const IndexExpected &e = t.indexes[i];
            dao::Index &idx = table.Indexes()[int(i)];
            EXPECT_EQ(idx.Name(), e.name);
            EXPECT_EQ(idx.Fields(), e.fields) << e.name;
            EXPECT_EQ(idx.Primary(), e.primary) << e.name;
            EXPECT_EQ(idx.Unique(), e.unique) << e.name;
        }
    }
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(dao::DBEngine().Workspaces(0).TransactionLevel(), 0);
}

TEST_F(CreeTableTest, OnlyPrioriteCarriesTheDdlFlag)
{
    toolkit::CreeTableLien(*dst);
    const QString path = dst->Name();
    dst->Close();
    QProcess sqlite;
    sqlite.start("sqlite3", {path, "SELECT DISTINCT name || '=' || ddl FROM __dao_properties "
                                   "WHERE tbl = 'Lien' ORDER BY name"});
    ASSERT_TRUE(sqlite.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              QStringList({"NomClair=0", "ORVFormat=0", "Priorite=1"}));
}

TEST_F(CreeTableTest, ASecondCallChangesNothingAndSaysNothing)
{
    for (const TableExpected &t : Tables) {
        SCOPED_TRACE(t.name);
        t.create(*dst);
        t.create(*dst);
        EXPECT_EQ(runtime::Err().Number, 0);
        EXPECT_EQ(dst->TableDefs()(t.name).Fields().Count(), int(t.fields.size()));
    }
    // The records already there stay.
    dst->Execute("INSERT INTO BqRemise (Code) VALUES ('B1')");
    toolkit::CreeTableBqRemise(*dst);
    EXPECT_EQ(dst->TableDefs()("BqRemise").RecordCount(), 1);

    // A table of that name made otherwise is left as it is, whatever the case of its name.
    createTable(*src, "lien", {{"Autre", dbText, 3}});
    toolkit::CreeTableLien(*src);
    EXPECT_EQ(src->TableDefs()("Lien").Fields().Count(), 1);
    EXPECT_FALSE(src->TableDefs()("Lien").Properties().Contains("NomClair"));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(dao::DBEngine().Workspaces(0).TransactionLevel(), 0);
}

TEST_F(CreeTableTest, AFailureAfterTheTableIsMadeLeavesNoTableBehind)
{
    // Give the engine's property catalog a trigger that refuses the properties of one field.
    createTable(*dst, "Autre", {{"X", dbText, 1}});
    dst->TableDefs()("Autre").Properties().Append(
        dst->TableDefs()("Autre").CreateProperty("NomClair", dbText, " "));
    const QString path = dst->Name();
    dst->Close();
    ASSERT_EQ(QProcess::execute("sqlite3",
                                {path, "CREATE TRIGGER refuse BEFORE INSERT ON __dao_properties "
                                       "WHEN NEW.fld = 'Montant' BEGIN SELECT RAISE(ABORT, "
                                       "'refused'); END"}),
              0);
    dst = dao::DBEngine().Workspaces(0).OpenDatabase(path);

    toolkit::CreeTableLien(*dst);
    EXPECT_EQ(runtime::Err().Number, 0);
    EXPECT_EQ(dao::DBEngine().Workspaces(0).TransactionLevel(), 0);
    EXPECT_FALSE(dst->TableDefs().Contains("Lien"));
    reopen();
    EXPECT_FALSE(dst->TableDefs().Contains("Lien"));
    EXPECT_TRUE(dst->TableDefs().Contains("Autre"));
    // The database is still usable: a table whose fields pass the trigger is made whole.
    toolkit::CreeTableBqRemise(*dst);
    EXPECT_EQ(dst->TableDefs()("BqRemise").Fields()[12].Properties()("Priorite").Value(),
              Variant(qint16(7)));
}

TEST_F(CreeTableTest, TheNewTablesKeepTheirRules)
{
    toolkit::CreeTableBqRemise(*dst);
    toolkit::CreeTableLien(*dst);
    toolkit::CreeTableReglement(*dst);

    // BqRemise: every field has a default, the code is a unique key.
    auto bq = dst->OpenRecordset("BqRemise");
    bq->AddNew();
    bq->Fields("Code").SetValue("B1");
    bq->Update();
    bq->AddNew();
    bq->Fields("Code").SetValue("b1");
    EXPECT_EQ(errorOf([&] { bq->Update(); }), 3022);
    bq->CancelUpdate();

    // Lien: identical links are all kept.
    auto lien = dst->OpenRecordset("Lien");
    for (int i = 0; i < 2; ++i) {
        lien->AddNew();
        lien->Fields("TypeTiers").SetValue("C");
        lien->Fields("Piece").SetValue("F0001");
        lien->Update();
    }
    EXPECT_EQ(lien->RecordCount(), 2);
    lien->MoveFirst();
    EXPECT_EQ(lien->Fields("TypePiece").Value(), Variant("F"));

    // Reglement: numbered by the engine, dates required, TypePiece defaulted but nullable.
    auto rgl = dst->OpenRecordset("Reglement");
    auto add = [&](bool withDates, const Variant &typePiece) {
        rgl->AddNew();
        for (const char *name : {"Journal", "TypeRgl", "TypeTiers", "Code", "Piece", "HSPlace",
                                 "ModeR", "Domiciliation", "Libelle", "Reference", "TypeEcart",
                                 "Acp", "CodeBanque", "Guichet", "CompteBanque", "CleRib"})
            rgl->Fields(name).SetValue(""); // every text accepts an empty text
        if (withDates) {
            rgl->Fields("DateR").SetValue(runtime::DateSerial(2024, 1, 31));
            rgl->Fields("DateE").SetValue(runtime::DateSerial(2024, 2, 29));
        }
        if (!typePiece.isEmpty())
            rgl->Fields("TypePiece").SetValue(typePiece);
        const int error = errorOf([&] { rgl->Update(); });
        if (error)
            rgl->CancelUpdate();
        return error;
    };
    EXPECT_EQ(add(true, Variant()), 0);
    EXPECT_EQ(add(true, Variant::null()), 0);
    EXPECT_NE(add(false, Variant()), 0);
    auto check = dst->OpenRecordset("SELECT Numero, TypePiece FROM Reglement ORDER BY Numero");
    EXPECT_EQ(check->Fields("TypePiece").Value(), Variant("F"));
    const qint32 first = runtime::CLng(check->Fields("Numero").Value());
    check->MoveNext();
    EXPECT_EQ(runtime::CLng(check->Fields("Numero").Value()), first + 1);
    EXPECT_TRUE(check->Fields("TypePiece").Value().isNull());
}

} // namespace
