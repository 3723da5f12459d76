// What a writer saves is never lost without an error: full disks, writers that die, several
// writers on one file. The cases that need another process run it as a child of the test.

#include "dao_fixture.h"
#include "support/damaged_page.h"
#include "support/file_opening.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dao;
using namespace dao_test;

namespace
{

class DurabilityTest : public DaoTest
{
protected:
    void SetUp() override
    {
        auto db = create();
        createTable(*db, "Client", {{"Code", dbText, 8, true}, {"Libelle", dbText, 255}},
                    {{"Code", "Code", true, true}});
    }
    void TearDown() override
    {
        DBEngine().SetLockWait(2000);
        DBEngine().SetCommitInterval(500);
    }

    /// Three records in a log beside the file, committed by a writer that then died; the file
    /// made read-only when asked.
    void leaveADeadWritersLog(bool readOnlyFile)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        open()->Execute("DELETE FROM Client");
        const int signalled = inChild([&] {
            auto db = DBEngine().Workspaces(0).OpenDatabase(path);
            addCodes(*db, "Client", {"A", "B", "C"});
            DBEngine().Idle(dbFreeLocks);
            kill(getpid(), SIGKILL);
            return 0;
        });
        ASSERT_EQ(signalled, -SIGKILL);
        ASSERT_TRUE(QFile::exists(path + "-wal"));
        if (readOnlyFile)
            QFile::setPermissions(path, QFile::ReadOwner);
    }

