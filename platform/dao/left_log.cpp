#include "platform/dao/dao_p.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace dao
{

void TakeLeftLog(const QString &database, const QString &copy)
{
    const QString log = database + QStringLiteral("-wal");
    if (QFileInfo(log).size() == 0)
        return;
    // The copy's own index is rebuilt from its log: an index beside it would be another file's.
    QFile::remove(copy + QStringLiteral("-shm"));
    QFile::remove(copy + QStringLiteral("-wal"));
    QFile in(log);
    QFile out(copy + QStringLiteral("-wal"));
    if (!in.open(QIODevice::ReadOnly))
        detail::raise(3043, database);
    if (!out.open(QIODevice::WriteOnly))
        detail::raise(3043, copy);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            detail::raise(3043, database);
        if (out.write(chunk) != chunk.size()) {
            const bool full = errno == ENOSPC;
            out.close();
            QFile::remove(out.fileName());
            detail::raise(full ? 3026 : 3043, copy);
        }
    }
    if (!out.flush()) {
        out.close();
        QFile::remove(out.fileName());
        detail::raise(3026, copy);
    }
    out.close();
    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::WriteOwner);
    if (!detail::applyLeftLog(copy))
        detail::raise(3043, copy);
}

} // namespace dao
