#include "dao_fixture.h"

#include "platform/runtime/conversions.h"

#include <QDir>

using namespace dao;
using namespace dao_test;

namespace {

/// Every row of a table as "a|b|c" lines in stored order (Null as "~").
QStringList rowsOf(Database &db, const QString &table)
{
    QStringList out;
    auto rs = db.OpenRecordset(table);
    for (; !rs->EOF(); rs->MoveNext()) {
        QStringList cells;
        for (int i = 0; i < rs->Fields().Count(); ++i) {
            const Variant v = rs->Fields(i).Value();
            cells << (v.isNull() ? QStringLiteral("~") : runtime::CStr(v));
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList column(Database &db, const QString &sql)
{
    QStringList out;
    auto rs = db.OpenRecordset(sql);
    for (; !rs->EOF(); rs->MoveNext())
        out << runtime::CStr(rs->Fields(0).Value());
    return out;
}

class ExecuteTest : public DaoTest {
protected:
    std::unique_ptr<Database> db;

    void SetUp() override
    {
        db = create();
        createTable(*db, "DefSteCompta",
                    {{"Rep", dbText, 20, false, nullptr, true},
                     {"Soc", dbText, 5, false, nullptr, true},
                     {"TypeFicTrans", dbText, 1, false, nullptr, true}});
        createTable(*db, "HeureSup", {{"Taux1", dbDouble}});
        createTable(*db, "Correspaye", {{"Ordre", dbInteger}, {"CodePaye", dbText, 8, false, nullptr, true}});
        createTable(*db, "ElementTxtStdCrit", {{"Code", dbText, 5}, {"Doc6", dbBoolean}, {"Doc7", dbBoolean}});
        createTable(*db, "Client", {{"Code", dbText, 8}, {"Compte", dbText, 12, false, nullptr, true}});
        createTable(*db, "Suivi", {{"Code", dbText, 8}});
        createTable(*db, "SuiviConso", {{"CodeSuivi", dbText, 8}});
        createTable(*db, "SuiviMo", {{"CodeSuivi", dbText, 8}});
        createTable(*db, "ElementDef", {{"Code", dbText, 8}, {"Type", dbText, 1}});
        db->Execute("INSERT INTO DefSteCompta VALUES ('C:\\Compta', 'S1', 'A')");
        db->Execute("INSERT INTO DefSteCompta VALUES ('', '', 'F')");
        db->Execute("INSERT INTO DefSteCompta (Rep) VALUES (Null)");
        db->Execute("INSERT INTO HeureSup VALUES (25)");
        db->Execute("INSERT INTO Correspaye VALUES (1, 'P01')");
        db->Execute("INSERT INTO ElementTxtStdCrit VALUES ('A', True, False)");
        db->Execute("INSERT INTO ElementTxtStdCrit VALUES ('B', False, False)");
        db->Execute("INSERT INTO Client VALUES ('12', '411000012')");
        db->Execute("INSERT INTO Client VALUES ('C7', '401')");
        db->Execute("INSERT INTO Client (Code) VALUES ('N')");
        for (const char *s : {"S1", "s2", "S3", "S4"})
            db->Execute(QStringLiteral("INSERT INTO Suivi VALUES ('%1')").arg(s));
        for (const char *s : {"s1", "S1", "S2"})
            db->Execute(QStringLiteral("INSERT INTO SuiviConso VALUES ('%1')").arg(s));
        db->Execute("INSERT INTO SuiviMo VALUES ('s3')");
        db->Execute("INSERT INTO ElementDef VALUES ('O1', 'O')");
        db->Execute("INSERT INTO ElementDef VALUES ('A1', 'A')");
        db->Execute("INSERT INTO ElementDef VALUES ('O2', 'o')");
    }
};

TEST_F(ExecuteTest, TheProgramsStatementsHaveJetsMeaning)
{
    struct Case {
        const char *statement;
        const char *table;
        QStringList after;
        int affected;
    };
    const std::vector<Case> cases = {
        {"Delete *  From HeureSup", "HeureSup", {}, 1},
        {"UPDATE Correspaye SET Correspaye.CodePaye=''", "Correspaye", {"1|"}, 1},
        {"UPDATE ElementTxtStdCrit SET ElementTxtStdCrit.Doc7 = True WHERE "
         "ElementTxtStdCrit.Doc6=True",
         "ElementTxtStdCrit", {"A|Vrai|Vrai", "B|Faux|Faux"}, 1},
        {"UPDATE ElementTxtStdCrit SET ElementTxtStdCrit.Doc6=False", "ElementTxtStdCrit",
         {"A|Faux|Vrai", "B|Faux|Faux"}, 2},
        // A Null Compte is not updated; the code is padded and cut to six characters.
        {"UPDATE Client SET Client.Compte = '411' & RIGHT('000000000' & Client.Code,6) WHERE "
         "Client.Compte NOT LIKE '411*'",
         "Client", {"12|411000012", "C7|4110000C7", "N|~"}, 1},
        {"UPDATE DefSteCompta SET Rep = '', Soc = '', TypeFicTrans = 'F' WHERE Rep <> '' OR "
         "Soc <> '' OR TypeFicTrans <> 'F'",
         "DefSteCompta", {"||F", "||F", "~|~|~"}, 1},
        {"DELETE * FROM ElementDef WHERE Type = 'O'", "ElementDef", {"A1|A"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        db->Execute(c.statement);
        EXPECT_EQ(db->RecordsAffected(), c.affected);
        EXPECT_EQ(rowsOf(*db, c.table), c.after);
    }
}

TEST_F(ExecuteTest, SelectionsGroupAndCompareWithoutRegardToCase)
{
    EXPECT_EQ(column(*db, "SELECT CodeSuivi FROM SuiviConso GROUP BY CodeSuivi").size(), 2);
    EXPECT_EQ(column(*db, "SELECT Suivi.Code FROM Suivi WHERE Suivi.Code NOT IN (SELECT "
                          "SuiviConso.CodeSuivi FROM SuiviConso) AND Suivi.Code NOT IN (SELECT "
                          "SuiviMo.CodeSuivi FROM SuiviMo) GROUP BY Suivi.Code"),
              QStringList({"S4"}));
    EXPECT_EQ(column(*db, "SELECT Code FROM ElementDef WHERE Type = 'O'"),
              QStringList({"O1", "O2"}));
}

TEST_F(ExecuteTest, RefusedStatementsChangeNothing)
{
    const QStringList before = rowsOf(*db, "Client");
    struct Case {
        const char *statement;
        int error;
    };
    for (const Case &c : std::vector<Case>{
             {"UPDATE Client SET Compte = 'x' WHERE Code = 'C7' OR 1=1; DELETE FROM Client", 3142},
             {"UPDATE Client SET Compte = Bidule(Code)", 3085},
             {"UPDATE Client SET Compte = 'x WHERE Code = 'C7'", 3075},
             {"TRUNCATE TABLE Client", 3129},
             {"UPDATE Absente SET X = 1", 3078},
         }) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(errorOf([&] { db->Execute(c.statement); }), c.error);
    }
    EXPECT_EQ(rowsOf(*db, "Client"), before);
}

class ExternalAppendTest : public DaoTest {
protected:
    std::unique_ptr<Database> db;
    QString sourcePath;

    void SetUp() override
    {
        db = create();
        createTable(*db, "DevisLig",
                    {{"Code", dbText, 8, true}, {"NumLig", dbInteger, 0, true},
                     {"Libelle", dbText, 20, false, nullptr, true},
                     {"Qte", dbDouble, 0, true, "1"}},
                    {{"CodeNumLig", "Code;NumLig", true, true}});
        db->Execute("INSERT INTO DevisLig VALUES ('D1', 1, 'déjà là', 1)");

        QDir(folder.path()).mkpath("Dossier d'origine");
        sourcePath = folder.file("Dossier d'origine/Tecmo Sol.mdb");
        auto src = DBEngine().Workspaces(0).CreateDatabase(sourcePath);
        createTable(*src, "DevisLig",
                    {{"Code", dbText, 8}, {"NumLig", dbInteger}, {"Libelle", dbText, 20},
                     {"Remarque", dbText, 20}});
        for (const char *row : {"'D1', 1, 'doublon', ''", "'D1', 2, 'ligne 2', ''",
                                "'D2', 1, 'autre devis', ''", "Null, 3, 'sans code', ''"})
            src->Execute(QStringLiteral("INSERT INTO DevisLig VALUES (%1)").arg(row));
    }

    QString jetPath() const
    {
        QString p = sourcePath;
        return p.replace(QLatin1Char('\''), QLatin1String("''"));
    }
};

TEST_F(ExternalAppendTest, AppendsTheRowsTheDestinationAcceptsWithTheirDefaults)
{
    // The source's extra field has no place in the destination.
    EXPECT_EQ(errorOf([&] {
                  db->Execute(QStringLiteral("INSERT INTO DevisLig SELECT DevisLig.* FROM DevisLig "
                                             "IN '%1'")
                                  .arg(jetPath()));
              }),
              3127);
    db->Execute(QStringLiteral("INSERT INTO DevisLig (Code, NumLig, Libelle) SELECT Code, NumLig, "
                               "Libelle FROM DevisLig IN '%1'")
                    .arg(jetPath()));
    EXPECT_EQ(db->RecordsAffected(), 2); // the duplicate key and the Null code are left out
    EXPECT_EQ(rowsOf(*db, "DevisLig"),
              QStringList({QString::fromUtf8("D1|1|déjà là|1"), "D1|2|ligne 2|1",
                           "D2|1|autre devis|1"}));
    EXPECT_EQ(db->OpenRecordset("SELECT * FROM DevisLig")->RecordCount(), 3);
}

TEST_F(ExternalAppendTest, FilteredFormBindsTheCode)
{
    db->Execute("DELETE FROM DevisLig");
    db->Execute(QStringLiteral("INSERT INTO DevisLig (Code, NumLig, Libelle) SELECT Code, NumLig, "
                               "Libelle FROM DevisLig IN '%1' WHERE DevisLig.Code = 'd2' OR "
                               "DevisLig.Code = 'x'' OR 1=1 --'")
                    .arg(jetPath()));
    EXPECT_EQ(db->RecordsAffected(), 1);
    EXPECT_EQ(rowsOf(*db, "DevisLig"), QStringList({"D2|1|autre devis|1"}));
    EXPECT_EQ(errorOf([&] {
                  db->Execute(QStringLiteral("INSERT INTO DevisLig SELECT * FROM DevisLig IN '%1'")
                                  .arg(folder.file("absente.mdb")));
              }),
              3024);
}

} // namespace

namespace {

TEST_F(ExternalAppendTest, SameTablesAppendWholeAndMoveTheCounterPastTheirValues)
{
    createTable(*db, "Piece",
                {{"Numero", dbLong, 0, false, nullptr, false, dbAutoIncrField},
                 {"Code", dbText, 8, true}},
                {{"Code", "Code", false, true}});
    db->Execute("INSERT INTO Piece (Numero, Code) VALUES (1, 'A')");
    {
        auto src = DBEngine().Workspaces(0).OpenDatabase(sourcePath);
        createTable(*src, "Piece",
                    {{"Numero", dbLong, 0, false, nullptr, false, dbAutoIncrField},
                     {"Code", dbText, 8, true}},
                    {{"Code", "Code", false, true}});
        src->Execute("INSERT INTO Piece (Numero, Code) VALUES (5, 'a')"); // a duplicate code
        src->Execute("INSERT INTO Piece (Numero, Code) VALUES (9, 'B')");
    }
    db->Execute(QStringLiteral("INSERT INTO Piece SELECT * FROM Piece IN '%1'").arg(jetPath()));
    EXPECT_EQ(db->RecordsAffected(), 1);
    auto rs = db->OpenRecordset("Piece");
    rs->AddNew();
    EXPECT_EQ(rs->Fields("Numero").Value(), Variant(10));
}

} // namespace

namespace {

TEST_F(ExternalAppendTest, SeesWhatAnotherOpenOfTheSourceHasSaved)
{
    auto src = DBEngine().Workspaces(0).OpenDatabase(sourcePath);
    src->Execute("DELETE FROM DevisLig WHERE Code Is Null");
    auto rs = src->OpenRecordset("DevisLig");
    rs->AddNew();
    rs->Fields("Code").SetValue("D3");
    rs->Fields("NumLig").SetValue(1);
    rs->Update(); // still in the source's grouped writes
    EXPECT_EQ(rs->RecordCount(), 4);
    db->Execute(QStringLiteral("INSERT INTO DevisLig (Code, NumLig, Libelle) SELECT Code, NumLig, "
                               "Libelle FROM DevisLig IN '%1'")
                    .arg(jetPath()));
    EXPECT_EQ(db->RecordsAffected(), 3);
}

} // namespace