    /// A transaction that wrote into the file, its journal beside it: as a writer killed before
    /// its commit leaves them. Made on `scratch`, then copied into place.
    void leaveAHotJournal(const QString &scratch)
    {
        QFile::remove(scratch);
        QFile::remove(scratch + "-journal");
        ASSERT_TRUE(QFile::copy(path, scratch));
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(scratch).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA cache_size=2; BEGIN; DELETE FROM Client;", nullptr, nullptr,
                     nullptr);
        for (int i = 0; i < 300; ++i)
            sqlite3_exec(db,
                         QStringLiteral("INSERT INTO Client (Code, Libelle) VALUES ('N%1', "
                                        "printf('%.400c', 'x'))")
                             .arg(i)
                             .toUtf8()
                             .constData(),
                         nullptr, nullptr, nullptr);
        const QByteArray committed = bytes(path);
        ASSERT_GT(QFileInfo(scratch + "-journal").size(), 0);
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(scratch, path));
        ASSERT_TRUE(QFile::copy(scratch + "-journal", path + "-journal"));
        ASSERT_NE(bytes(path), committed) << "the transaction wrote into the file";
        sqlite3_close(db);
    }

    int count(const QString &file)
    {
        auto db = DBEngine().Workspaces(0).OpenDatabase(file, Variant(), Variant(true));
        return db->OpenRecordset("Client")->RecordCount();
    }

    /// Runs `body` in a child process and returns its exit code (-signal when killed).
    static int inChild(const std::function<int()> &body)
    {
        const pid_t child = fork();
        if (child == 0) {
            int code = 99;
            try {
                code = body();
            } catch (const runtime::Error &e) {
                fprintf(stderr, "child: %d %s\n", e.number(), qPrintable(e.description()));
            } catch (...) {
            }
            _exit(code);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
};

struct WriterReport {
    int accepted = 0;  // records Update accepted
    int confirmed = 0; // accepted records a later call committed without an error
    int firstError = 0;
    int closeError = 0;
    bool frenchTextWithPath = true;
};

TEST_F(DurabilityTest, AFullDiskRaisesAnErrorAndLosesNoConfirmedRecord)
{
    struct Case {
        const char *name;
        rlim_t room; // bytes the writer may add to its files
        bool fills;
    };
    const std::vector<Case> cases = {{"full", 160 * 1024, true},
                                     {"room enough", RLIM_INFINITY, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open()->Execute("DELETE FROM Client");
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const int exitCode = inChild([&] {
            signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
            const rlim_t limit =
                c.room == RLIM_INFINITY ? RLIM_INFINITY : rlim_t(QFileInfo(path).size()) + c.room;
            const rlimit rl{limit, limit};
            setrlimit(RLIMIT_FSIZE, &rl);
            WriterReport r;
            const auto note = [&](const runtime::Error &e) {
                r.frenchTextWithPath = r.frenchTextWithPath &&
                                       e.description().contains(QStringLiteral("Fortem.mdb")) &&
                                       !e.description().contains(QStringLiteral("disk"));
                return e.number();
            };
            auto db = DBEngine().Workspaces(0).OpenDatabase(path);
            try {
                auto rs = db->OpenRecordset("Client");
                for (int i = 0; i < 3000; ++i) {
                    rs->AddNew();
                    rs->Fields("Code").SetValue(QString::number(i));
                    rs->Fields("Libelle").SetValue(QString(200, QLatin1Char('x')));
                    rs->Update();
                    ++r.accepted;
                    if (r.accepted % 100 == 0) {
                        db->Execute("DELETE FROM Client WHERE Code = 'aucun'"); // a commit point
                        r.confirmed = r.accepted;
                    }
                }
            } catch (const runtime::Error &e) {
                r.firstError = note(e);
            }
            try {
                db->Close();
            } catch (const runtime::Error &e) {
                r.closeError = note(e);
            }
            if (write(channel[1], &r, sizeof r) != sizeof r)
                return 2;
            return 0;
        });
        ASSERT_EQ(exitCode, 0);
        WriterReport r;
        ASSERT_EQ(read(channel[0], &r, sizeof r), ssize_t(sizeof r));
        close(channel[0]);
        close(channel[1]);
        const int stored = count(path);
        if (c.fills) {
            // Some call says so, and Close too when the records it held were not saved.
            EXPECT_NE(r.firstError, 0);
            EXPECT_NE(r.closeError, 0);
            for (int e : {r.firstError, r.closeError})
                EXPECT_TRUE(e == 3026 || e == 3043) << e;
            EXPECT_TRUE(r.frenchTextWithPath);
            EXPECT_GE(stored, r.confirmed);
            EXPECT_LE(stored, r.accepted);
        } else {
            EXPECT_EQ(r.firstError, 0);
            EXPECT_EQ(r.closeError, 0);
            EXPECT_EQ(stored, 3000);
        }
        EXPECT_FALSE(QFile::exists(path + "-wal"));
    }
}

TEST_F(DurabilityTest, ALastCloseThatCannotLeaveTheFileWholeSaysSo)
{
    int closeError = -1;
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const int exitCode = inChild([&] {
        auto db = DBEngine().Workspaces(0).OpenDatabase(path);
        QStringList codes;
        for (int i = 0; i < 500; ++i)
            codes << QString::number(i);
        addCodes(*db, "Client", codes);
        db->Execute("DELETE FROM Client WHERE Code = 'aucun'"); // every record committed
        // No room left to carry the log into the file.
        signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = rlim_t(QFileInfo(path).size());
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        const int error = errorOf([&] { db->Close(); });
        return write(channel[1], &error, sizeof error) == sizeof error ? 0 : 2;
    });
    ASSERT_EQ(exitCode, 0);
    ASSERT_EQ(read(channel[0], &closeError, sizeof closeError), ssize_t(sizeof closeError));
    close(channel[0]);
    close(channel[1]);
    EXPECT_TRUE(closeError == 3026 || closeError == 3043) << closeError;
    EXPECT_EQ(count(path), 500); // the next open applies the log
    EXPECT_FALSE(QFile::exists(path + "-wal"));
}

TEST_F(DurabilityTest, TheLastWriterOutAppliesTheLogBesideAReaderThatStillHasTheFile)
{
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const auto signal = [](int fd) {
        const char c = 'x';
        return write(fd, &c, 1) == 1;
    };
    const auto wait = [](int fd) {
        char c = 0;
        return read(fd, &c, 1) == 1;
    };
    const pid_t reader = fork();
    if (reader == 0) {
        // A reader that opens the file while it has its log and holds it until told to close.
        if (!wait(go[0]))
            _exit(2);
        auto own = DBEngine().Workspaces(0).OpenDatabase(path, Variant(), Variant(true));
        const int seen = own->OpenRecordset("Client")->RecordCount();
        DBEngine().Idle(dbFreeLocks);
        if (seen != 2 || !signal(ready[1]) || !wait(go[0]))
            _exit(3);
        own->Close();
        _exit(0);
    }
    auto db = open();
    addCodes(*db, "Client", {"A", "B"});
    db->Execute("DELETE FROM Client WHERE Code = 'aucun'"); // committed into the log
    ASSERT_TRUE(signal(go[1]));
    ASSERT_TRUE(wait(ready[0]));
    addCodes(*db, "Client", {"C", "D", "E"});
    db->Close();
    // No other writer: the log went into the file, which alone holds every record even while
    // the reader keeps the log beside it.
    const QString copy = folder.file("Copie.mdb");
    ASSERT_TRUE(QFile::copy(path, copy));
    EXPECT_EQ(count(copy), 5);

    ASSERT_TRUE(signal(go[1]));
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(count(path), 5);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFile::exists(path + suffix)) << suffix;
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        close(fd);
}

TEST_F(DurabilityTest, TwoWritersClosingAtOnceLeaveTheFileWholeOrTheLastOneOutSaysSo)
{
    // Each may see the other still there and leave it the log; the one that then finds itself
    // last applies it, and says so when the disk has no room for it.
    constexpr int Rounds = 20;
    int stored = 0;
    for (const bool fullDisk : {false, true}) {
        const int perWriter = fullDisk ? 300 : 1;
        for (int round = 0; round < Rounds; ++round) {
            SCOPED_TRACE(QStringLiteral("%1 round %2")
                             .arg(fullDisk ? "full disk" : "room")
                             .arg(round)
                             .toStdString());
            int ready[2], go[2];
            ASSERT_EQ(pipe(ready), 0);
            ASSERT_EQ(pipe(go), 0);
            pid_t writers[2];
            for (int w = 0; w < 2; ++w) {
                writers[w] = fork();
                if (writers[w] == 0) {
                    close(go[1]);
                    auto db = DBEngine().Workspaces(0).OpenDatabase(path);
                    QStringList codes;
                    for (int i = 0; i < perWriter; ++i)
                        codes << QStringLiteral("%1%2.%3")
                                     .arg(fullDisk ? "D" : "R")
                                     .arg(2 * round + w)
                                     .arg(i);
                    addCodes(*db, "Client", codes);
                    db->Execute("DELETE FROM Client WHERE Code = 'aucun'"); // committed
                    if (fullDisk) {
                        signal(SIGXFSZ, SIG_IGN);
                        const rlim_t limit = rlim_t(QFileInfo(path).size());
                        const rlimit rl{limit, limit};
                        setrlimit(RLIMIT_FSIZE, &rl);
                    }
                    char c = 'x';
                    if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 0)
                        _exit(9);
                    const int error = errorOf([&] { db->Close(); }); // both at once
                    _exit(error == 0 ? 0 : error == 3026 || error == 3043 ? 1 : 2);
                }
            }
            close(go[0]);
            close(ready[1]); // a writer that fails ends the wait
            char c = 0;
            for (int w = 0; w < 2; ++w)
                ASSERT_EQ(read(ready[0], &c, 1), 1);
            close(go[1]);
            int said = 0;
            for (pid_t writer : writers) {
                int status = 0;
                waitpid(writer, &status, 0);
                ASSERT_TRUE(WIFEXITED(status)) << status;
                EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1) << status;
                said += WEXITSTATUS(status) == 1;
            }
            close(ready[0]);
            stored += 2 * perWriter;
            if (fullDisk) {
                EXPECT_EQ(said, 1) << "the last one out, alone, says the file is not whole";
                EXPECT_EQ(count(path), stored); // the next open applies the log
            } else {
                EXPECT_EQ(said, 0);
            }
            for (const char *suffix : {"-wal", "-shm", "-journal"})
                ASSERT_FALSE(QFile::exists(path + suffix)) << suffix;
            EXPECT_FALSE(QFile::exists(LockFilePath(path)));
        }
    }
    EXPECT_EQ(count(path), stored);
}

