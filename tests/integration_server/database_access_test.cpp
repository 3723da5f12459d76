#include "server_fixture.h"

#include "integration_server/database_access.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSet>
#include <QThread>

#include <functional>
#include <vector>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace integration_server;
using namespace server_test;
using runtime::Variant;

namespace
{

/// A company database with one table keyed by a unique code.
class DatabaseAccessTest : public ServerTest
{
protected:
    QString path;

    void SetUp() override
    {
        ServerTest::SetUp();
        path = dataFolder() + "Fortem.mdb";
        auto db = dao::DBEngine().Workspaces(0).CreateDatabase(path);
        auto t = db->CreateTableDef("Facture");
        t->Fields().Append(t->CreateField("Code", dao::dbText, 12));
        t->Fields().Append(t->CreateField("Montant", dao::dbDouble));
        auto index = t->CreateIndex("Code");
        index->SetFields("Code");
        index->SetUnique(true);
        t->Indexes().Append(std::move(index));
        db->TableDefs().Append(std::move(t));
        db->Close();
        etat.PauseVerrou = 2;
        dao::DBEngine().SetLockWait(20);
    }
    void TearDown() override
    {
        dao::DBEngine().SetLockWait(2000);
        ServerTest::TearDown();
    }

    std::unique_ptr<dao::Database> open() { return OuvreBaseSociete({Variant(path)}); }

    static void addNew(dao::Recordset &rs, const QString &code)
    {
        rs.AddNew();
        rs.Fields("Code").SetValue(code);
        rs.Fields("Montant").SetValue(12.5);
    }

