// Workspace transactions when a write or a commit fails: SQLite may end the transaction itself
// (a full disk, a damaged page); the workspace and every file stay in step with it, and the next
// transaction of the process commits.

#include "dao_fixture.h"
#include "support/damaged_page.h"
#include "support/full_disk.h"

#include <QFile>

using namespace dao;
using namespace dao_test;

namespace
{

class TransactionTest : public DaoTest
{
protected:
    QString other = folder.file(QStringLiteral("Autre.mdb"));

    void SetUp() override
    {
        auto db = create();
        createTable(*db, "Client", {{"Code", dbText, 8, true}, {"Libelle", dbText, 255}},
                    {{"Code", "Code", true, true}});
        QStringList many;
        for (int i = 0; i < 400; ++i)
            many << QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
        addCodes(*db, "Client", many);
        db->Close();
        create2()->Close();
    }
    void TearDown() override { EXPECT_EQ(DBEngine().Workspaces(0).TransactionLevel(), 0); }

    /// The codes of `file`'s Client table as another process would read them: what was
    /// committed, with nothing left beside the file once every open is closed.
    QStringList committed(const QString &file)
    {
        EXPECT_FALSE(QFile::exists(file + "-wal")) << qPrintable(file);
        auto db = DBEngine().Workspaces(0).OpenDatabase(file, Variant(), Variant(true));
        return codes(*db, "Client");
    }

    static void addCode(Database &db, const QString &code)
    {
        auto rs = db.OpenRecordset("Client");
        rs->AddNew();
        rs->Fields("Code").SetValue(code);
        rs->Update();
    }
};

TEST_F(TransactionTest, ADamagedPageEndsItsTransactionAndTheProcessNextOnesCommit)
{
    const std::vector<int> leaves = testing_support::PagesOf(
        path, "SELECT pageno FROM dbstat WHERE name = 'Client' AND pagetype = 'leaf'");
    ASSERT_GE(leaves.size(), 3u);
    ASSERT_TRUE(testing_support::OverwritePage(path, leaves[1]));

    Workspace &ws = DBEngine().Workspaces(0);
    auto damaged = ws.OpenDatabase(path);
    auto healthy = ws.OpenDatabase(other);
    ws.BeginTrans();
    addCode(*healthy, "ANNULE");
    EXPECT_EQ(errorOf([&] { damaged->Execute("UPDATE Client SET Libelle = 'x'"); }), 3049);
    const int rollback = errorOf([&] { ws.Rollback(); });
    EXPECT_TRUE(rollback == 0 || rollback == 3049) << rollback;
    EXPECT_EQ(ws.TransactionLevel(), 0);

    // The next transactions, of either file, are the process's own and commit.
    ws.BeginTrans();
    addCode(*healthy, "A");
    ws.CommitTrans();
    ws.BeginTrans();
    addCode(*healthy, "B");
    ws.BeginTrans();
    addCode(*healthy, "C");
    ws.CommitTrans();
    ws.CommitTrans();
    EXPECT_EQ(ws.TransactionLevel(), 0);
    healthy->Close();
    errorOf([&] { damaged->Close(); });
    EXPECT_EQ(committed(other), (QStringList{"A", "B", "C"}));
}

TEST_F(TransactionTest, ACommitThatFailsEndsTheTransactionAndLeavesNothingPending)
{
    Workspace &ws = DBEngine().Workspaces(0);
    auto db = ws.OpenDatabase(path);
    auto db2 = ws.OpenDatabase(other);
    db->Execute("DELETE FROM Client"); // committed: the file now writes through its log
    db2->Execute("DELETE FROM Client");
    struct Case {
        const char *name;
        const char *code;
        int levels;
    };
    for (const Case &c : {Case{"one level", "UN", 1}, Case{"nested", "DEUX", 2}}) {
        SCOPED_TRACE(c.name);
        int commit = 0;
        {
            testing_support::FullDisk full(folder.path(), 0);
            for (int i = 0; i < c.levels; ++i)
                ws.BeginTrans();
            addCode(*db, "PERDU");
            addCode(*db2, "PERDU2");
            for (int i = 1; i < c.levels; ++i)
                ws.CommitTrans();
            commit = errorOf([&] { ws.CommitTrans(); });
            EXPECT_TRUE(full.Filled());
        }
        EXPECT_TRUE(commit == 3026 || commit == 3043) << commit;
        EXPECT_EQ(ws.TransactionLevel(), 0);
        // With room again, the files take writes and transactions as before: the failure was
        // told by the commit, nothing of it stays pending.
        ws.BeginTrans();
        addCode(*db, c.code);
        ws.CommitTrans();
    }
    addCode(*db, "APRES");
    db->Close();
    db2->Close();
    EXPECT_EQ(committed(path), (QStringList{"APRES", "DEUX", "UN"}));
    EXPECT_EQ(committed(other), QStringList{});
}

// Only the opens of a file hold its connection beyond a call: the objects a closed database
// leaves behind (its recordsets, the integrity check's use of the file, an earlier open) do not
// keep its last close from telling that the file was not left whole, nor does the last open's
// being read-only.
TEST_F(TransactionTest, ALastCloseSaysItCouldNotLeaveTheFileWholeWhateverObjectsRemain)
{
    Workspace &ws = DBEngine().Workspaces(0);
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "the last open reads" : "the last open writes");
        auto earlier = ws.OpenDatabase(path);
        auto db = ws.OpenDatabase(path, Variant(), Variant(readOnly));
        auto rs = db->OpenRecordset("Client");
        Database &writer = readOnly ? *earlier : *db;
        addCode(writer, readOnly ? "LECTEUR" : "NOUVEAU");
        writer.Execute("DELETE FROM Client WHERE Code = 'aucun'"); // committed, into the log
        EXPECT_TRUE(DatabaseIsWhole(path));
        EXPECT_EQ(errorOf([&] { earlier->Close(); }), 0)
            << "not the last: the log stays to the last";
        int error = 0;
        {
            testing_support::FullDisk full(folder.path(), 0);
            error = errorOf([&] { db->Close(); });
        }
        EXPECT_TRUE(error == 3026 || error == 3043) << error;
        rs.reset();
        EXPECT_TRUE(QFile::exists(path + "-wal")) << "the log is left for the next open";
        // The next open applies the log.
        ws.OpenDatabase(path, Variant(), Variant(true))->Close();
    }
    EXPECT_EQ(committed(path).size(), 402);
}

} // namespace
