// The levels of the workspace's transactions on one file, kept in step with SQLite's whatever
// fails.

#include "platform/dao/dao_p.h"

#include "platform/runtime/errors.h"

#include <sqlite3.h>

namespace dao::detail
{

void Store::savepoint()
{
    if (lostTransaction_) {
        ++savepoints_; // nested in a transaction SQLite ended: it holds nothing either
        return;
    }
    if (savepoints_ == 0) {
        commitPending();
        if (!readOnly_) {
            beginWrite();
        }
    }
    execTxn(QStringLiteral("SAVEPOINT dao_%1").arg(savepoints_ + 1));
    ++savepoints_;
}

void Store::loseTransaction(const runtime::Error &error)
{
    if (db_ && sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (!lostTransaction_)
        lostTransaction_ = error;
    forgetTransaction();
    schemaChanged();
}

void Store::endLostLevel()
{
    const runtime::Error error = *lostTransaction_;
    --savepoints_;
    if (savepoints_ == 0) {
        lostTransaction_.reset();
        try {
            commitPending(); // a read snapshot taken meanwhile
        } catch (const runtime::Error &) {
        }
    }
    throw error;
}

void Store::release()
{
    if (savepoints_ == 0)
        return;
    if (lostTransaction_)
        endLostLevel();
    resetWalks();
    if (savepoints_ > 1 || atomic_ > 0) {
        const int rc = runTxn(QStringLiteral("RELEASE dao_%1").arg(savepoints_));
        if (rc != SQLITE_OK) {
            loseTransaction(errorOf(rc));
            endLostLevel();
        }
        --savepoints_;
        return;
    }
    // The outermost level commits with its savepoint in place: a commit that a lock keeps from
    // proceeding leaves the transaction whole, to be committed again or rolled back.
    const WriteWait asWrite(*this);
    const int rc = runTxn(QStringLiteral("COMMIT"));
    if (rc == SQLITE_OK) {
        savepoints_ = 0;
        inTxn_ = false;
        readTxn_ = false;
        inWrite_ = false;
        return;
    }
    const runtime::Error error = errorOf(rc);
    if (sqlite3_get_autocommit(db_) == 0 && error.number() == 3218)
        throw error;
    // Its writes are lost, which this commit reports: nothing stays pending on the file.
    loseTransaction(error);
    endLostLevel();
}

void Store::rollbackTo()
{
    if (savepoints_ == 0)
        return;
    if (!lostTransaction_) {
        resetWalks();
        int rc = SQLITE_OK;
        if (savepoints_ == 1 && atomic_ == 0) {
            // The group holds this transaction only: it ends as a whole, so that nothing is
            // left to commit.
            rc = runTxn(QStringLiteral("ROLLBACK"));
            if (rc == SQLITE_OK || sqlite3_get_autocommit(db_) != 0) {
                savepoints_ = 0;
                forgetTransaction();
                schemaChanged();
                return;
            }
        } else {
            rc = runTxn(QStringLiteral("ROLLBACK TO dao_%1").arg(savepoints_));
            if (rc == SQLITE_OK)
                rc = runTxn(QStringLiteral("RELEASE dao_%1").arg(savepoints_));
            if (rc == SQLITE_OK) {
                --savepoints_;
                schemaChanged();
                counters_.clear();
                return;
            }
        }
        // SQLite ended the transaction itself, or cannot go back to the level: the whole
        // transaction ends.
        loseTransaction(errorOf(rc));
    }
    endLostLevel();
}

} // namespace dao::detail
