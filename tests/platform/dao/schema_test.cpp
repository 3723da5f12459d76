#include "dao_fixture.h"

#include <QProcess>

using namespace dao;
using namespace dao_test;

namespace {

using SchemaTest = DaoTest;

TEST_F(SchemaTest, AppendingAnExistingTableRaisesAndWritesNothing)
{
    auto db = create();
    createTable(*db, "BqRemise", {{"Code", dbText, 5, true}}, {{"Code", "Code", true, true}});
    const int tables = db->TableDefs().Count();
    EXPECT_EQ(errorOf([&] { createTable(*db, "bqremise", {{"Autre", dbText, 5}}); }), 3010);
    // An index on a missing field fails the whole table: no table is left behind.
    EXPECT_EQ(errorOf([&] {
                  createTable(*db, "Lien", {{"Piece", dbText, 8}}, {{"X", "Piece;Absent"}});
              }),
              3265);
    EXPECT_EQ(db->TableDefs().Count(), tables);
    EXPECT_FALSE(db->TableDefs().Contains("Lien"));
    EXPECT_EQ(db->TableDefs()("BQREMISE").Fields().Count(), 1);
}

TEST_F(SchemaTest, TableDefinitionsReadBackAsCreated)
{
    auto db = create();
    createTable(*db, "Reglement",
                {{"Numero", dbLong, 0, false, nullptr, false, dbAutoIncrField},
                 {"Journal", dbText, 5, true, nullptr, true},
                 {"TypePiece", dbText, 1, false, "F", true},
                 {"Montant", dbDouble, 0, true, "0"},
                 {"DateR", dbDate, 0, true},
                 {"Info", dbMemo, 0, true, "\"\"", true}},
                {{"Reglement", "Numero", true, true}, {"RglTiers", "Journal;DateR"}});
    db->Close();
    db = open();
    TableDef &t = db->TableDefs()("reglement");
    ASSERT_EQ(t.Fields().Count(), 6);
    EXPECT_EQ(t.Fields()[0].Attributes() & dbAutoIncrField, dbAutoIncrField);
    EXPECT_EQ(t.Fields("Journal").Type(), dbText);
    EXPECT_EQ(t.Fields("Journal").Size(), 5);
    EXPECT_TRUE(t.Fields("Journal").Required());
    EXPECT_TRUE(t.Fields("Journal").AllowZeroLength());
    EXPECT_EQ(t.Fields("TypePiece").DefaultValue(), "F");
    EXPECT_EQ(t.Fields("Info").DefaultValue(), "\"\"");
    EXPECT_EQ(t.Fields("Info").Type(), dbMemo);
    EXPECT_EQ(t.Fields("DateR").Type(), dbDate);
    ASSERT_EQ(t.Indexes().Count(), 2);
    EXPECT_TRUE(t.Indexes()("Reglement").Primary());
    EXPECT_EQ(t.Indexes()("RglTiers").Fields(), "Journal;DateR");
    EXPECT_FALSE(t.Indexes()("RglTiers").Unique());
}

TEST_F(SchemaTest, FieldAppendedToAStoredTableReadsNullInExistingRows)
{
    auto db = create();
    createTable(*db, "Client", {{"Code", dbText, 8}});
    createTable(*db, "Autre", {{"X", dbLong}});
    {
        auto rs = db->OpenRecordset("Client");
        rs->AddNew();
        rs->Fields("Code").SetValue("C1");
        rs->Update();
        auto open = db->OpenRecordset("Client");
        EXPECT_EQ(errorOf([&] { db->TableDefs()("Client").Fields().Append(
                              db->TableDefs()("Client").CreateField("X", dbLong)); }),
                  3211); // the table is in use
    }
    auto other = db->OpenRecordset("Autre"); // recordsets on other tables stay open

    TableDef &t = db->TableDefs()("Client");
    auto f = t.CreateField(QStringLiteral("Remise"), dbDouble);
    f->SetDefaultValue(5);
    t.Fields().Append(std::move(f));
    EXPECT_EQ(errorOf([&] { t.Fields().Append(t.CreateField("remise", dbText, 5)); }), 3191);

    auto fresh = db->OpenRecordset("Client");
    EXPECT_TRUE(fresh->Fields("Remise").Value().isNull());
    fresh->AddNew();
    EXPECT_EQ(fresh->Fields("Remise").Value(), Variant(5.0));
    EXPECT_TRUE(other->IsOpen());
}

TEST_F(SchemaTest, CustomPropertiesAreStoredExactlyAndSeenThroughRecordsets)
{
    auto db = create();
    createTable(*db, "Lien", {{"Piece", dbText, 8}, {"Montant", dbDouble}});
    TableDef &t = db->TableDefs()("Lien");
    t.Properties().Append(t.CreateProperty("NomClair", dbText, " "));
    for (int i = 0; i < t.Fields().Count(); ++i) {
        Field &f = t.Fields()[i];
        f.Properties().Append(f.CreateProperty("NomClair", dbText, " "));
        f.Properties().Append(f.CreateProperty("ORVFormat", dbText, " "));
        f.Properties().Append(f.CreateProperty("Priorite", dbInteger, 7, true));
    }
    EXPECT_EQ(errorOf([&] { t.Properties().Append(t.CreateProperty("nomclair", dbText, "x")); }),
              3367);
    EXPECT_EQ(errorOf([&] { t.Properties()("Absente"); }), 3270);
    db->Close();

    db = open();
    EXPECT_EQ(db->TableDefs()("Lien").Properties()("NomClair").Value(), Variant(" "));
    auto rs = db->OpenRecordset("Lien");
    Field &montant = rs->Fields("Montant");
    EXPECT_EQ(montant.Properties()("ORVFormat").Value(), Variant(" "));
    EXPECT_EQ(montant.Properties()("Priorite").Value(), Variant(qint16(7)));
    EXPECT_EQ(montant.Properties()("Priorite").Type(), dbInteger);
    EXPECT_EQ(errorOf([&] { montant.Properties()("Supplement"); }), 3270);
}

TEST_F(SchemaTest, FileMadeByTheSqliteShellOpensWithItsTypes)
{
    const QString ddl = QStringLiteral(
        "CREATE TABLE Client (Code VARCHAR(8) PRIMARY KEY, Nom VARCHAR(40) NOT NULL, "
        "Solde CURRENCY, Cree DATETIME, Actif BOOLEAN, Info LONGTEXT, Ville TEXT, Nb INT);"
        "CREATE UNIQUE INDEX ClientNom ON Client (Nom);"
        "INSERT INTO Client VALUES ('C1', 'Dupont', 12.5, '2024-02-29 10:30:00', -1, 'x', 'Lyon', "
        "3);");
    ASSERT_EQ(QProcess::execute("sqlite3", {path, ddl}), 0);
    auto db = open();
    TableDef &t = db->TableDefs()("client");
    struct Case {
        const char *field;
        int type;
        int size;
        bool required;
    };
    for (const Case &c : std::vector<Case>{{"Code", dbText, 8, false},
                                           {"Nom", dbText, 40, true},
                                           {"Solde", dbCurrency, 8, false},
                                           {"Cree", dbDate, 8, false},
                                           {"Actif", dbBoolean, 1, false},
                                           {"Info", dbMemo, 0, false},
                                           {"Ville", dbText, 255, false},
                                           {"Nb", dbLong, 4, false}}) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(t.Fields(c.field).Type(), c.type);
        EXPECT_EQ(t.Fields(c.field).Size(), c.size);
        EXPECT_EQ(t.Fields(c.field).Required(), c.required);
    }
    EXPECT_TRUE(t.Indexes()("PrimaryKey").Primary());
    EXPECT_TRUE(t.Indexes()("ClientNom").Unique());
    auto rs = db->OpenRecordset("Client");
    rs->SetIndex("PrimaryKey");
    rs->Seek("=", {"C1"});
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Fields("Solde").Value().asCurrency().scaled, 125000);
    EXPECT_EQ(rs->Fields("Actif").Value(), Variant(true));
    EXPECT_EQ(rs->Fields("Nb").Value(), Variant(3));
}