    static QStringList codes(dao::Database &db)
    {
        QStringList list;
        auto rs = db.OpenRecordset("SELECT Code FROM Facture ORDER BY Code");
        for (; !rs->EOF(); rs->MoveNext())
            list << runtime::CStr(rs->Fields("Code").Value());
        return list;
    }
};

/// Another writer holding the file's write lock, as another station would.
class OtherWriter
{
public:
    explicit OtherWriter(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OtherWriter()
    {
        release();
        sqlite3_close(db_);
    }
    bool locked() const { return locked_; }
    void release()
    {
        if (locked_)
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        locked_ = false;
    }

private:
    sqlite3 *db_ = nullptr;
    bool locked_ = false;
};

TEST_F(DatabaseAccessTest, SaveWithoutConflictReturnsZeroAndShowsNothing)
{
    auto db = open();
    auto rs = OuvreTableSociete(etat, *db, {Variant("Facture")});
    ASSERT_TRUE(rs);
    addNew(*rs, "F0001");
    EXPECT_EQ(MiseAJourAvecReprise(etat, *rs), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(clock.sleeps, 0);
    EXPECT_EQ(codes(*db), QStringList({"F0001"}));
}

TEST_F(DatabaseAccessTest, LockReleasedAfterThreeTriesSaves)
{
    auto db = open();
    auto rs = OuvreTableSociete(etat, *db, {Variant("Facture")});
    OtherWriter other(path);
    ASSERT_TRUE(other.locked());
    etat.PauseVerrou = 0.1f; // one sleep per pause
    clock.onSleep = [&](int sleeps) {
        if (sleeps == 2)
            other.release(); // the third try finds the file free
    };
    addNew(*rs, "F0002");
    EXPECT_EQ(MiseAJourAvecReprise(etat, *rs), 0);
    EXPECT_EQ(clock.sleeps, 2);
    EXPECT_TRUE(shown.empty());
    db->Close();
    EXPECT_EQ(codes(*open()), QStringList({"F0002"}));
}

TEST_F(DatabaseAccessTest, ATransactionWaitsForTheLockAndGivesUpAfterTheBound)
{
    auto db = open();
    auto rs = OuvreTableSociete(etat, *db, {Variant("Facture")});
    OtherWriter other(path);
    ASSERT_TRUE(other.locked());
    etat.PauseVerrou = 0.1f;
    clock.onSleep = [&](int sleeps) {
        if (sleeps == 2)
            other.release();
    };
    DebutTransaction(etat);
    EXPECT_EQ(clock.sleeps, 2);
    addNew(*rs, "F0003");
    EXPECT_EQ(MiseAJourAvecReprise(etat, *rs), 0);
    dao::DBEngine().Workspaces(0).CommitTrans();
    EXPECT_EQ(codes(*db), QStringList({"F0003"}));

    OtherWriter again(path);
    ASSERT_TRUE(again.locked());
    clock.onSleep = nullptr;
    etat.PauseVerrou = 2; // fewer tries to the bound
    try {
        DebutTransaction(etat);
        FAIL() << "no transaction may begin under a lock held for ever";
    } catch (const runtime::Error &e) {
        EXPECT_EQ(e.number(), ErreurVerrouPersistant);
    }
    EXPECT_THROW(dao::DBEngine().Workspaces(0).CommitTrans(), runtime::Error) << "none is open";
}

TEST_F(DatabaseAccessTest, LockNeverReleasedGivesUpAfterTheBound)
{
    auto db = open();
    auto rs = OuvreTableSociete(etat, *db, {Variant("Facture")});
    OtherWriter other(path);
    ASSERT_TRUE(other.locked());
    addNew(*rs, "F0003");
    const double start = clock.now;
    int error = 0;
    QString description;
    try {
        MiseAJourAvecReprise(etat, *rs);
    } catch (const runtime::Error &e) {
        error = e.number();
        description = e.description();
    }
    EXPECT_EQ(error, ErreurVerrouPersistant);
    EXPECT_TRUE(description.startsWith("Les données sont verrouillées par une autre tâche"));
    EXPECT_GE(clock.now - start, DureeMaxReprise);
    EXPECT_LT(clock.now - start, DureeMaxReprise + 2 * etat.PauseVerrou);
    EXPECT_TRUE(shown.empty());
    // The record is still pending: once the lock is gone the caller can save it.
    other.release();
    EXPECT_EQ(rs->EditMode(), dao::dbEditAdd);
    EXPECT_EQ(MiseAJourAvecReprise(etat, *rs), 0);
}

TEST_F(DatabaseAccessTest, DeleteAlsoGivesUpAfterTheBound)
{
    auto db = open();
    auto rs = OuvreTableSociete(etat, *db, {Variant("Facture")});
    addNew(*rs, "F0004");
    ASSERT_EQ(MiseAJourAvecReprise(etat, *rs), 0);
    rs->MoveFirst();
    OtherWriter other(path);
    ASSERT_TRUE(other.locked());
    int error = 0;
    try {
        SupprimeEnregistrement(etat, *rs);
    } catch (const runtime::Error &e) {
        error = e.number();
    }
    EXPECT_EQ(error, ErreurVerrouPersistant);
}

TEST_F(DatabaseAccessTest, DuplicateKeyAndDeletedRecordAreNotSaved)
{
    auto db = open();
    auto rs = OuvreTableSociete(etat, *db, {Variant("Facture")});
    addNew(*rs, "F0005");
    ASSERT_EQ(MiseAJourAvecReprise(etat, *rs), 0);

    addNew(*rs, "f0005");
    EXPECT_EQ(MiseAJourAvecReprise(etat, *rs), 1);
    rs->CancelUpdate();

    rs->SetIndex("Code");
    ASSERT_TRUE(ChercheServeur(etat, rs.get(), "=", {Variant("F0005")}));
    rs->Edit();
    rs->Fields("Montant").SetValue(99.0);
    {
        auto other = OuvreTableSociete(etat, *db, {Variant("Facture")});
        other->MoveFirst();
        ASSERT_EQ(SupprimeEnregistrement(etat, *other), 0);
    }
    EXPECT_EQ(MiseAJourAvecReprise(etat, *rs), 1);

    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "!# Les données ont été mises à jour par une autre tâche.");
    EXPECT_EQ(shown[1].text,
              "!#Les données à mettre à jour@ ont été effacées par une autre tâche.");
    EXPECT_EQ(shown[1].title, "Kbrfort");
    EXPECT_EQ(clock.sleeps, 0);
}

TEST_F(DatabaseAccessTest, OtherErrorsAreShownByNumberOrReported)
{
    auto db = open();
    auto rs = OuvreTableSociete(etat, *db, {Variant("Facture")});
    EXPECT_EQ(MiseAJourAvecReprise(etat, *rs), 1); // nothing to save
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "3020");

