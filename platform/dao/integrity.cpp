#include "platform/dao/dao_p.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace dao
{

namespace
{

/// Waits for another process's lock within the read wait; ends at once once waits are
/// interrupted.
int waitForLock(void *since, int count)
{
    auto *waited = static_cast<QElapsedTimer *>(since);
    if (count == 0)
        waited->start();
    const qint64 left = DBEngine().ReadLockWait() - waited->elapsed();
    if (WaitsInterrupted() || left <= 0)
        return 0;
    QThread::msleep(qMin<qint64>(std::min(1 + count, 50), left));
    return 1;
}

/// SQLite's integrity check of the whole file `native`, on a read-only connection of its own:
/// every page counted once, every index matched against its table. Writes nothing, beside the
/// file or in it. Raises for `path` what is not damage (a lock held past the read wait, ...).
bool integrityCheck(const QByteArray &native, const QString &path)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        detail::raise(rc == SQLITE_CANTOPEN ? 3051 : 3343, path);
    }
    QElapsedTimer waited;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, &waitForLock, &waited);
    sqlite3_stmt *st = nullptr;
    // The first fault found is enough.
    rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr);
    bool whole = false;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            whole = text && std::strcmp(text, "ok") == 0;
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    const int code = rc & 0xff;
    if (rc != SQLITE_OK && code != SQLITE_CORRUPT && code != SQLITE_NOTADB) {
        try {
            detail::raiseSqlite(db, rc, path);
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
    }
    sqlite3_close(db);
    return whole;
}

} // namespace

bool DatabaseIsWhole(const QString &path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        detail::raise(3024, path);
    if (fi.isDir())
        detail::raise(3343, path);
    QFile file(fi.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        detail::raise(3051, path);
    const QByteArray header = file.read(100);
    file.close();
    if (!header.startsWith(QByteArray("SQLite format 3\0", 16)))
        detail::raise(3343, path);
    if (header.size() < 100)
        return false;
    // A file cut short, even by one byte, has lost the end of its last page.
    const int size = (quint8(header.at(16)) << 8) | quint8(header.at(17));
    const qint64 pageSize = size == 1 ? 65536 : size;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || fi.size() % pageSize != 0)
        return false;

    // A file in rollback mode with nothing beside it is read where it lies, which writes
    // nothing. Another one is read through a copy: reading a log where it lies writes the index
    // beside it, and a log or a journal that a writer that died left would be applied into the
    // file.
    if (ReadsInPlace(fi.absoluteFilePath()))
        return integrityCheck(QFile::encodeName(fi.absoluteFilePath()), path);
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("copie.db"));
    if (!scratch.isValid())
        detail::raise(3043, path);
    CopyForReading(fi.absoluteFilePath(), copy);
    return integrityCheck(QFile::encodeName(copy), path);
}

} // namespace dao
