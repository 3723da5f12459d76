#include "dao_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace dao;
using namespace dao_test;

namespace
{

class SharingTest : public DaoTest
{
protected:
    void SetUp() override
    {
        auto db = create();
        createTable(*db, "Client", {{"Code", dbText, 8, true}}, {{"Code", "Code", true, true}});
    }

    static void add(Database &db, const QString &code)
    {
        auto rs = db.OpenRecordset("Client");
        rs->AddNew();
        rs->Fields("Code").SetValue(code);
        rs->Update();
    }

    QStringList filesBeside() const
    {
        return QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    }
};

TEST_F(SharingTest, LockFileLivesWhileTheDatabaseIsOpen)
{
    const QString ldb = LockFilePath(path);
    EXPECT_EQ(QFileInfo(ldb).fileName(), "Fortem.ldb");
    EXPECT_FALSE(QFile::exists(ldb));
    {
        auto a = open();
        auto b = open();
        EXPECT_TRUE(LockFileInUse(ldb));
        a->Close();
        EXPECT_TRUE(LockFileInUse(ldb)); // the other open still holds it
    }
    EXPECT_FALSE(QFile::exists(ldb));
    // One left by a process that died is not in use, and is replaced at the next open.
    {
        QFile stale(ldb);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("left over");
    }
    EXPECT_FALSE(LockFileInUse(ldb));
    {
        auto db = open();
        EXPECT_TRUE(LockFileInUse(ldb));
    }
    EXPECT_FALSE(QFile::exists(ldb));
}

TEST_F(SharingTest, ClosedDatabaseIsOneSelfContainedFile)
{
    {
        auto db = open();
        for (int i = 0; i < 50; ++i)
            add(*db, QString::number(i));
        EXPECT_TRUE(filesBeside().contains("Fortem.ldb"));
    }
    EXPECT_EQ(filesBeside(), QStringList({"Fortem.mdb"}));
    const QByteArray head = bytes(path);
    EXPECT_EQ(int(head.at(18)), 1); // rollback journal again, not WAL
    auto again = open();
    EXPECT_EQ(again->OpenRecordset("Client")->RecordCount(), 50);
}

TEST_F(SharingTest, ReadOnlyOpenNeverModifiesTheFile)
{
    {
        auto db = open();
        add(*db, "A");
    }
    const QByteArray before = bytes(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    {
        auto db = open(true);
        EXPECT_FALSE(db->Updatable());
        auto rs = db->OpenRecordset("Client");
        EXPECT_EQ(rs->RecordCount(), 1);
        EXPECT_EQ(errorOf([&] { rs->AddNew(); }), 3027);
        EXPECT_EQ(filesBeside(), QStringList({"Fortem.ldb", "Fortem.mdb"}));
        // A transaction of the workspace leaves a file opened for reading alone.
        auto other = DaoTest::create2();
        DBEngine().Workspaces(0).BeginTrans();
        add(*other, "X");
        DBEngine().Workspaces(0).CommitTrans();
    }
    EXPECT_EQ(bytes(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
}

TEST_F(SharingTest, OpeningBadFilesRaisesAndLeavesThemAsTheyWere)
{
    const QString text = folder.file("Texte.mdb");
    const QString empty = folder.file("Vide.mdb");
    const QString truncated = folder.file("Coupe.mdb");
    const QString readOnly = folder.file("Lecture.mdb");
    {
        QFile f(text);
        f.open(QIODevice::WriteOnly);
        f.write("Ceci n'est pas une base de données.\r\n");
    }
    QFile(empty).open(QIODevice::WriteOnly);
    {
        QFile f(truncated);
        f.open(QIODevice::WriteOnly);
        f.write(bytes(path).left(40));
    }
    QFile::copy(path, readOnly);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup);
    struct Case {
        QString file;
        bool readOnly;
        int error;
    };
    const std::vector<Case> cases = {
        {folder.file("Absent.mdb"), false, 3024},
        {text, false, 3343},
        {empty, false, 3343},
        {truncated, false, 3343},
        {readOnly, false, 3051},
        {readOnly, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QByteArray before = bytes(c.file);
        EXPECT_EQ(errorOf([&] {
                      DBEngine().Workspaces(0).OpenDatabase(c.file, Variant(), Variant(c.readOnly));
                  }),
                  c.error);
        EXPECT_EQ(bytes(c.file), before);
        EXPECT_FALSE(QFile::exists(LockFilePath(c.file)));
    }
}

TEST_F(SharingTest, TwoOpensInOneProcessSeeEachOthersRecords)
{
    auto a = open();
    auto b = open();
    add(*a, "A");
    EXPECT_EQ(b->OpenRecordset("Client")->RecordCount(), 1);
    add(*b, "B");
    auto rs = a->OpenRecordset("Client");
    rs->SetIndex("Code");
    rs->Seek("=", {"b"});
    EXPECT_FALSE(rs->NoMatch());
}

TEST_F(SharingTest, ClosingADatabaseClosesItsRecordsetsAndTwiceDoesNoHarm)
{
    auto db = open();
    auto rs = db->OpenRecordset("Client");
    rs->AddNew();
    db->Close();
    EXPECT_FALSE(rs->IsOpen());
    EXPECT_EQ(errorOf([&] { rs->MoveFirst(); }), 3420);
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("Client"); }), 3420);
    db->Close();
    rs->Close();
    EXPECT_EQ(open()->OpenRecordset("Client")->RecordCount(), 0);
}

TEST_F(SharingTest, RollbackDiscardsAndCommitKeeps)
{
    auto db = open();
    Workspace &ws = DBEngine().Workspaces(0);
    ws.BeginTrans();
    add(*db, "A");
    ws.Rollback();
    EXPECT_EQ(db->OpenRecordset("Client")->RecordCount(), 0);
    ws.BeginTrans();
    add(*db, "B");
    ws.CommitTrans();
    EXPECT_EQ(errorOf([&] { ws.CommitTrans(); }), 3034);
    db->Close();
    EXPECT_EQ(open()->OpenRecordset("Client")->RecordCount(), 1);
}

TEST_F(SharingTest, WriteBlockedByAnotherProcessRaisesTheLockError)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other process holds the write lock for two seconds.
        auto db = DBEngine().Workspaces(0).OpenDatabase(path);
        DBEngine().Workspaces(0).BeginTrans();
        add(*db, "Autre");
        const char c = 'x';
        if (write(ready[1], &c, 1) != 1)
            _exit(2);
        sleep(2);
        DBEngine().Workspaces(0).CommitTrans();
        db->Close();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    DBEngine().SetLockWait(200);
    auto autre = create2();
    auto db = open();
    EXPECT_EQ(errorOf([&] { add(*db, "Moi"); }), 3218);

