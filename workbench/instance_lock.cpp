#include "workbench/instance_lock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace workbench
{

QString FichierVerrouInstance()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QDir(runtimeDir).exists())
        return QDir(runtimeDir).filePath(QStringLiteral("migrel.lock"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("migrel-%1.lock").arg(::getuid()));
}

bool VerrouInstance::Prend()
{
    if (fd_ >= 0)
        return true;
    const QByteArray path = QFile::encodeName(FichierVerrouInstance());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    // flock belongs to the open file description: a second open, even in this process, is
    // refused while the first holds it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool pris = errno == EWOULDBLOCK;
        ::close(fd);
        return !pris;
    }
    fd_ = fd;
    return true;
}

void VerrouInstance::Libere()
{
    if (fd_ < 0)
        return;
    ::close(fd_); // closing the only descriptor releases the lock
    fd_ = -1;
}

} // namespace workbench
