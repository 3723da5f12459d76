#include "platform/dao/dao_p.h"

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

bool DatabaseInUse(const QString &ldbPath)
{
    // A log that a writer that died left is no use: applying it here would write into a file
    // that its caller means only to read or copy.
    return LockFileInUse(ldbPath);
}

} // namespace dao
