// What a power loss keeps: a commit is on the disk once Flush has answered, whatever the power
// does afterwards; before it, the last commits may go (never the file's soundness).

#include "dao_fixture.h"
#include "support/power_loss_disk.h"

#include <QDir>

using namespace dao;
using namespace dao_test;

namespace
{

using testing_support::PowerLossDisk;

class PowerLossTest : public DaoTest
{
protected:
    QByteArray pristine;

    void SetUp() override
    {
        auto db = create();
        createTable(*db, "Client", {{"Code", dbText, 8, true}, {"Libelle", dbText, 255}},
                    {{"Code", "Code", true, true}});
        addCodes(*db, "Client", {"A", "B"});
        db->Close();
        pristine = bytes(path);
    }

    /// The folder with the file alone, as made.
    void fresh()
    {
        QDir dir(folder.path());
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
            dir.remove(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pristine);
    }

    /// Saves C and D, commits them, flushes when told to, then saves E and closes; the power
    /// goes at the `n`-th write or sync after the commit of C and D or their flush (0: after the
    /// close). Gives the calls made after that, and leaves the folder as the next start finds it.
    int run(bool flush, int n)
    {
        fresh();
        PowerLossDisk disk(folder.path());
        auto db = open();
        addCodes(*db, "Client", {"C", "D"});
        db->Execute("DELETE FROM Client WHERE Code = 'aucun'"); // a commit point
        if (flush)
            db->Flush();
        disk.LoseAt(n);
        addCodes(*db, "Client", {"E"});
        db->Close();
        const int calls = disk.Calls();
        disk.Restore();
        return calls;
    }

    /// The records as the next program finds them, once its opening for writing has done
    /// what a start does after a power loss (a hot journal rolled back, a log applied).
    QStringList stored()
    {
        open()->Close();
        EXPECT_TRUE(DatabaseIsWhole(path));
        auto db = open(true);
        return codes(*db, "Client");
    }
};

TEST_F(PowerLossTest, WhatFlushAnsweredIsKeptWheneverThePowerGoesAfterIt)
{
    const int calls = run(true, 0);
    ASSERT_GT(calls, 1);
    for (int n = 1; n <= calls + 1; ++n) {
        SCOPED_TRACE(QStringLiteral("the power going at write or sync %1 of %2 after the flush")
                         .arg(n)
                         .arg(calls)
                         .toStdString());
        run(true, n);
        const QStringList kept = stored();
        EXPECT_TRUE(kept == (QStringList{"A", "B", "C", "D"}) ||
                    kept == (QStringList{"A", "B", "C", "D", "E"}))
            << kept.join(' ').toStdString();
        if (HasFailure())
            return;
    }
}

// The disk drops what was not synced: a commit alone may go with the power, the file sound.
TEST_F(PowerLossTest, ACommitNotFlushedMayGoWithThePower)
{
    run(false, 1);
    EXPECT_EQ(stored(), (QStringList{"A", "B"}));
}

} // namespace