    // A delete without a current record fails quietly, the error left current.
    runtime::Err().Clear();
    EXPECT_EQ(SupprimeEnregistrement(etat, *rs), 1);
    EXPECT_EQ(runtime::Err().Number, 3021);
    runtime::Err().Clear();
    EXPECT_EQ(SupprimeEnregistrement(etat, *rs, true), 1);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(DatabaseAccessTest, RecordDeletedByAnotherTaskCountsAsDeleted)
{
    auto db = open();
    auto rs = OuvreTableSociete(etat, *db, {Variant("Facture")});
    addNew(*rs, "F0006");
    ASSERT_EQ(MiseAJourAvecReprise(etat, *rs), 0);
    rs->MoveFirst();
    auto other = OuvreTableSociete(etat, *db, {Variant("Facture")});
    other->MoveFirst();
    ASSERT_EQ(SupprimeEnregistrement(etat, *other), 0);
    EXPECT_EQ(SupprimeEnregistrement(etat, *rs), 0);
    EXPECT_TRUE(codes(*db).isEmpty());
}

TEST_F(DatabaseAccessTest, OpeningTakesOneToFourOrThreeValues)
{
    EXPECT_FALSE(OuvreBaseSociete(
        {Variant(path), Variant(false), Variant(false), Variant(""), Variant("")}));
    auto db = OuvreBaseSociete({Variant(path), Variant(false), Variant(false), Variant("")});
    ASSERT_TRUE(db);
    EXPECT_FALSE(OuvreTableSociete(
        etat, *db,
        {Variant("Facture"), Variant(qint16(1)), Variant(qint16(0)), Variant(qint16(0))}));
    auto rs = OuvreTableSociete(etat, *db, {Variant("Facture")});
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->Type(), dao::dbOpenTable);
    EXPECT_TRUE(EstTableVide(rs.get()));
    addNew(*rs, "F0007");
    MiseAJourAvecReprise(etat, *rs);
    rs->MoveFirst();
    EXPECT_FALSE(EstTableVide(rs.get()));
    EXPECT_TRUE(EstTableVide(nullptr));
    rs->Close();
    EXPECT_TRUE(EstTableVide(rs.get()));
    int error = 0;
    try {
        OuvreTableSociete(etat, *db, {Variant("Absente")});
    } catch (const runtime::Error &e) {
        error = e.number();
    }
    EXPECT_NE(error, 0);
}

TEST_F(DatabaseAccessTest, RunsOfUpdatesKeepTheReadLocksUntilTheirEnd)
{
    auto db = open();
    auto rs = OuvreTableSociete(etat, *db, {Variant("Facture")});
    rs->SetIndex("Code");
    IncrementeTraitement(etat);
    IncrementeTraitement(etat);
    const qint64 before = dao::DBEngine().IdleCount();
    ChercheServeur(etat, rs.get(), "=", {Variant("X")});
    auto again = OuvreTableSociete(etat, *db, {Variant("Facture")});
    addNew(*rs, "F0008");
    MiseAJourAvecReprise(etat, *rs);
    EXPECT_EQ(dao::DBEngine().IdleCount(), before);
    DecrementeTraitement(etat);
    DecrementeTraitement(etat);
    DecrementeTraitement(etat);
    EXPECT_EQ(etat.CompteurTraitement, 0);
    EXPECT_EQ(dao::DBEngine().IdleCount(), before + 3);
    ChercheServeur(etat, rs.get(), "=", {Variant("X")});
    EXPECT_EQ(dao::DBEngine().IdleCount(), before + 4);
}

TEST_F(DatabaseAccessTest, ServerSeekReportsWithoutAWindow)
{
    auto db = open();
    auto rs = OuvreTableSociete(etat, *db, {Variant("Facture")});
    EXPECT_FALSE(ChercheServeur(etat, rs.get(), "=", {}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Nombre d'arguments incorrect ! (SA)");
    EXPECT_FALSE(ChercheServeur(etat, rs.get(), "=", {Variant("X")})); // no index: reported quietly
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_NE(runtime::Err().Number, 0);
}

TEST_F(DatabaseAccessTest, FermeBaseAvecDelaiClosesAndWaitsOneSecond)
{
    auto db = open();
    const double start = clock.now;
    FermeBaseAvecDelai(etat, db);
    EXPECT_FALSE(db);
    EXPECT_GE(clock.now - start, 1.0);
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), QStringList({"Fortem.mdb"}));
}

TEST_F(DatabaseAccessTest, ACloseBetweenCallsEndsOnTheEventLoopOnceItsSecondIsOver)
{
    int argc = 1;
    char name[] = "database_access_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Turns of the event loop for a while, or until `done`.
    const auto turns = [](int milliseconds, const std::function<bool()> &done) {
        QDeadlineTimer deadline(milliseconds);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    };
    auto db = open();
    bool ended = false;
    const double start = clock.now;
    const qint64 idles = dao::DBEngine().IdleCount();
    FermeBaseEntreAppels(etat, db, [&] { ended = true; });
    EXPECT_FALSE(db);
    EXPECT_EQ(clock.now, start) << "the call that closes does not wait";
    EXPECT_EQ(FermeturesEnCours(), 1);

    turns(300, [] { return false; });
    EXPECT_FALSE(ended) << "the second is not over";
    EXPECT_GT(dao::DBEngine().IdleCount(), idles) << "the engine frees its locks meanwhile";
    clock.now += 1;
    turns(20000, [&] { return ended; });
    EXPECT_TRUE(ended);
    EXPECT_EQ(FermeturesEnCours(), 0);
}

TEST_F(DatabaseAccessTest, TheEndOfTheProgramWaitsOutTheClosesInProgressAndEndsThemInOrder)
{
    auto first = open();
    auto second = open();
    std::vector<int> ended;
    const double start = clock.now;
    FermeBaseEntreAppels(etat, first, [&] { ended.push_back(1); });
    FermeBaseEntreAppels(etat, second, [&] { ended.push_back(2); });
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(FermeturesEnCours(), 2);

    TermineFermetures();
    EXPECT_GE(clock.now - start, 1.0);
    EXPECT_EQ(ended, (std::vector<int>{1, 2}));
    EXPECT_EQ(FermeturesEnCours(), 0);
    TermineFermetures(); // nothing left: returns at once
    EXPECT_EQ(ended.size(), 2u);
}

TEST_F(DatabaseAccessTest, TwoProcessesSavingAtOnceLoseNothing)
{
    constexpr int perProcess = 300;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (const char *prefix : {"A", "B"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(go[1]);
            char c = 0;
            if (read(go[0], &c, 1) != 0)
                _exit(100);
            EtatServeur mine;
            mine.PauseVerrou = 0.01f;
            dao::DBEngine().SetLockWait(AttenteVerrouMoteurMs);
            int failures = 0;
            try {
                auto db = OuvreBaseSociete({Variant(path)});
                auto rs = OuvreTableSociete(mine, *db, {Variant("Facture")});
                for (int i = 0; i < perProcess; ++i) {
                    addNew(*rs, QString("%1%2").arg(prefix).arg(i, 5, 10, QChar('0')));
                    failures += MiseAJourAvecReprise(mine, *rs);
                }
                rs->Close();
                FermeBaseAvecDelai(mine, db);
            } catch (const runtime::Error &e) {
                fprintf(stderr, "%s\n", e.what());
                _exit(101);
            }
            _exit(std::min(failures, 99));
        }
        children.push_back(child);
    }
    close(go[0]);
    close(go[1]); // both start now
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), QStringList({"Fortem.mdb"}));
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok");
        sqlite3_finalize(st);
        sqlite3_close(raw);
    }
    auto db = open();
    const QStringList saved = codes(*db);
    EXPECT_EQ(saved.size(), 2 * perProcess);
    EXPECT_EQ(QSet<QString>(saved.begin(), saved.end()).size(), 2 * perProcess);
}

} // namespace