TEST_F(DurabilityTest, ALogLeftByADeadWriterIsNoUseAndACopyTakesItsRecordsLeavingTheFileAsItWas)
{
    for (const bool readOnlyFile : {false, true}) {
        SCOPED_TRACE(readOnlyFile ? "read-only file" : "writable file");
        ASSERT_NO_FATAL_FAILURE(leaveADeadWritersLog(readOnlyFile));
        const QString ldb = LockFilePath(path);
        std::map<QString, QByteArray> before;
        for (const QString &f : {path, path + "-wal", path + "-shm", ldb})
            before[f] = bytes(f);

        EXPECT_FALSE(DatabaseInUse(ldb));
        EXPECT_FALSE(ReadsInPlace(path));
        EXPECT_TRUE(DatabaseIsWhole(path));
        const QString copy = folder.file("Copie.mdb");
        CopyForReading(path, copy);
        for (const auto &[f, content] : before)
            EXPECT_EQ(bytes(f), content) << f.toStdString();
        EXPECT_FALSE(QFile::exists(copy + "-wal"));
        EXPECT_TRUE(ReadsInPlace(copy));
        EXPECT_EQ(count(copy), 3);
        EXPECT_EQ(errorOf([&] { CopyForReading(path + "-absent", copy); }), 3024);
        EXPECT_EQ(count(path), 3); // the next open of the file itself applies it, where it can
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(DatabaseInUse(LockFilePath(path)));
    EXPECT_FALSE(DatabaseInUse(folder.file("Absent.ldb")));
}

TEST_F(DurabilityTest, ACopyTakesTheFileAndItsLogAsOneWhateverAnotherProcessDoesBetween)
{
    struct Case {
        const char *name;
        bool newLog; // the process that applies the log writes and dies in turn
    };
    for (const Case &c : {Case{"the log applied", false}, Case{"the log applied, another left", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(leaveADeadWritersLog(false));
        // Between the file's copy and its log's, another process opens the file, which applies
        // the log and removes it.
        const QString copy = folder.file("Copie.mdb");
        bool applied = false;
        testing_support::FileOpening between(path + "-wal", copy, [&] {
            applied = inChild([&] {
                auto db = DBEngine().Workspaces(0).OpenDatabase(path);
                if (c.newLog) {
                    createTable(*db, "Fournisseur", {{"Code", dbText, 8, true}}, {});
                    DBEngine().Idle(dbFreeLocks);
                    kill(getpid(), SIGKILL);
                }
                db->Close();
                return 0;
            }) == (c.newLog ? -SIGKILL : 0);
        });
        CopyForReading(path, copy);
        EXPECT_TRUE(between.Ran());
        EXPECT_TRUE(applied);
        EXPECT_TRUE(DatabaseIsWhole(copy));
        EXPECT_EQ(count(copy), 3);
        auto db = DBEngine().Workspaces(0).OpenDatabase(copy, Variant(), Variant(true));
        EXPECT_EQ(db->TableDefs().Contains("Fournisseur"), c.newLog);
        db->Close();
        QFile::remove(path + "-wal");
        QFile::remove(path + "-shm");
    }
}

TEST_F(DurabilityTest, ASourceThatCannotBeReadWhereItLiesIsCopiedWithWhatItsCommittedRecordsAre)
{
    addCodes(*open(), "Client", {"A", "B", "C"});
    EXPECT_TRUE(ReadsInPlace(path));
    const QString scratch = folder.file("Brouillon.mdb");
    const auto sqliteOf = [](const QString &file) {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        return db;
    };
    struct Case {
        const char *name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"a file in WAL mode, its log empty and a stale lock file",
         [&] {
             sqlite3 *db = sqliteOf(path);
             sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             QFile log(path + "-wal");
             ASSERT_TRUE(log.open(QIODevice::WriteOnly));
             log.close();
             QFile ldb(LockFilePath(path));
             ASSERT_TRUE(ldb.open(QIODevice::WriteOnly));
             ldb.write("poste mort");
         }},
        {"a dead writer's rollback journal", [&] { leaveAHotJournal(scratch); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.leave());
        const QStringList entries = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
        std::map<QString, QByteArray> before;
        for (const QString &f : entries)
            before[f] = bytes(folder.file(f));
        EXPECT_FALSE(ReadsInPlace(path));
        EXPECT_TRUE(DatabaseIsWhole(path));
        const QString copy = folder.file("Copie.mdb");
        CopyForReading(path, copy);
        for (const auto &[f, content] : before)
            EXPECT_EQ(bytes(folder.file(f)), content) << f.toStdString();
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFile::exists(copy + suffix)) << suffix;
        EXPECT_TRUE(ReadsInPlace(copy));
        EXPECT_EQ(count(copy), 3);
        QFile::remove(copy);
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(path + suffix);
        QFile::remove(LockFilePath(path));
        QFile::remove(scratch);
        QFile::remove(scratch + "-journal");
        sqlite3 *db = sqliteOf(path);
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}

TEST_F(DurabilityTest, AFileOpenedAsItIsAndTheSourceOfAnAppendAreOnlyRead)
{
    addCodes(*open(), "Client", {"A", "B", "C"});
    create2()->Close();
    const QString ldb = LockFilePath(path);
    const auto append = [&] {
        auto other = DBEngine().Workspaces(0).OpenDatabase(folder.file("Autre.mdb"));
        other->Execute(QStringLiteral("INSERT INTO Client SELECT Code FROM Client IN '%1'").arg(path));
        const int n = other->RecordsAffected();
        other->Execute("DELETE FROM Client");
        return n;
    };
    {
        const QByteArray before = bytes(path);
        auto db = DBEngine().Workspaces(0).OpenDatabaseAsItIs(path);
        EXPECT_TRUE(DatabaseInUse(ldb)) << "its place in the lock file";
        EXPECT_EQ(db->OpenRecordset("Client")->RecordCount(), 3);
        EXPECT_EQ(errorOf([&] { db->Execute("DELETE FROM Client"); }), 3027);
        db->Close();
        EXPECT_EQ(append(), 3);
        EXPECT_EQ(bytes(path), before);
        EXPECT_FALSE(QFile::exists(ldb));
    }
    // A dead writer's journal is neither rolled back by an opening as it is nor by an append.
    const QString scratch = folder.file("Brouillon.mdb");
    ASSERT_NO_FATAL_FAILURE(leaveAHotJournal(scratch));
    const QByteArray before = bytes(path);
    const QByteArray journal = bytes(path + "-journal");
    EXPECT_NE(errorOf([&] { DBEngine().Workspaces(0).OpenDatabaseAsItIs(path); }), 0);
    EXPECT_NE(errorOf([&] { append(); }), 0);
    EXPECT_EQ(bytes(path), before);
    EXPECT_EQ(bytes(path + "-journal"), journal);
    EXPECT_FALSE(QFile::exists(ldb));
}

TEST_F(DurabilityTest, TheIntegrityCheckFindsAPageThatReadsShorterWithoutAnError)
{
    QStringList all;
    for (int i = 0; i < 300; ++i)
        all << QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
    addCodes(*open(), "Client", all);
    EXPECT_TRUE(DatabaseIsWhole(path));

    const QString damaged = folder.file("Abime.mdb");
    ASSERT_TRUE(QFile::copy(path, damaged));
    ASSERT_GT(testing_support::DamageTablePage(damaged, "Client"), 0);
    {
        // What the engine reads of it: fewer records, and no error.
        auto db = DBEngine().Workspaces(0).OpenDatabase(damaged, Variant(), Variant(true));
        auto rs = db->OpenRecordset("SELECT Libelle FROM Client", dbOpenSnapshot);
        int read = 0;
        for (; !rs->EOF(); rs->MoveNext())
            ++read;
        EXPECT_GT(read, 0);
        EXPECT_LT(read, 300);
    }
    EXPECT_FALSE(DatabaseIsWhole(damaged));

    // Read-only, it is checked all the same and left as it was.
    QFile::setPermissions(damaged, QFile::ReadOwner);
    const QByteArray before = bytes(damaged);
    const QFile::Permissions permissions = QFile::permissions(damaged);
    EXPECT_FALSE(DatabaseIsWhole(damaged));
    EXPECT_EQ(bytes(damaged), before);
    EXPECT_EQ(QFile::permissions(damaged), permissions);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"Abime.mdb", "Fortem.mdb"}));

    // A file the engine cannot open raises what an open raises.
    {
        QFile text(folder.file("Texte.mdb"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("Ceci n'est pas une base.\r\n");
    }
    EXPECT_EQ(errorOf([&] { DatabaseIsWhole(folder.file("Texte.mdb")); }), 3343);
    EXPECT_EQ(errorOf([&] { DatabaseIsWhole(folder.file("Absent.mdb")); }), 3024);
}

TEST_F(DurabilityTest, TheIntegrityCheckFindsGarbageInAnyTableInAnIndexOrAmongTheFreePages)
{
    {
        auto db = open();
        for (int t = 1; t <= 6; ++t) {
            const QString name = QStringLiteral("Table%1").arg(t);
            createTable(*db, name, {{"Code", dbText, 8, true}, {"Libelle", dbText, 255}},
                        {{"Code", "Code", true, true}});
            QStringList codes;
            for (int i = 0; i < 400; ++i)
                codes << QStringLiteral("%1C%2").arg(t).arg(i, 4, 10, QLatin1Char('0'));
            addCodes(*db, name, codes);
        }
        // An emptied table leaves its pages free.
        QStringList codes;
        for (int i = 0; i < 400; ++i)
            codes << QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
        addCodes(*db, "Client", codes);
        db->Execute("DELETE FROM Client");
    }
    EXPECT_TRUE(DatabaseIsWhole(path));

    using testing_support::PagesOf;
    struct Case {
        const char *what;
        std::function<int(const QString &)> page;
    };
    const auto first = [](const std::vector<int> &pages) { return pages.empty() ? 0 : pages[0]; };
    const Case cases[] = {
        {"a leaf of the last table",
         [&](const QString &f) {
             return first(PagesOf(f, "SELECT pageno FROM dbstat WHERE name = 'Table6' AND "
                                     "pagetype = 'leaf' ORDER BY path DESC"));
         }},
        {"a table's inner page",
         [&](const QString &f) {
             return first(PagesOf(f, "SELECT pageno FROM dbstat WHERE name = 'Table3' AND "
                                     "pagetype = 'internal'"));
         }},
        {"a leaf of an index",
         [&](const QString &f) {
             return first(PagesOf(f, "SELECT pageno FROM dbstat WHERE name IN (SELECT name FROM "
                                     "sqlite_schema WHERE type = 'index' AND tbl_name = "
                                     "'Table4') AND pagetype = 'leaf' ORDER BY path DESC"));
         }},
        {"the list of free pages",
         [](const QString &f) { return testing_support::FreeListTrunk(f); }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString damaged = folder.file(QStringLiteral("Abime%1.mdb").arg(++n));
        ASSERT_TRUE(QFile::copy(path, damaged));
        const int page = c.page(damaged);
        ASSERT_GT(page, 0);
        ASSERT_TRUE(testing_support::OverwritePage(damaged, page));
        EXPECT_FALSE(DatabaseIsWhole(damaged));
    }
}

TEST_F(DurabilityTest, TheIntegrityCheckFindsWhatEveryPageLeftSoundHidesAndAFileCutShort)
{
    QStringList codes;
    for (int i = 0; i < 400; ++i)
        codes << QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
    {
        auto db = open();
        createTable(*db, "Fournisseur", {{"Code", dbText, 8, true}, {"Libelle", dbText, 255}},
                    {{"Code", "Code", true, true}});
        addCodes(*db, "Client", codes);
        addCodes(*db, "Fournisseur", codes);
    }
    ASSERT_TRUE(DatabaseIsWhole(path));
    struct Case {
        const char *what;
        std::function<bool(const QString &)> damage;
    };
    const Case cases[] = {
        {"an index missing records",
         [](const QString &f) { return testing_support::HideIndexEntries(f, "Client", 10); }},
        {"a page two tables share",
         [](const QString &f) {
             return testing_support::CrossLinkFirstChild(f, "Client", "Fournisseur") > 0;
         }},
        {"a file cut short by one byte",
         [](const QString &f) {
             QFile file(f);
             return file.resize(file.size() - 1);
         }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString damaged = folder.file(QStringLiteral("Abime%1.mdb").arg(++n));
        ASSERT_TRUE(QFile::copy(path, damaged));
        ASSERT_TRUE(c.damage(damaged));
        const QByteArray before = bytes(damaged);
        EXPECT_FALSE(DatabaseIsWhole(damaged));
        EXPECT_EQ(bytes(damaged), before);
    }
}

TEST_F(DurabilityTest, TheIntegrityCheckReadsALogLeftByADeadWriterWithoutWritingAnything)
{
    for (const bool readOnlyFile : {false, true}) {
        SCOPED_TRACE(readOnlyFile ? "read-only file" : "writable file");
        ASSERT_NO_FATAL_FAILURE(leaveADeadWritersLog(readOnlyFile));
        const QStringList entries = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
        const QByteArray before = bytes(path);
        const QByteArray log = bytes(path + "-wal");
        const QByteArray index = bytes(path + "-shm");

        EXPECT_TRUE(DatabaseIsWhole(path));
        EXPECT_EQ(bytes(path), before);
        EXPECT_EQ(bytes(path + "-wal"), log);
        EXPECT_EQ(bytes(path + "-shm"), index);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name), entries);
        EXPECT_EQ(count(path), 3);
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(DurabilityTest, TwoWritersWithDistinctKeysMeetNoDuplicateKeyAndKeepEveryRecord)
{
    constexpr int PerWriter = 300;
    const auto writer = [&](const QString &prefix) {
        return [this, prefix] {
            // Groups end all the time, so that one often ends where a write begins, and a
            // writer that meets the other's lock tries again at once.
            DBEngine().SetCommitInterval(1);
            DBEngine().SetLockWait(0);
            // With no lock wait, any call can meet the other's lock: try it again.
            const auto retried = [](const auto &call) {
                for (;;) {
                    try {
                        return call();
                    } catch (const runtime::Error &e) {
                        if (e.number() != 3218)
                            throw;
                    }
                }
            };
            auto db = retried([&] { return DBEngine().Workspaces(0).OpenDatabase(path); });
            auto rs = retried([&] { return db->OpenRecordset("Client"); });
            int duplicates = 0, others = 0;
            for (int i = 0; i < PerWriter; ++i) {
                rs->AddNew();
                rs->Fields("Code").SetValue(prefix + QString::number(i));
                for (int attempt = 0;; ++attempt) {
                    try {
                        rs->Update();
                        break;
                    } catch (const runtime::Error &e) {
                        if (e.number() == 3022)
                            ++duplicates;
                        else if (e.number() != 3218 || attempt > 1000000)
                            ++others;
                        else
                            continue;
                        rs->CancelUpdate();
                        break;
                    }
                }
            }
            rs->Close();
            retried([&] { db->Close(); });
            return std::min(duplicates + 10 * others, 100);
        };
    };
    int status[2];
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
        children[w] = fork();
        if (children[w] == 0) {
            const auto body = writer(w == 0 ? QStringLiteral("A") : QStringLiteral("B"));
            int code = 99;
            try {
                code = body();
            } catch (const runtime::Error &e) {
                fprintf(stderr, "writer %d: %d %s\n", w, e.number(), qPrintable(e.description()));
            } catch (...) {
            }
            _exit(code);
        }
    }
    for (int w = 0; w < 2; ++w) {
        waitpid(children[w], &status[w], 0);
        EXPECT_TRUE(WIFEXITED(status[w]));
        EXPECT_EQ(WEXITSTATUS(status[w]), 0) << "writer " << w;
    }
    EXPECT_EQ(count(path), 2 * PerWriter);
}

TEST_F(DurabilityTest, AWriterWaitsForAReaderOrRaisesTheLockErrorAndNeverLosesARow)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t reader = fork();
    if (reader == 0) {
        // Holds a read snapshot of the file, in rollback-journal mode, for a second.
        auto db = DBEngine().Workspaces(0).OpenDatabase(path, Variant(), Variant(true));
        auto rs = db->OpenRecordset("Client");
        const char c = 'x';
        if (write(ready[1], &c, 1) != 1)
            _exit(2);
        usleep(1000 * 1000);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    auto db = open();
    auto rs = db->OpenRecordset("Client");
    rs->AddNew();
    rs->Fields("Code").SetValue("A");
    DBEngine().SetLockWait(100);
    EXPECT_EQ(errorOf([&] { rs->Update(); }), 3218); // to a caller that can retry
    EXPECT_EQ(rs->EditMode(), dbEditAdd);
    DBEngine().SetLockWait(5000);
    rs->Update(); // waits for the reader
    rs->Close();
    db->Close();
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_EQ(count(path), 1);
}

TEST_F(DurabilityTest, NamesWithPercentAndDigitsWorkEverywhere)
{
    auto db = open();
    createTable(*db, "Taux%2",
                {{"Code%1", dbText, 8, true}, {"Taux%2", dbDouble}, {"%3", dbText, 10}},
                {{"Cle%1", "Code%1", true, true}});
    auto rs = db->OpenRecordset("Taux%2");
    rs->AddNew();
    rs->Fields("Code%1").SetValue("A");
    rs->Fields("Taux%2").SetValue(5.5);
    rs->Fields("%3").SetValue("x");
    rs->Update();
    rs->SetIndex("Cle%1");
    rs->Seek("=", {"a"});
    ASSERT_FALSE(rs->NoMatch());
    rs->Edit();
    rs->Fields("Taux%2").SetValue(20.6);
    rs->Update();
    rs->Seek("=", {"A"});
    EXPECT_EQ(runtime::CDbl(rs->Fields("Taux%2").Value()), 20.6);
    rs->Close();
    db->Execute("UPDATE [Taux%2] SET [%3] = 'y' WHERE [Code%1] = 'A'");

    // The external append, from another file with a table of the same names.
    const QString other = folder.file("Autre.mdb");
    {
        auto src = DBEngine().Workspaces(0).CreateDatabase(other);
        createTable(*src, "Taux%2",
                    {{"Code%1", dbText, 8, true}, {"Taux%2", dbDouble}, {"%3", dbText, 10}});
        src->Execute("INSERT INTO [Taux%2] ([Code%1], [Taux%2], [%3]) VALUES ('B', 7, 'z')");
    }
    db->Execute(QStringLiteral("INSERT INTO [Taux%2] SELECT * FROM [Taux%2] IN '") + other +
                    QStringLiteral("'"),
                dbFailOnError);
    EXPECT_EQ(db->RecordsAffected(), 1);
    auto all = db->OpenRecordset("SELECT [Code%1], [%3] FROM [Taux%2] ORDER BY [Code%1]");
    EXPECT_EQ(runtime::CStr(all->Fields("%3").Value()), "y");
    all->MoveNext();
    EXPECT_EQ(runtime::CStr(all->Fields("Code%1").Value()), "B");
}

TEST_F(DurabilityTest, StatementsOnTheCatalogAreRefusedAndAForeignCatalogIsNotADatabase)
{
    auto db = open();
    addCodes(*db, "Client", {"A"});
    for (const char *sql :
         {"DELETE FROM __dao_fields", "UPDATE __DAO_COUNTERS SET next = 1",
          "INSERT INTO Client (Code) SELECT tbl FROM __dao_fields", "DELETE FROM sqlite_master"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(errorOf([&] { db->Execute(QString::fromUtf8(sql)); }), 3078);
    }
    for (const char *sql :
         {"SELECT * FROM __dao_properties",
          "SELECT * FROM Client WHERE Code IN (SELECT name FROM sqlite_master)"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(errorOf([&] { db->OpenRecordset(QString::fromUtf8(sql)); }), 3078);
    }
    EXPECT_EQ(db->OpenRecordset("SELECT * FROM Client")->RecordCount(), 1);
    db->Close();

    const QString foreign = folder.file("Etranger.mdb");
    ASSERT_EQ(QProcess::execute("sqlite3", {foreign, "CREATE TABLE __dao_fields (x); "
                                                     "CREATE TABLE T (Nom TEXT)"}),
              0);
    EXPECT_EQ(errorOf([&] { DBEngine().Workspaces(0).OpenDatabase(foreign); }), 3343);
}

TEST_F(DurabilityTest, IndexNamesOfAPlainFileAnswerWithoutTheirTablePrefix)
{
    const QString plain = folder.file("Simple.db");
    ASSERT_EQ(QProcess::execute("sqlite3", {plain, "CREATE TABLE TVA (Code TEXT, Taux REAL); "
                                                   "CREATE INDEX TVA_Code ON TVA (Code); "
                                                   "CREATE TABLE Pays (Code TEXT, Nom TEXT); "
                                                   "CREATE INDEX Pays_Code ON Pays (Nom); "
                                                   "CREATE INDEX Code ON Pays (Code); "
                                                   "INSERT INTO TVA VALUES ('N', 20); "
                                                   "INSERT INTO Pays VALUES ('FR', 'France');"}),
              0);
    auto db = DBEngine().Workspaces(0).OpenDatabase(plain);
    auto tva = db->OpenRecordset("TVA");
    tva->SetIndex("Code");
    EXPECT_EQ(tva->Index(), "TVA_Code");
    tva->Seek("=", {"N"});
    EXPECT_FALSE(tva->NoMatch());
    // A table's own index of that name comes first.
    auto pays = db->OpenRecordset("Pays");
    pays->SetIndex("Code");
    EXPECT_EQ(pays->Index(), "Code");
    EXPECT_EQ(errorOf([&] { tva->SetIndex("Nom"); }), 3015);
}

} // namespace
