#include "platform/dao/dao_p.h"

#include "platform/runtime/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

#include <fcntl.h>
#include <unistd.h>

namespace dao
{

namespace
{

std::atomic<bool> waitsInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

} // namespace

void InterruptWaits()
{
    waitsInterrupted.store(true, std::memory_order_relaxed);
}

bool WaitsInterrupted()
{
    return waitsInterrupted.load(std::memory_order_relaxed);
}

QString LockFilePath(const QString &databasePath)
{
    const QFileInfo fi(databasePath);
    const QString base = fi.completeSuffix().isEmpty()
                             ? fi.fileName()
                             : fi.fileName().left(fi.fileName().lastIndexOf(QLatin1Char('.')));
    return fi.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".ldb");
}

bool LockFileInUse(const QString &ldbPath)
{
    const int fd = ::open(QFile::encodeName(ldbPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    const bool inUse = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return inUse;
}

namespace
{

/// A log that a writer that died left beside the database of this lock file, if any.
QStringList leftLogs(const QString &ldbPath)
{
    const QFileInfo ldb(ldbPath);
    QStringList databases;
    const QDir folder = ldb.absoluteDir();
    const QString base = ldb.completeBaseName();
    for (const QString &log : folder.entryList({base + QStringLiteral(".*-wal")}, QDir::Files)) {
        const QString database = folder.filePath(log.chopped(4));
        if (LockFilePath(database).compare(ldb.absoluteFilePath(), Qt::CaseInsensitive) == 0)
            databases << database;
    }
    return databases;
}

} // namespace

bool DatabaseInUse(const QString &ldbPath)
{
    if (LockFileInUse(ldbPath))
        return true;
    // Nobody has the database open, yet a writer's log is there: a writer that died. An open
    // applies it; where that cannot be done the file is not whole on its own.
    for (const QString &database : leftLogs(ldbPath)) {
        try {
            detail::Store::open(database, true);
        } catch (const runtime::Error &) {
            // Judged by what is left beside it.
        }
        if (QFileInfo::exists(database + QStringLiteral("-wal")) && !LockFileInUse(ldbPath))
            return true;
    }
    return false;
}

} // namespace dao
