// What makes a database's writes last: the log it writes through, the syncs that put its commits
// on the disk, and the last close that makes the file whole again.

#include "platform/dao/dao_p.h"
#include "platform/dao/lock_bytes.h"

#include "platform/runtime/errors.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace dao::detail
{

void Store::settleJournal()
{
    if (wal_ || readOnly_)
        return;
    // WAL lets other processes read while this one writes, and a commit never waits for their
    // readers; it stays until the last close. Switching needs the file to itself for a moment.
    const WriteWait asWrite(*this);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        sqlite3_stmt *st = nullptr;
        // This file's mode only: a file attached for a statement is not this store's to switch.
        int rc = sqlite3_prepare_v2(db_, "PRAGMA main.journal_mode=WAL", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            const bool wal = rc == SQLITE_ROW &&
                             QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                                     .compare("wal", Qt::CaseInsensitive) == 0;
            // The switch is committed as the statement ends: a header that could not be
            // written leaves the file on its rollback journal.
            const int ended = sqlite3_finalize(st);
            if (rc == SQLITE_ROW && ended != SQLITE_OK)
                rc = ended;
            else if (rc == SQLITE_ROW)
                wal_ = wal;
        }
        if (rc == SQLITE_ROW)
            break; // WAL, or a file that cannot have it (it then keeps its rollback journal)
        const int code = rc & 0xff;
        if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
            fail(rc);
        if (WaitsInterrupted() || waited.elapsed() >= DBEngine().LockWait())
            raise(3218);
        QThread::msleep(20);
    }
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (wal_ && ldbFd_ >= 0) {
        // Tells the other processes' last closes that this one writes through the log.
        flock writer = writerByte(F_RDLCK);
        fcntl(ldbFd_, F_OFD_SETLK, &writer);
    }
}

void Store::flush()
{
    raisePending();
    commitPending();
    if (!db_ || readOnly_ || !wrote_)
        return;
    // Commits are grouped and synced only now and then (a checkpoint, the last close), so that a
    // conversion does not pay a sync per record: a crash of the process keeps them, a power loss
    // may not. A sync of the log puts every commit it holds on the disk; SQLite's own file object
    // also syncs the folder once after making the log, so that its name lasts too.
    sqlite3_file *file = nullptr;
    const int which = wal_ ? SQLITE_FCNTL_JOURNAL_POINTER : SQLITE_FCNTL_FILE_POINTER;
    if (sqlite3_file_control(db_, "main", which, &file) != SQLITE_OK || !file || !file->pMethods)
        return;
    if (file->pMethods->xSync(file, SQLITE_SYNC_NORMAL) != SQLITE_OK)
        raise(3043, path_);
    if (!wal_) {
        // A file that cannot have a log commits through a rollback journal, removed at each
        // commit: until its folder is synced, the journal may come back and undo the commit.
        const int folder = ::open(QFile::encodeName(QFileInfo(path_).path()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = folder >= 0 && (::fsync(folder) == 0 || errno == EINVAL);
        if (folder >= 0)
            ::close(folder);
        if (!synced)
            raise(3043, path_);
    }
}

std::optional<runtime::Error> Store::closeFile()
{
    if (closed_)
        return std::nullopt;
    closed_ = true;
    try {
        commitPending();
    } catch (const runtime::Error &) {
        // The last commit point already holds every record an earlier commit saved.
    }
    const bool mayWrite = db_ && !readOnly_ && sqlite3_get_autocommit(db_) != 0;
    noWait_ = true;
    if (mayWrite && wal_ && ldbFd_ >= 0 && !anotherWriterHasTheFileOpen()) {
        // Beside mere readers the log is copied into the file, before the turn to close so that
        // the turn lasts a moment. While another process that writes has the file open the log
        // is left to it: a checkpoint takes the write lock and would hold that process's writes
        // through the copy and the disk's sync. Whatever fails here, the last one out redoes.
        sqlite3_exec(db_, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
    }
    int rc = SQLITE_OK;
    const bool turn = ldbFd_ >= 0 && takeClosingTurn();
    const bool holdsLockFile = turn && lockFileWritable(ldbFd_);
    flock ex = byteZero(F_WRLCK);
    // Alone among the engine's processes; without a lock file, SQLite's own exclusive lock
    // decides, as it does for a lock file that this process cannot hold to itself.
    const bool last =
        holdsLockFile ? fcntl(ldbFd_, F_OFD_SETLK, &ex) == 0 : turn && noOtherPlace(ldbFd_);
    // Looked for once last: another process may have written and closed while this one waited
    // for its turn.
    const bool logged = mayWrite && (wal_ || QFileInfo::exists(path_ + QStringLiteral("-wal")));
    if (logged && (last || ldbFd_ < 0)) {
        // A read first shows the connection the log that another process began since its last
        // read; leaving WAL mode then takes the file's exclusive lock, refused at once while
        // any other connection has the file open; with it, the log is applied and removed.
        // Openers wait for the lock file meanwhile (for that lock, where this process cannot
        // hold the lock file to itself).
        sqlite3_exec(db_, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=DELETE", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                wal_ = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                           .compare("wal", Qt::CaseInsensitive) == 0;
                rc = SQLITE_OK;
            }
        }
        // The switch is committed as the statement ends: a header that could not be written
        // leaves the file on its log.
        if (const int ended = sqlite3_finalize(st); rc == SQLITE_OK)
            rc = ended;
        if (rc != SQLITE_OK)
            rc = sqlite3_extended_errcode(db_);
    }
    noWait_ = false;
    if (db_ && (ldbFd_ >= 0 || (!wrote_ && !wal_))) {
        // A log left beside the file is the last one out's to apply, through the lock file, which
        // says so when it cannot; without a lock file, a log left by a process that died is not
        // this connection's to apply on its way out.
        int off = 0;
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &off);
    }
    closeConnection();
    if (ldbFd_ >= 0) {
        if (last && holdsLockFile)
            ::unlink(QFile::encodeName(ldbPath_).constData());
        ::close(ldbFd_);
        ldbFd_ = -1;
    }
    const int code = rc & 0xff;
    if (rc == SQLITE_OK || code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return std::nullopt;
    // A full disk: the file alone would lack what its log holds.
    try {
        raiseSqlite(nullptr, rc, path_);
    } catch (const runtime::Error &e) {
        return e;
    }
    return std::nullopt;
}

bool Store::anotherWriterHasTheFileOpen() const
{
    if (ldbFd_ < 0)
        return true; // unknown: the engine's own exclusive lock decides
    flock probe = writerByte(F_WRLCK);
    return fcntl(ldbFd_, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

bool Store::takeClosingTurn()
{
    // Another process's turn lasts a moment, unless that process is stopped inside its close.
    QElapsedTimer waited;
    waited.start();
    // A lock file closed to writing takes only a shared turn: the others' turns wait for it, yet
    // two such processes closing at once may both leave the log to the next open.
    const short type = lockFileWritable(ldbFd_) ? F_WRLCK : F_RDLCK;
    for (int attempt = 0;; ++attempt) {
        flock closing = closingByte(type);
        if (fcntl(ldbFd_, F_OFD_SETLK, &closing) == 0)
            return true;
        if ((errno != EAGAIN && errno != EACCES) || waited.elapsed() >= DBEngine().LockWait())
            return false;
        QThread::msleep(std::min(1 + attempt, 20));
    }
}

} // namespace dao::detail
