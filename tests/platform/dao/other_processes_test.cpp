// Waits for other processes' locks: a read or an opening waits them out within its own bound, a
// write within the lock wait; an opening always takes its place in the lock file or fails; a
// close never waits without a bound; a program told to end stops waiting. The other process is
// a child of the test, holding what a station would hold at the worst moment.

#include "dao_fixture.h"
#include "support/lock_watch.h"
#include "support/other_process.h"
#include "support/permission_bits.h"

#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dao;
using namespace dao_test;

namespace
{

using testing_support::AnotherUser;
using testing_support::ClosingStation;
using testing_support::OtherProcess;
using testing_support::ReceiveByte;
using testing_support::RefusedLockWatch;
using testing_support::RunAs;
using testing_support::SendByte;
using testing_support::WaitBounded;

/// Once signalled, holds the file's exclusive lock as a station switching its journal does,
/// until told to go on, then for `afterGoMs` more: the time of its slow syncs. Made before the
/// test opens the file, so that the child shares none of its connection's state.
std::unique_ptr<OtherProcess> holdingTheFile(const QString &path, int afterGoMs = 0)
{
    const QByteArray native = QFile::encodeName(path);
    return std::make_unique<OtherProcess>([native, afterGoMs](int ready, int go) {
        if (!ReceiveByte(go))
            return;
        sqlite3 *raw = nullptr;
        sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        if (sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(2);
        SendByte(ready);
        ReceiveByte(go);
        usleep(useconds_t(afterGoMs) * 1000);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    });
}

class OtherProcessesTest : public DaoTest
{
protected:
    void SetUp() override
    {
        auto db = create();
        createTable(*db, "Client", {{"Code", dbText, 8, true}, {"Libelle", dbText, 255}},
                    {{"Code", "Code", true, true}});
        addCodes(*db, "Client", {"A", "B"});
    }
    void TearDown() override
    {
        DBEngine().SetLockWait(2000);
        DBEngine().SetReadLockWait(-1);
    }

    int count()
    {
        auto db = DBEngine().Workspaces(0).OpenDatabase(path, Variant(), Variant(true));
        return db->OpenRecordset("Client")->RecordCount();
    }
    bool nothingBeside() const
    {
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            if (QFile::exists(path + suffix))
                return false;
        return !QFile::exists(LockFilePath(path));
    }
};

/// The test's file in a folder that every user reaches, for processes of another user, which
/// meet the permission bits that the superuser the test may run as passes over.
class AnotherUsersProcessesTest : public OtherProcessesTest
{
protected:
    void SetUp() override
    {
        if (!user.Available())
            GTEST_SKIP() << "the test runs as the superuser and the system has no other user";
        path = shared.file(QStringLiteral("Fortem.mdb"));
        OtherProcessesTest::SetUp();
        ::chmod(QFile::encodeName(path).constData(), 0666); // every user's to write
    }

    /// 0 when `work` raised nothing; 1, after saying which error, when it did.
    static int exitCode(const std::function<void()> &work)
    {
        const int error = errorOf(work);
        if (error != 0)
            fprintf(stderr, "error %d\n", error);
        return error == 0 ? 0 : 1;
    }

    AnotherUser user;
    testing_support::SharedFolder shared;
};

TEST_F(OtherProcessesTest, AReadOrAnOpeningWaitsOutAnotherProcesssLockAndAWriteDoesNot)
{
    DBEngine().SetLockWait(50);
    DBEngine().SetReadLockWait(30000);
    {
        // A read of an open file, while another process switches the file's journal.
        auto other = holdingTheFile(path, 300);
        auto db = open();
        ASSERT_TRUE(other->Signal());
        ASSERT_TRUE(other->IsReady());
        other->Go();
        EXPECT_EQ(db->OpenRecordset("Client")->RecordCount(), 2);
        EXPECT_EQ(other->Finish(), 0);
    }
    {
        // The opening's own first read.
        auto other = holdingTheFile(path, 300);
        ASSERT_TRUE(other->Signal());
        ASSERT_TRUE(other->IsReady());
        other->Go();
        auto db = open();
        EXPECT_EQ(db->OpenRecordset("Client")->RecordCount(), 2);
        EXPECT_EQ(other->Finish(), 0);
    }
    {
        // A write gives the lock error after the lock wait, to a caller that tries again.
        auto other = holdingTheFile(path);
        auto db = open();
        auto rs = db->OpenRecordset("Client");
        DBEngine().Idle(dbFreeLocks);
        ASSERT_TRUE(other->Signal());
        ASSERT_TRUE(other->IsReady());
        rs->AddNew();
        rs->Fields("Code").SetValue("C");
        EXPECT_EQ(errorOf([&] { rs->Update(); }), 3218);
        // A read's own bound holds too.
        DBEngine().SetReadLockWait(100);
        EXPECT_EQ(errorOf([&] { db->OpenRecordset("SELECT * FROM Client")->MoveLast(); }), 3218);
        EXPECT_EQ(other->Finish(), 0);
        rs->Update();
    }
    EXPECT_EQ(count(), 3);
}

TEST_F(OtherProcessesTest, ALongReadWaitHoldsNoOtherFileThatTheOtherProcessWaitsFor)
{
    // The other process holds file B to itself and will let it go once it has written file A,
    // of which this process is walking a snapshot while it waits to read B.
    create2()->Close();
    const QByteArray a = QFile::encodeName(path);
    const QByteArray b = QFile::encodeName(folder.file(QStringLiteral("Autre.mdb")));
    OtherProcess other([a, b](int ready, int go) {
        if (!ReceiveByte(go))
            _exit(2);
        sqlite3 *onB = nullptr, *onA = nullptr;
        sqlite3_open_v2(b.constData(), &onB, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_open_v2(a.constData(), &onA, SQLITE_OPEN_READWRITE, nullptr);
        if (sqlite3_exec(onB, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(2);
        SendByte(ready);
        sqlite3_busy_timeout(onA, 10000);
        const int wroteA = sqlite3_exec(onA, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(onB, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(onA);
        sqlite3_close(onB);
        _exit(wroteA == SQLITE_OK ? 0 : 3);
    });
    DBEngine().SetLockWait(100);
    DBEngine().SetReadLockWait(30000);
    auto onA = open();
    auto walk = onA->OpenRecordset("Client");
    walk->MoveFirst();
    ASSERT_TRUE(other.Signal());
    ASSERT_TRUE(other.IsReady());
    auto onB = DBEngine().Workspaces(0).OpenDatabase(folder.file(QStringLiteral("Autre.mdb")));
    EXPECT_EQ(onB->OpenRecordset("Client")->RecordCount(), 0);
    EXPECT_EQ(other.Finish(), 0) << "the other process could not write file A";
    walk->MoveNext();
    EXPECT_FALSE(walk->EOF());
}

TEST_F(OtherProcessesTest, AnOpeningWaitsForALastCloseAndAlwaysHoldsItsPlaceInTheLockFile)
{
    const QString ldb = LockFilePath(path);
    {
        // The other process's close outlasts the opening's bound: nothing is opened.
        DBEngine().SetReadLockWait(200);
        auto closer = ClosingStation(path, {0, 2});
        ASSERT_TRUE(closer->IsReady());
        EXPECT_EQ(errorOf([&] { open(); }), 3051);
        EXPECT_EQ(closer->Finish(), 0);
    }
    {
        // Within the bound, the opening waits the close out and is seen by the in-use check.
        DBEngine().SetReadLockWait(30000);
        auto closer = ClosingStation(path, {0, 2}, {}, 300);
        ASSERT_TRUE(closer->IsReady());
        closer->Go();
        auto db = open();
        EXPECT_EQ(closer->Finish(), 0);
        EXPECT_TRUE(LockFileInUse(ldb));
        EXPECT_TRUE(DatabaseInUse(ldb));
        addCodes(*db, "Client", {"C"});
        db->Close();
    }
    EXPECT_FALSE(LockFileInUse(ldb));
    EXPECT_TRUE(nothingBeside());
    EXPECT_EQ(count(), 3);
}

TEST_F(OtherProcessesTest, AReaderLastOutAfterAnotherProcesssWriteMakesTheFileWhole)
{
    // The other process writes and closes while this one has the file open for reading only.
    OtherProcess writer([this](int, int go) {
        if (!ReceiveByte(go))
            _exit(2);
        auto db = open();
        addCodes(*db, "Client", {"C"});
        _exit(errorOf([&] { db->Close(); }) == 0 ? 0 : 1);
    });
    auto reader = open(true);
    EXPECT_EQ(reader->OpenRecordset("Client")->RecordCount(), 2);
    DBEngine().Idle(dbFreeLocks);
    ASSERT_TRUE(writer.Signal());
    EXPECT_EQ(writer.Finish(), 0);
    EXPECT_TRUE(QFile::exists(path + "-wal")) << "the log is the reader's to apply";
    reader->Close();
    EXPECT_TRUE(nothingBeside());
    EXPECT_EQ(count(), 3);
}

TEST_F(OtherProcessesTest, AReaderWhoseCloseWaitsForItsTurnAppliesTheLogWrittenMeanwhile)
{
    // This process starts to close while a process stopped inside its close holds the turn; once
    // this one waits for its turn, the other process writes and closes, leaving its log, then the
    // stopped one goes on and this one is the last out.
    DBEngine().SetLockWait(60000); // the turn comes once the others are done, whatever the load
    OtherProcess writer([this](int, int go) {
        DBEngine().SetLockWait(100);
        if (!ReceiveByte(go))
            _exit(2);
        auto db = open();
        addCodes(*db, "Client", {"C"});
        _exit(errorOf([&] { db->Close(); }) == 0 ? 0 : 1);
    });
    auto stopped = ClosingStation(path, {2}, {0});
    ASSERT_TRUE(stopped->IsReady());
    auto reader = open(true);
    EXPECT_EQ(reader->OpenRecordset("Client")->RecordCount(), 2);
    DBEngine().Idle(dbFreeLocks);
    int written = -1;
    RefusedLockWatch waitingForItsTurn(LockFilePath(path), 2, [&] {
        writer.Signal();
        written = writer.Finish();
        stopped->Go();
    });
    reader->Close();
    EXPECT_TRUE(waitingForItsTurn.Fired());
    EXPECT_EQ(written, 0);
    EXPECT_EQ(stopped->Finish(), 0);
    EXPECT_TRUE(nothingBeside());
    EXPECT_EQ(count(), 3);
}

TEST_F(AnotherUsersProcessesTest, AFileInAFolderThatTheUserCannotWriteIntoIsReadAsItIs)
{
    // A backup on a read-only share, another user's folder: no lock file can be made there.
    for (const mode_t mode : {0644, 0666}) {
        SCOPED_TRACE(mode == 0644 ? "a file closed to writing" : "a file open to writing");
        ::chmod(QFile::encodeName(path).constData(), mode);
        shared.SetMode(0555);
        EXPECT_EQ(RunAs(user,
                        [this] {
                            return exitCode([this] {
                                auto db = open(true);
                                if (db->OpenRecordset("Client")->RecordCount() != 2)
                                    throw runtime::Error(1, QStringLiteral("records lost"));
                                db->Close();
                                if (DatabaseInUse(LockFilePath(path)))
                                    throw runtime::Error(2, QStringLiteral("in use"));
                            });
                        }),
                  0);
        shared.SetMode(0777);
        EXPECT_TRUE(nothingBeside());
    }
}

TEST_F(AnotherUsersProcessesTest, ALockFileClosedToWritingStillTakesThePlaceOfAProcessThatOpens)
{
    // As a lock file that another user made may be.
    const QString ldb = LockFilePath(path);
    {
        QFile made(ldb);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(ldb, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    {
        OtherProcess station([this](int ready, int go) {
            if (!user.Become())
                _exit(99);
            auto db = open();
            addCodes(*db, "Client", {"C"});
            SendByte(ready);
            ReceiveByte(go);
            _exit(exitCode([&] { db->Close(); }));
        });
        ASSERT_TRUE(station.IsReady());
        EXPECT_TRUE(LockFileInUse(ldb));
        EXPECT_TRUE(DatabaseInUse(ldb));
        EXPECT_EQ(station.Finish(), 0);
    }
    const auto readOnce = [this] {
        return exitCode([this] { open(true)->OpenRecordset("Client")->MoveLast(); });
    };
    for (int reads = 0; reads < 2; ++reads)
        EXPECT_EQ(RunAs(user, readOnce), 0);
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    EXPECT_FALSE(QFile::exists(path + "-shm"));
    EXPECT_EQ(RunAs(user, [&] { return DatabaseInUse(ldb) ? 1 : 0; }), 0);
    {
        // A writer that dies leaves its log, which the next such process applies on opening.
        OtherProcess dying([this](int ready, int) {
            if (!user.Become())
                _exit(99);
            auto db = open();
            addCodes(*db, "Client", {"D"});
            db->Execute("DELETE FROM Client WHERE Code = 'aucun'"); // committed into the log
            SendByte(ready);
            pause();
        });
        ASSERT_TRUE(dying.IsReady());
        kill(dying.Pid(), SIGKILL);
        EXPECT_EQ(dying.Finish(), 100 + SIGKILL);
    }
    EXPECT_TRUE(QFile::exists(path + "-wal"));
    // Nobody lives there: not in use, and asking writes nothing.
    EXPECT_EQ(RunAs(user, [&] { return DatabaseInUse(ldb) ? 1 : 0; }), 0);
    EXPECT_TRUE(QFile::exists(path + "-wal"));
    EXPECT_EQ(RunAs(user, readOnce), 0);
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    EXPECT_FALSE(LockFileInUse(ldb));
    EXPECT_EQ(count(), 4);
}

TEST_F(OtherProcessesTest, ACloseBesideAProcessStoppedInsideItsCloseEndsAndLeavesTheLogToIt)
{
    // A station writes, then closes while another process that has the file open has taken its
    // turn to close and stopped there. The station runs in a child, so that a close that waits
    // without a bound ends the test instead of hanging it.
    OtherProcess station([this](int ready, int go) {
        DBEngine().SetLockWait(100);
        auto db = open();
        addCodes(*db, "Client", {"C", "D"});
        db->Execute("DELETE FROM Client WHERE Code = 'aucun'"); // committed into the log
        SendByte(ready);
        ReceiveByte(go);
        _exit(errorOf([&] { db->Close(); }));
    });
    ASSERT_TRUE(station.IsReady());
    auto stopped = ClosingStation(path, {2}, {0});
    ASSERT_TRUE(stopped->IsReady());
    EXPECT_EQ(station.Finish(), 0) << "the close waited for the stopped process";
    EXPECT_EQ(stopped->Finish(), 0);
    // The log stayed beside the file: the next open applies it.
    EXPECT_EQ(count(), 4);
    EXPECT_TRUE(nothingBeside());
}

TEST_F(OtherProcessesTest, AProgramToldToEndStopsWaitingForAnotherProcess)
{
    auto closer = ClosingStation(path, {0, 2});
    ASSERT_TRUE(closer->IsReady());
    int opening[2];
    ASSERT_EQ(pipe(opening), 0);
    const pid_t station = fork();
    if (station == 0) {
        close(opening[0]);
        signal(SIGTERM, [](int) { InterruptWaits(); });
        DBEngine().SetReadLockWait(10 * 60 * 1000);
        if (!SendByte(opening[1]))
            _exit(2);
        _exit(errorOf([&] { open(); }) == 3051 ? 0 : 3);
    }
    close(opening[1]); // a child that fails ends the wait
    ASSERT_TRUE(ReceiveByte(opening[0]));
    usleep(100 * 1000); // inside its wait, most likely; told to end either way
    kill(station, SIGTERM);
    EXPECT_EQ(WaitBounded(station, 20000), 0);
    EXPECT_EQ(closer->Finish(), 0);
    close(opening[0]);
}

} // namespace