TEST_F(SchemaTest, ValuesReadInTheirFieldsTypesOrAsStoredWhenTheyDoNotFit)
{
    using runtime::Currency;
    struct Case {
        const char *field;
        const char *stored; // SQL
        Variant read;
    };
    const std::vector<Case> cases = {
        {"B", "-1", Variant(true)},
        {"B", "0", Variant(false)},
        {"B", "2.5", Variant(true)},
        {"B", "'Vrai'", Variant("Vrai")},
        {"O", "255", Variant(quint8(255))},
        {"O", "256", Variant(qint32(256))},
        {"O", "-1", Variant(qint32(-1))},
        {"I", "-32768", Variant(qint16(-32768))},
        {"I", "40000", Variant(qint32(40000))},
        {"L", "2147483647", Variant(qint32(2147483647))},
        {"L", "2147483648", Variant(2147483648.0)},
        {"L", "1.5", Variant(1.5)},
        {"L", "'abc'", Variant("abc")},
        {"C", "12", Variant(Currency::fromScaled(120000))},
        {"C", "12.3456", Variant(Currency::fromScaled(123456))},
        {"S", "0.5", Variant(0.5f)},
        {"D", "3", Variant(3.0)},
        {"D", "x'00ff'", Variant(QByteArray("\x00\xff", 2))},
        {"T", "'été'", Variant(QString::fromUtf8("été"))},
        {"M", "''", Variant(QString(""))},
        {"X", "x'00ff'", Variant(QByteArray("\x00\xff", 2))},
        {"X", "'texte'", Variant("texte")},
        {"X", "NULL", Variant::null()},
    };
    QString ddl = QStringLiteral("CREATE TABLE Valeur (N INTEGER, B BOOLEAN, O BYTE, I SMALLINT, "
                                 "L INTEGER, C CURRENCY, S SINGLE, D DOUBLE, T VARCHAR(20), "
                                 "M LONGTEXT, X LONGBINARY);");
    for (size_t n = 0; n < cases.size(); ++n)
        ddl += QStringLiteral("INSERT INTO Valeur (N, %1) VALUES (%2, %3);")
                   .arg(QLatin1String(cases[n].field))
                   .arg(n)
                   .arg(QString::fromUtf8(cases[n].stored));
    ASSERT_EQ(QProcess::execute("sqlite3", {path, ddl}), 0);
    auto db = open();
    auto rs = db->OpenRecordset("Valeur");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.stored);
        ASSERT_FALSE(rs->EOF());
        const Variant v = rs->Fields(c.field).Value();
        EXPECT_EQ(int(v.type()), int(c.read.type()));
        EXPECT_TRUE(v == c.read);
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->EOF());
}

