// Faults found in a review of the engine, each shown by a small test, and a few paths the other
// tests did not cover.

#include "dao_fixture.h"

#include "platform/runtime/conversions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace dao;
using namespace dao_test;

namespace {

/// A value as text ("~" for Null).
std::string text(const Variant &v)
{
    return v.isNull() ? std::string("~") : runtime::CStr(v).toStdString();
}

/// One field of every record from the current one to the end, joined by ",".
std::string walkOn(Recordset &rs, const char *field)
{
    std::string seen;
    for (; !rs.EOF(); rs.MoveNext())
        seen += (seen.empty() ? "" : ",") + text(rs.Fields(field).Value());
    return seen;
}

/// One field of every record from the last one back to the first, joined by ",".
std::string walkBack(Recordset &rs, const char *field)
{
    std::string seen;
    rs.MoveLast();
    for (; !rs.BOF(); rs.MovePrevious())
        seen += (seen.empty() ? "" : ",") + text(rs.Fields(field).Value());
    return seen;
}

/// What the sqlite3 shell, another process, reads from the file.
std::string shell(const QString &path, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {path, sql});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString();
}

class ReviewTest : public DaoTest {
protected:
    std::unique_ptr<Database> db;

    void SetUp() override { db = create(); }

    /// Client (Code unique, Nom) with the given codes, in that order.
    void clients(const QStringList &codes)
    {
        createTable(*db, "Client", {{"Code", dbText, 8, true}, {"Nom", dbText, 20}},
                    {{"Code", "Code", false, true}});
        auto rs = db->OpenRecordset("Client");
        for (const QString &c : codes) {
            rs->AddNew();
            rs->Fields("Code").SetValue(c);
            rs->Fields("Nom").SetValue(c.toLower());
            rs->Update();
        }
    }

    /// Reglement (Numero counter with the primary key, Nom).
    void counterTable()
    {
        createTable(*db, "Reglement",
                    {{"Numero", dbLong, 0, false, nullptr, false, dbAutoIncrField},
                     {"Nom", dbText, 20, false, nullptr, true}},
                    {{"Reglement", "Numero", true, true}});
    }

    void addReglement(Database &d, const QString &nom)
    {
        auto rs = d.OpenRecordset("Reglement");
        rs->AddNew();
        rs->Fields("Nom").SetValue(nom);
        rs->Update();
    }
};

// ---------------------------------------------------------------------------------------------
// Navigation