    // A transaction cannot begin while one of its databases is locked, and it leaves the
    // others out of any: rolling back a later transaction undoes its writes to them.
    Workspace &ws = DBEngine().Workspaces(0);
    EXPECT_EQ(errorOf([&] { ws.BeginTrans(); }), 3218);
    EXPECT_EQ(errorOf([&] { ws.CommitTrans(); }), 3034);
    db->Close();
    ws.BeginTrans();
    add(*autre, "Annule");
    ws.Rollback();
    EXPECT_EQ(autre->OpenRecordset("Client")->RecordCount(), 0);
    db = open();
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    DBEngine().SetLockWait(2000);
    add(*db, "Moi"); // once the lock is gone the write goes through
    EXPECT_EQ(db->OpenRecordset("Client")->RecordCount(), 2);
}

TEST_F(SharingTest, TablesAnotherProcessChangesAreSeenAfterACommitPoint)
{
    auto db = open();
    add(*db, "Moi");
    createTable(*db, "Ancienne", {{"Code", dbText, 8}});
    EXPECT_TRUE(db->OpenRecordset("Ancienne")->EOF());
    EXPECT_EQ(db->OpenRecordset("Client")->Fields().Count(), 1);
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("Fourn"); }), 3078);
    DBEngine().Idle(dbFreeLocks);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto other = DBEngine().Workspaces(0).OpenDatabase(path);
        createTable(*other, "Fourn", {{"Code", dbText, 8}});
        TableDef &client = other->TableDefs()("Client");
        client.Fields().Append(client.CreateField("Nom", dbText, 20));
        other->TableDefs().Delete("Ancienne");
        other->Close();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(db->OpenRecordset("Fourn")->EOF());
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("ancienne"); }), 3078);
    db->TableDefs().Delete("Fourn");
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("Fourn"); }), 3078);
    auto rs = db->OpenRecordset("Client");
    EXPECT_EQ(rs->Fields().Count(), 2);
    EXPECT_TRUE(rs->Fields("nom").Value().isNull());
}

TEST_F(SharingTest, KilledWriterLeavesEveryCommittedRecord)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto db = DBEngine().Workspaces(0).OpenDatabase(path);
        for (int i = 0; i < 100; ++i)
            add(*db, QString::number(i));
        DBEngine().Idle(dbFreeLocks); // a commit point
        for (int i = 100; i < 150; ++i)
            add(*db, QString::number(i));
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(LockFileInUse(LockFilePath(path)));
    auto db = open();
    const int n = db->OpenRecordset("Client")->RecordCount();
    EXPECT_GE(n, 100);
    EXPECT_LE(n, 150);
}

TEST_F(SharingTest, IdleIsCounted)
{
    const qint64 before = DBEngine().IdleCount();
    DBEngine().Idle(dbFreeLocks);
    EXPECT_EQ(DBEngine().IdleCount(), before + 1);
}

} // namespace