TEST_F(SchemaTest, DatesStoredByOtherProgramsReadAsDatesWhenTheyAreDates)
{
    struct Case {
        const char *stored; // SQL
        bool isDate;
        const char *read;
    };
    const std::vector<Case> cases = {
        {"'2024-02-29 10:30:00'", true, "29/02/2024 10:30:00"},
        {"'2024-02-29'", true, "29/02/2024"},
        {"'2024-02-29T10:30'", true, "29/02/2024 10:30:00"},
        {"' 2024-02-29 10:30:05.250 '", true, "29/02/2024 10:30:05"},
        {"'2024-02-29 10:30:00' || char(160)", true, "29/02/2024 10:30:00"}, // a no-break space
        {"'2023-02-29'", false, "2023-02-29"},
        {"'bientôt'", false, "bientôt"},
        {"45351.4375", true, "29/02/2024 10:30:00"},
    };
    QString ddl = QStringLiteral("CREATE TABLE Echeance (N INTEGER, Le DATETIME);");
    for (size_t n = 0; n < cases.size(); ++n)
        ddl += QStringLiteral("INSERT INTO Echeance VALUES (%1, %2);")
                   .arg(n)
                   .arg(QString::fromUtf8(cases[n].stored));
    ASSERT_EQ(QProcess::execute("sqlite3", {path, ddl}), 0);
    auto db = open();
    auto rs = db->OpenRecordset("Echeance");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_FALSE(rs->EOF());
        const Variant v = rs->Fields("Le").Value();
        EXPECT_EQ(v.type() == runtime::VarType::Date, c.isDate);
        EXPECT_EQ(runtime::CStr(v).toStdString(), c.read);
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->EOF());
}

TEST_F(SchemaTest, AStoredTableChangedByAnotherProgramShowsItsFieldsAfresh)
{
    auto db = create();
    createTable(*db, "Lien", {{"A", dbLong}, {"B", dbLong}, {"C", dbLong}});
    TableDef &t = db->TableDefs()("Lien");
    const QString c = QString::fromLatin1("C");
    EXPECT_EQ(t.Fields(c).OrdinalPosition(), 2);
    dao::DBEngine().Idle(dbFreeLocks);
    ASSERT_EQ(QProcess::execute("sqlite3", {path, "ALTER TABLE Lien DROP COLUMN B"}), 0);
    db->TableDefs().Refresh();
    ASSERT_EQ(t.Fields().Count(), 2);
    EXPECT_EQ(t.Fields(c).Name(), "C");
    EXPECT_EQ(t.Fields(c).OrdinalPosition(), 1);
    EXPECT_EQ(errorOf([&] { t.Fields("B"); }), 3265);
}

TEST_F(SchemaTest, TablesTheEngineWritesReadNaturallyInTheSqliteShell)
{
    {
        auto db = create();
        createTable(*db, "Piece",
                    {{"Code", dbText, 8}, {"Le", dbDate}, {"Ok", dbBoolean}, {"Px", dbCurrency}});
        auto rs = db->OpenRecordset("Piece");
        rs->AddNew();
        rs->Fields("Code").SetValue("abc");
        rs->Fields("Le").SetValue("29/02/2024 10:30:00");
        rs->Fields("Ok").SetValue(true);
        rs->Fields("Px").SetValue(12.5);
        rs->Update();
    }
    QProcess p;
    p.start("sqlite3", {path, "SELECT Code, Le, Ok, Px FROM Piece WHERE Code = 'ABC'"});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              "abc|2024-02-29 10:30:00|-1|12.5");
}

} // namespace