TEST_F(ReviewTest, IndexOrderWithNullKeysIsTheSameBothWays)
{
    createTable(*db, "Art", {{"Code", dbText, 8}, {"Fam", dbText, 8}, {"Num", dbInteger}},
                {{"Fam", "Fam"}, {"FamNum", "Fam;Num"}, {"NumDesc", "-Num"}});
    auto rs = db->OpenRecordset("Art");
    const std::vector<std::tuple<const char *, Variant, Variant>> rows = {
        {"a", Variant::null(), 1}, {"b", "X", 1}, {"c", Variant::null(), 2},
        {"d", "X", Variant::null()}, {"e", "Y", 2}};
    for (const auto &[code, fam, num] : rows) {
        rs->AddNew();
        rs->Fields("Code").SetValue(code);
        rs->Fields("Fam").SetValue(fam);
        rs->Fields("Num").SetValue(num);
        rs->Update();
    }
    struct Case {
        const char *index;
        std::string order, back; // Null sorts first, and last in a descending field
    };
    const std::vector<Case> cases = {
        {"Fam", "a,c,b,d,e", "e,d,b,c,a"},
        {"FamNum", "a,c,d,b,e", "e,b,d,c,a"},
        {"NumDesc", "c,e,a,b,d", "d,b,a,e,c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        rs->SetIndex(c.index);
        rs->MoveFirst();
        EXPECT_EQ(walkOn(*rs, "Code"), c.order);
        EXPECT_EQ(walkBack(*rs, "Code"), c.back);
    }
}

TEST_F(ReviewTest, BookmarkOfADeletedRecordStaysDeletedAfterAnAddNew)
{
    clients({"A", "B", "C"});
    auto rs = db->OpenRecordset("Client");
    rs->MoveLast();
    const QByteArray mark = rs->Bookmark();
    rs->Delete();
    rs->AddNew();
    rs->Fields("Code").SetValue("Z");
    rs->Update();
    EXPECT_EQ(errorOf([&] { rs->SetBookmark(mark); }), 3167);
}

TEST_F(ReviewTest, DynasetNeverShowsARecordItDidNotSelect)
{
    clients({"A", "B", "C"});
    auto dyn = db->OpenRecordset("SELECT * FROM Client", dbOpenDynaset);
    auto other = db->OpenRecordset("Client");
    other->MoveLast(); // C
    other->Delete();
    other->AddNew();
    other->Fields("Code").SetValue("Z");
    other->Update();
    dyn->MoveFirst();
    EXPECT_EQ(walkOn(*dyn, "Code"), "A,B");
}

// ---------------------------------------------------------------------------------------------
// Updates

TEST_F(ReviewTest, UpdateOfARecordDeletedMeanwhileRaisesRecordDeleted)
{
    clients({"A", "B"});
    auto rs = db->OpenRecordset("Client");
    auto other = db->OpenRecordset("Client");
    rs->Edit();
    rs->Fields("Nom").SetValue("changed");
    other->Delete(); // the same record, A
    EXPECT_EQ(errorOf([&] { rs->Update(); }), 3167);
    EXPECT_EQ(rs->RecordCount(), 1);
}

TEST_F(ReviewTest, InterleavedAddNewsGetDistinctCounters)
{
    counterTable();
    auto a = db->OpenRecordset("Reglement");
    auto b = db->OpenRecordset("Reglement");
    a->AddNew();
    b->AddNew();
    EXPECT_NE(text(a->Fields("Numero").Value()), text(b->Fields("Numero").Value()));
    a->Fields("Nom").SetValue("a");
    b->Fields("Nom").SetValue("b");
    a->Update();
    EXPECT_EQ(errorOf([&] { b->Update(); }), 0);
    EXPECT_EQ(a->RecordCount(), 2);
}

TEST_F(ReviewTest, ExecuteInsertGivesTheCounterItsNextValue)
{
    counterTable();
    addReglement(*db, "first");
    db->Execute("INSERT INTO Reglement (Nom) VALUES ('second')");
    auto rs = db->OpenRecordset("SELECT Numero FROM Reglement WHERE Nom = 'second'");
    ASSERT_FALSE(rs->EOF());
    EXPECT_EQ(text(rs->Fields("Numero").Value()), "2");
}

TEST_F(ReviewTest, CounterGoesPastAValueAppendedByExecute)
{
    counterTable();
    addReglement(*db, "first"); // 1
    db->Execute("INSERT INTO Reglement (Numero, Nom) VALUES (2, 'second')");
    auto rs = db->OpenRecordset("Reglement");
    rs->AddNew();
    EXPECT_EQ(text(rs->Fields("Numero").Value()), "3");
    rs->Fields("Nom").SetValue("third");
    EXPECT_EQ(errorOf([&] { rs->Update(); }), 0);
}

TEST_F(ReviewTest, CounterFollowsRecordsAnotherProcessAdded)
{
    counterTable();
    db->Close();
    int go[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c = 0;
        if (read(go[0], &c, 1) != 1)
            _exit(2);
        int code = 0;
        try {
            auto mine = DBEngine().Workspaces(0).OpenDatabase(path);
            addReglement(*mine, "child");
            mine->Close();
        } catch (...) {
            code = 3;
        }
        if (write(done[1], "x", 1) != 1)
            code = 4;
        _exit(code);
    }
    db = open();
    addReglement(*db, "parent"); // 1
    DBEngine().Idle(dbFreeLocks);
    ASSERT_EQ(write(go[1], "x", 1), 1);
    char c = 0;
    ASSERT_EQ(read(done[0], &c, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    auto rs = db->OpenRecordset("Reglement");
    rs->AddNew();
    EXPECT_EQ(text(rs->Fields("Numero").Value()), "3");
    rs->Fields("Nom").SetValue("parent again");
    EXPECT_EQ(errorOf([&] { rs->Update(); }), 0);
}

TEST_F(ReviewTest, PrimaryKeyRefusesNull)
{
    createTable(*db, "Tiers", {{"Code", dbText, 8}, {"Nom", dbText, 20}},
                {{"PrimaryKey", "Code", true, true}});
    auto rs = db->OpenRecordset("Tiers");
    rs->AddNew();
    rs->Fields("Nom").SetValue("no code");
    EXPECT_EQ(errorOf([&] { rs->Update(); }), 3058);
    errorOf([&] { rs->CancelUpdate(); });
    EXPECT_EQ(rs->RecordCount(), 0);
}

TEST_F(ReviewTest, ClearingRequiredOnAStoredFieldLetsItHoldNull)
{
    createTable(*db, "Tiers", {{"Code", dbText, 8, true}, {"Nom", dbText, 20, true}});
    db->TableDefs()("Tiers").Fields("Nom").SetRequired(false);
    EXPECT_FALSE(db->TableDefs()("Tiers").Fields("Nom").Required());
    auto rs = db->OpenRecordset("Tiers");
    rs->AddNew();
    rs->Fields("Code").SetValue("A");
    EXPECT_EQ(errorOf([&] { rs->Update(); }), 0);
    EXPECT_EQ(rs->RecordCount(), 1);
}

TEST_F(ReviewTest, ExecuteNeverStoresTextLongerThanTheField)
{
    clients({"A"});
    errorOf([&] { db->Execute("UPDATE Client SET Nom = 'far longer than twenty characters'"); });
    errorOf([&] { db->Execute("INSERT INTO Client (Code) VALUES ('TOOLONGCODE')"); });
    auto rs = db->OpenRecordset("Client");
    for (; !rs->EOF(); rs->MoveNext()) {
        EXPECT_LE(text(rs->Fields("Code").Value()).size(), 8);
        EXPECT_LE(text(rs->Fields("Nom").Value()).size(), 20);
    }
}

TEST_F(ReviewTest, ConcurrentEditsNeverLoseAnUpdateSilently)
{
    createTable(*db, "Tiers", {{"Code", dbText, 8}, {"Nom", dbText, 20}, {"Ville", dbText, 20}});
    {
        auto rs = db->OpenRecordset("Tiers");
        rs->AddNew();
        rs->Fields("Code").SetValue("A");
        rs->Update();
    }
    auto first = db->OpenRecordset("Tiers");
    auto second = db->OpenRecordset("Tiers");
    first->Edit();
    second->Edit();
    second->Fields("Ville").SetValue("Lyon");
    second->Update();
    first->Fields("Nom").SetValue("Dupont");
    const int error = errorOf([&] { first->Update(); });
    if (error == 0) {
        auto check = db->OpenRecordset("Tiers");
        EXPECT_EQ(text(check->Fields("Ville").Value()), "Lyon");
    }
}

// ---------------------------------------------------------------------------------------------
// Names

TEST_F(ReviewTest, TablesWhoseNamesLookLikeSqlOpenAsTables)
{
    for (const char *name : {"SelectionTiers", "Ligne Cde"}) {
        SCOPED_TRACE(name);
        createTable(*db, name, {{"Code", dbText, 8}});
        std::unique_ptr<Recordset> rs;
        EXPECT_EQ(errorOf([&] { rs = db->OpenRecordset(name); }), 0);
        if (rs) {
            EXPECT_EQ(rs->Type(), dbOpenTable);
        }
    }
}

TEST_F(ReviewTest, SqlMatchesAccentedNamesWithoutRegardToCase)
{
    createTable(*db, QString::fromUtf8("Société"), {{"Libellé", dbText, 20}});
    struct Case {
        const char *sql;
        bool select;
    };
    const std::vector<Case> cases = {
        {"INSERT INTO SOCIÉTÉ (LIBELLÉ) VALUES ('x')", false},
        {"SELECT LIBELLÉ FROM SOCIÉTÉ", true},
        {"UPDATE société SET libellé = 'y'", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(errorOf([&] {
                      if (c.select)
                          db->OpenRecordset(sql);
                      else
                          db->Execute(sql);
                  }),
                  0);
    }
}

// ---------------------------------------------------------------------------------------------
// Transactions and sharing

TEST_F(ReviewTest, RollbackUndoesWritesToADatabaseOpenedInsideTheTransaction)
{
    clients({});
    db->Close();
    Workspace &ws = DBEngine().Workspaces(0);
    ws.BeginTrans();
    db = open();
    {
        auto rs = db->OpenRecordset("Client");
        rs->AddNew();
        rs->Fields("Code").SetValue("A");
        rs->Update();
    }
    ws.Rollback();
    EXPECT_EQ(db->OpenRecordset("Client")->RecordCount(), 0);
}

TEST_F(ReviewTest, GroupedWritesAreCommittedOnceTheIntervalHasPassed)
{
    clients({});
    DBEngine().Idle();
    const int interval = DBEngine().CommitInterval();
    DBEngine().SetCommitInterval(20);
    {
        auto rs = db->OpenRecordset("Client");
        rs->AddNew();
        rs->Fields("Code").SetValue("A");
        rs->Update();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(db->OpenRecordset("Client")->RecordCount(), 1); // a read after the interval
    EXPECT_EQ(shell(path, "SELECT count(*) FROM Client"), "1");
    DBEngine().SetCommitInterval(interval);
}

TEST_F(ReviewTest, SchemaChangesWhileARecordsetWalksAnotherTable)
{
    clients({"A", "B", "C"});
    createTable(*db, "Vieux", {{"X", dbLong}});
    createTable(*db, "Autre", {{"X", dbLong}});
    auto rs = db->OpenRecordset("Client");
    rs->MoveNext(); // B: the walk is open
    EXPECT_EQ(errorOf([&] { db->TableDefs().Delete("Vieux"); }), 0);
    EXPECT_EQ(errorOf([&] {
                  TableDef &t = db->TableDefs()("Autre");
                  t.Fields().Append(t.CreateField("Y", dbText, 5));
              }),
              0);
    EXPECT_EQ(walkOn(*rs, "Code"), "B,C");
}

TEST_F(ReviewTest, NewDatabaseTakesPropertiesAndTablesOfOtherTools)
{
    EXPECT_EQ(errorOf([&] { EXPECT_EQ(db->Properties().Count(), 0); }), 0);
    EXPECT_EQ(errorOf([&] { db->Properties().Append(db->CreateProperty("Version", dbLong, 3)); }),
              0);
    db->Close();
    ASSERT_EQ(QProcess::execute("sqlite3", {path, "CREATE TABLE T (Nom VARCHAR(20))"}), 0);
    db = open();
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("T"); }), 0);
}

TEST_F(ReviewTest, AppendOfWholeRowsMatchesFieldsByName)
{
    createTable(*db, "Source", {{"Code", dbText, 8}, {"Nom", dbText, 20}});
    createTable(*db, "Cible", {{"Nom", dbText, 20}, {"Code", dbText, 8}});
    db->Execute("INSERT INTO Source VALUES ('C1', 'Dupont')");
    for (const char *sql : {"INSERT INTO Cible SELECT * FROM Source",
                            "INSERT INTO Cible SELECT Source.* FROM Source"}) {
        SCOPED_TRACE(sql);
        db->Execute("DELETE * FROM Cible");
        db->Execute(sql);
        auto rs = db->OpenRecordset("Cible");
        ASSERT_FALSE(rs->EOF());
        EXPECT_EQ(text(rs->Fields("Code").Value()), "C1");
    }
}

TEST_F(ReviewTest, FieldAppendedWhileTheTableIsOpenGetsItsDefaultOrIsRefused)
{
    clients({"A"});
    auto rs = db->OpenRecordset("Client");
    TableDef &t = db->TableDefs()("Client");
    auto f = t.CreateField(QStringLiteral("Remise"), dbDouble);
    f->SetDefaultValue(5);
    if (errorOf([&] { t.Fields().Append(std::move(f)); }) != 0)
        return; // refused: what Jet does
    rs->AddNew();
    rs->Fields("Code").SetValue("B");
    rs->Update();
    auto check = db->OpenRecordset("SELECT Remise FROM Client WHERE Code = 'B'");
    EXPECT_EQ(text(check->Fields("Remise").Value()), "5");
}

TEST_F(ReviewTest, ReadOnlyOpenAfterACrashAppliesTheLogSoThatTheFileAloneHoldsEveryRecord)
{
    clients({});
    db->Close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto d = DBEngine().Workspaces(0).OpenDatabase(path);
        auto rs = d->OpenRecordset("Client");
        for (const char *code : {"A", "B", "C"}) {
            rs->AddNew();
            rs->Fields("Code").SetValue(code);
            rs->Update();
        }
        DBEngine().Idle(dbFreeLocks);
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(QFile::exists(path + "-wal"));
    {
        auto d = open(true);
        EXPECT_EQ(d->OpenRecordset("Client")->RecordCount(), 3);
    }
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    EXPECT_EQ(int(bytes(path).at(18)), 1); // rollback journal again
    // The file copied alone, as a company folder is copied, holds every committed record.
    const QString copy = folder.file("Copie.mdb");
    ASSERT_TRUE(QFile::copy(path, copy));
    auto d = DBEngine().Workspaces(0).OpenDatabase(copy, Variant(), Variant(true));
    EXPECT_EQ(d->OpenRecordset("Client")->RecordCount(), 3);
}

// ---------------------------------------------------------------------------------------------
// Crashes (each run in a child process so that the others still run)

TEST_F(ReviewTest, ComputedColumnOfARecordAddedThroughADynasetReads)
{
    createTable(*db, "Mvt", {{"Code", dbText, 8}, {"Qte", dbDouble}});
    db->Execute("INSERT INTO Mvt VALUES ('A', 1)");
    EXPECT_EXIT(
        {
            auto rs = db->OpenRecordset("SELECT Code, Qte, Qte * 2 AS Dbl FROM Mvt");
            rs->AddNew();
            rs->Fields("Code").SetValue("B");
            rs->Fields("Qte").SetValue(3);
            rs->Update();
            rs->MoveLast();
            const Variant v = rs->Fields("Dbl").Value();
            std::_Exit(v.isNull() || runtime::CDbl(v) == 6.0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ReviewTest, IndexObjectsOutliveASchemaReload)
{
    clients({"A"});
    EXPECT_EXIT(
        {
            Index &code = db->TableDefs()("Client").Indexes()("Code");
            createTable(*db, "Autre", {{"X", dbLong}});
            db->TableDefs().Count();
            std::_Exit(code.Name() == "Code" && code.Unique() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ReviewTest, ExpressionIndexOfAnotherToolIsHandled)
{
    clients({});
    db->Close();
    ASSERT_EQ(QProcess::execute("sqlite3", {path, "CREATE TABLE T (Nom VARCHAR(20)); "
                                                  "CREATE INDEX TNom ON T (lower(Nom)); "
                                                  "INSERT INTO T VALUES ('Abc');"}),
              0);
    EXPECT_EXIT(
        {
            auto d = open();
            auto rs = d->OpenRecordset("T");
            int error = 0;
            try {
                rs->SetIndex("TNom");
                rs->Seek("=", {"abc"});
            } catch (const runtime::Error &e) {
                error = e.number();
            }
            std::_Exit(error != 0 || !rs->NoMatch() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------------------------
// Paths that pass, not covered elsewhere

TEST_F(ReviewTest, OpenWalkFollowsWritesFromEveryOtherPath)
{
    struct Case {
        const char *name;
        std::function<void()> write;
        std::string rest; // from the current record (B) on
    };
    const std::vector<Case> cases = {
        {"another recordset deletes the next record",
         [this] {
             auto rs = db->OpenRecordset("Client");
             rs->SetIndex("Code");
             rs->Seek("=", {"C"});
             rs->Delete();
         },
         "B,D,E"},
        {"another database on the file adds a record",
         [this] {
             auto other = open();
             auto rs = other->OpenRecordset("Client");
             rs->AddNew();
             rs->Fields("Code").SetValue("F");
             rs->Update();
         },
         "B,C,D,E,F"},
        {"Execute deletes records ahead",
         [this] { db->Execute("DELETE * FROM Client WHERE Code IN ('C','D')"); },
         "B,E"},
        {"a dynaset deletes the next record",
         [this] {
             auto rs = db->OpenRecordset("SELECT * FROM Client WHERE Code = 'c'");
             rs->Delete();
         },
         "B,D,E"},
        {"a commit point", [] { DBEngine().Idle(dbFreeLocks); },
         "B,C,D,E"},
        {"a rolled back transaction",
         [this] {
             DBEngine().Workspaces(0).BeginTrans();
             db->Execute("DELETE * FROM Client WHERE Code = 'C'");
             DBEngine().Workspaces(0).Rollback();
         },
         "B,C,D,E"},
    };
    clients({"A", "B", "C", "D", "E"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db->Execute("DELETE * FROM Client");
        for (const char *code : {"A", "B", "C", "D", "E"})
            db->Execute(QStringLiteral("INSERT INTO Client (Code) VALUES ('%1')").arg(code));
        auto rs = db->OpenRecordset("Client");
        rs->MoveNext(); // B, with the walk open
        c.write();
        EXPECT_EQ(walkOn(*rs, "Code"), c.rest);
    }
}

TEST_F(ReviewTest, MovesAfterDeleteAddNewAndFailedSeek)
{
    clients({"A", "B", "C", "D"});
    auto rs = db->OpenRecordset("Client");
    rs->SetIndex("Code");
    rs->Seek("=", {"C"});
    rs->Delete();
    rs->MovePrevious();
    EXPECT_EQ(text(rs->Fields("Code").Value()), "B");
    rs->AddNew();
    rs->Fields("Code").SetValue("BB");
    rs->Update();
    EXPECT_EQ(text(rs->Fields("Code").Value()), "B"); // still the record before AddNew
    rs->MoveNext();
    EXPECT_EQ(text(rs->Fields("Code").Value()), "BB");
    rs->Seek("=", {"Q"});
    EXPECT_TRUE(rs->NoMatch());
    rs->Seek(">=", {"C"});
    EXPECT_FALSE(rs->NoMatch());
    EXPECT_EQ(walkOn(*rs, "Code"), "D");
    auto dyn = db->OpenRecordset("SELECT Code FROM Client ORDER BY Code");
    dyn->MoveNext(); // B
    dyn->Delete();
    dyn->MoveNext();
    EXPECT_EQ(text(dyn->Fields("Code").Value()), "BB");
    dyn->MovePrevious();
    EXPECT_EQ(text(dyn->Fields("Code").Value()), "A");
    EXPECT_EQ(dyn->RecordCount(), 3);
}

TEST_F(ReviewTest, DynasetRereadsOthersEditsAndSkipsTheirDeletes)
{
    clients({"A", "B", "C"});
    auto dyn = db->OpenRecordset("SELECT Code, Nom FROM Client");
    db->Execute("UPDATE Client SET Nom = 'new' WHERE Code = 'A'");
    db->Execute("DELETE * FROM Client WHERE Code = 'B'");
    dyn->MoveFirst();
    EXPECT_EQ(text(dyn->Fields("Nom").Value()), "new");
    EXPECT_EQ(walkOn(*dyn, "Code"), "A,C");
}

TEST_F(ReviewTest, TimerCommitsGroupedWritesWhileTheEventLoopRuns)
{
    clients({});
    DBEngine().Idle();
    int argc = 1;
    char name[] = "dao_tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const int interval = DBEngine().CommitInterval();
    DBEngine().SetCommitInterval(20);
    {
        auto rs = db->OpenRecordset("Client");
        rs->AddNew();
        rs->Fields("Code").SetValue("A");
        rs->Update();
    }
    EXPECT_EQ(shell(path, "SELECT count(*) FROM Client"), "0"); // grouped, not yet committed
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(shell(path, "SELECT count(*) FROM Client"), "1");
    DBEngine().SetCommitInterval(interval);
}

TEST_F(ReviewTest, NestedTransactionsRollBackOnlyTheInnerOne)
{
    clients({});
    Workspace &ws = DBEngine().Workspaces(0);
    auto add = [&](const char *code) {
        auto rs = db->OpenRecordset("Client");
        rs->AddNew();
        rs->Fields("Code").SetValue(code);
        rs->Update();
    };
    ws.BeginTrans();
    add("A");
    ws.BeginTrans();
    add("B");
    EXPECT_EQ(ws.TransactionLevel(), 2);
    ws.Rollback();
    add("C");
    ws.CommitTrans();
    db->Close();
    db = open();
    auto rs = db->OpenRecordset("Client");
    EXPECT_EQ(walkOn(*rs, "Code"), "A,C");
}

TEST_F(ReviewTest, CustomPropertiesKeepTheirTypesAndValues)
{
    createTable(*db, "Lien", {{"Piece", dbText, 8}});
    struct Case {
        const char *name;
        int type;
        Variant value;
    };
    const std::vector<Case> cases = {
        {"Texte", dbText, Variant(QStringLiteral("  a'b\"c  "))},
        {"Vide", dbText, Variant(QString())},
        {"Vrai", dbBoolean, Variant(true)},
        {"Faux", dbBoolean, Variant(false)},
        {"Octet", dbByte, Variant(quint8(255))},
        {"Entier", dbInteger, Variant(qint16(-32768))},
        {"Long", dbLong, Variant(qint32(2147483647))},
        {"Monnaie", dbCurrency, Variant(runtime::Currency::fromScaled(-12345))},
        {"Double", dbDouble, Variant(0.1)},
        {"Date", dbDate, Variant(runtime::DateSerial(1899, 12, 29))},
    };
    {
        Field &f = db->TableDefs()("Lien").Fields("Piece");
        for (const Case &c : cases)
            f.Properties().Append(f.CreateProperty(c.name, c.type, c.value));
    }
    db->Close();
    db = open(true);
    auto rs = db->OpenRecordset("Lien");
    Field &f = rs->Fields("Piece");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.Properties()(c.name).Type(), c.type);
        EXPECT_EQ(f.Properties()(c.name).Value(), c.value);
    }
}

TEST_F(ReviewTest, RecordsetFieldsShowTheirStoredFieldsProperties)
{
    createTable(*db, "Lien", {{"Piece", dbText, 8}, {"Ligne", dbLong, 0}});
    db->TableDefs()("Lien").Fields("Ligne").Properties().Append(
        db->TableDefs()("Lien").Fields("Ligne").CreateProperty("NomClair", dbText, "N°"));
    db->Close();
    db = open(true);
    auto table = db->OpenRecordset("Lien");
    auto dynaset = db->OpenRecordset("SELECT Piece, Ligne AS L, 1 AS Un FROM Lien", dbOpenDynaset);
    auto snapshot = db->OpenRecordset("SELECT Ligne FROM Lien", dbOpenSnapshot);
    EXPECT_EQ(table->Fields("Ligne").Properties()("NomClair").Value(), Variant(QStringLiteral("N°")));
    EXPECT_EQ(dynaset->Fields("L").Properties()("NomClair").Value(), Variant(QStringLiteral("N°")));
    EXPECT_EQ(errorOf([&] { dynaset->Fields("Piece").Properties()("NomClair"); }), 3270);
    EXPECT_EQ(errorOf([&] { dynaset->Fields("Un").Properties()("NomClair"); }), 3270);
    EXPECT_EQ(errorOf([&] { snapshot->Fields("Ligne").Properties()("NomClair"); }), 3270);
}

} // namespace
