#include "platform/dao/dao_p.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace dao
{

namespace
{

const QString Log = QStringLiteral("-wal");
const QString Journal = QStringLiteral("-journal");
const QString Index = QStringLiteral("-shm");

/// What a file begins with, as found at one moment.
struct Head {
    bool exists = false;
    QByteArray bytes;
    bool operator==(const Head &) const = default;
};

Head headOf(const QString &file, int n)
{
    Head head;
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return head;
    head.exists = true;
    head.bytes.resize(n);
    qsizetype got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, head.bytes.data() + got, size_t(n - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    head.bytes.truncate(got);
    ::close(fd);
    return head;
}

/// Copies `from` into `to` (replaced). False when `from` is not there (any longer); a failure
/// to read raises 3043 for `database`, a failure to write 3026 on a full disk, else 3043, for
/// `to`, which is then removed.
bool copyBytes(const QString &from, const QString &to, const QString &database)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (errno == ENOENT)
            return false;
        detail::raise(3043, database);
    }
    const int out = ::open(QFile::encodeName(to).constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        detail::raise(error == ENOSPC || error == EDQUOT ? 3026 : 3043, to);
    }
    const auto fail = [&](int number, const QString &named) {
        ::close(in);
        ::close(out);
        QFile::remove(to);
        detail::raise(number, named);
    };
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(3043, database);
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, block.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                fail(errno == ENOSPC || errno == EDQUOT ? 3026 : 3043, to);
            done += w;
        }
    }
    ::close(in);
    if (::close(out) != 0 && errno != EINTR)
        fail(errno == ENOSPC || errno == EDQUOT ? 3026 : 3043, to);
    return true;
}

void removeCopy(const QString &copy)
{
    for (const QString &suffix : {QString(), Log, Index, Journal})
        QFile::remove(copy + suffix);
}

/// Makes the copy whole where it lies: its log applied, a journal rolled back, then rollback
/// mode with nothing beside it. A copy that SQLite cannot read is left to its reader to say so.
void makeWhole(const QString &copy)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(copy).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    bool whole = false;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_stmt *st = nullptr;
        // Reading page 1 rolls a journal back or takes the log up; leaving WAL mode applies the
        // log into the file and removes it.
        rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                const auto *mode = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
                whole = mode && std::strcmp(mode, "delete") == 0;
                rc = SQLITE_OK;
            }
        }
        if (const int ended = sqlite3_finalize(st); rc == SQLITE_OK)
            rc = ended;
    }
    const int code = rc & 0xff;
    if (code == SQLITE_FULL || code == SQLITE_IOERR) {
        try {
            detail::raiseSqlite(db, rc, copy);
        } catch (...) {
            sqlite3_close_v2(db);
            removeCopy(copy);
            throw;
        }
    }
    sqlite3_close_v2(db);
    if (whole) {
        // A journal that was not a dead writer's (its header wiped) is no use to anybody.
        QFile::remove(copy + Journal);
        QFile::remove(copy + Index);
    }
}

} // namespace

bool ReadsInPlace(const QString &path)
{
    if (QFileInfo::exists(path + Log) || QFileInfo(path + Journal).size() > 0)
        return false;
    const Head head = headOf(path, 20);
    // Bytes 18 and 19: 1 and 1 in rollback-journal mode, 2 and 2 in WAL mode.
    return !head.bytes.startsWith(QByteArray("SQLite format 3\0", 16)) || head.bytes.size() < 20 ||
           (head.bytes.at(18) == 1 && head.bytes.at(19) == 1);
}

void CopyForReading(const QString &database, const QString &copy)
{
    const QString source = QFileInfo(database).absoluteFilePath();
    if (database.isEmpty() || !QFileInfo(source).isFile())
        detail::raise(3024, database);
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0;; ++attempt) {
        removeCopy(copy);
        // A log's header holds its salts, which change when it starts again; a journal's, the
        // nonce of its transaction. The file's header changes with every commit into it, and
        // with the switch back to rollback mode that applying a log ends with.
        const Head file = headOf(source, 100);
        const Head log = headOf(source + Log, 32);
        const Head journal = headOf(source + Journal, 28);
        bool same = copyBytes(source, copy, database);
        if (same && log.exists)
            same = copyBytes(source + Log, copy + Log, database) && headOf(copy + Log, 32) == log;
        if (same && journal.exists)
            same = copyBytes(source + Journal, copy + Journal, database) &&
                   headOf(copy + Journal, 28) == journal;
        same = same && headOf(source, 100) == file && headOf(source + Log, 32) == log &&
               headOf(source + Journal, 28).exists == journal.exists;
        if (same)
            break;
        if (WaitsInterrupted() || waited.elapsed() >= DBEngine().ReadLockWait()) {
            removeCopy(copy);
            detail::raise(3218);
        }
        QThread::msleep(std::min(1 + attempt, 20));
    }
    makeWhole(copy);
}

} // namespace dao
