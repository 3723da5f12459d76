#include "platform/files/files.h"

#include "platform/files/paths.h"
#include "platform/runtime/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <dirent.h>

namespace files
{

namespace
{

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastPart(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool hasWildcard(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// A folder in which files may be deleted by pattern: an empty or relative folder would mean the
// working folder, the root would mean everything.
bool deletableFolder(const QString &folder)
{
    return !folder.trimmed().isEmpty() && QDir::isAbsolutePath(folder) &&
           QDir::cleanPath(folder) != QLatin1String("/");
}

// The error that reading the entries of `folder` meets, 0 when it can be read or does not
// exist: QDir lists a folder that cannot be read as an empty one.
int listingError(const QString &folder)
{
    if (DIR *dir = ::opendir(QFile::encodeName(folder).constData())) {
        ::closedir(dir);
        return 0;
    }
    switch (errno) {
    case ENOENT:
    case ENOTDIR: return 0;
    case EACCES:
    case EPERM: return err::PermissionDenied;
    default: return err::PathFileAccess;
    }
}

} // namespace

namespace
{

/// FileCopy's checks: the source file as found, opened for reading, and the destination's path.
QString openCopy(QFile &in, const QString &source, const QString &destination)
{
    const QFileInfo from(ResolveNoCase(source));
    if (!from.exists())
        runtime::Raise(err::FileNotFound, source);
    if (from.isDir())
        runtime::Raise(err::PathFileAccess, source);
    const QString target = ResolveNoCase(destination);
    if (!QFileInfo(parentOf(target)).isDir())
        runtime::Raise(err::PathNotFound, destination);
    const QFileInfo to(target);
    if (to.isDir() || (to.exists() && !to.isWritable()))
        runtime::Raise(err::PathFileAccess, destination);
    in.setFileName(from.filePath());
    if (!in.open(QIODevice::ReadOnly))
        runtime::Raise(err::PermissionDenied, source);
    return target;
}

void copyBlocks(QFile &in, QFileDevice &out, const QString &source, const QString &destination)
{
    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray block = in.read(chunk);
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            runtime::Raise(err::PathFileAccess, source);
        if (out.write(block) != block.size())
            runtime::Raise(err::PathFileAccess, destination);
    }
}

} // namespace

void FileCopy(const QString &source, const QString &destination)
{
    QFile in;
    const QString target = openCopy(in, source, destination);
    // Written aside and renamed over the old file, so that a failed copy leaves it whole.
    QSaveFile out(target);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        runtime::Raise(err::PathFileAccess, destination);
    copyBlocks(in, out, source, destination);
    if (!out.commit())
        runtime::Raise(err::PathFileAccess, destination);
}

void FileCopyScratch(const QString &source, const QString &destination)
{
    QFile in;
    const QString target = openCopy(in, source, destination);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        runtime::Raise(err::PathFileAccess, destination);
    copyBlocks(in, out, source, destination);
    out.close();
    if (out.error() != QFileDevice::NoError)
        runtime::Raise(err::PathFileAccess, destination);
}

void Name(const QString &oldPath, const QString &newPath)
{
    const QFileInfo from(ResolveNoCase(oldPath));
    if (!from.exists())
        runtime::Raise(err::FileNotFound, oldPath);
    const QString resolvedNew = ResolveNoCase(newPath);
    const QFileInfo existing(resolvedNew);
    // Renaming an entry to its own name in another case is allowed; any other entry is in the way.
    const bool self = existing.exists() && existing.canonicalFilePath() == from.canonicalFilePath();
    if (existing.exists() && !self)
        runtime::Raise(err::FileAlreadyExists, newPath);
    const QString target = WithSlash(parentOf(resolvedNew)) + lastPart(newPath);
    if (!QFileInfo(parentOf(resolvedNew)).isDir())
        runtime::Raise(err::PathNotFound, newPath);
    const bool done = from.isDir() ? QDir().rename(from.filePath(), target)
                                   : QFile::rename(from.filePath(), target);
    if (!done)
        runtime::Raise(err::PathFileAccess, oldPath);
}

void Kill(const QString &path)
{
    if (!deletableFolder(parentOf(path)))
        runtime::Raise(err::PathFileAccess, path);
    const QString name = lastPart(path);
    if (hasWildcard(name)) {
        if (DeleteFiles(parentOf(path), name) == 0)
            runtime::Raise(err::FileNotFound, path);
        return;
    }
    const QFileInfo info(ResolveNoCase(path));
    if (!info.isFile())
        runtime::Raise(err::FileNotFound, path);
    if (!QFile::remove(info.filePath()))
        runtime::Raise(err::PathFileAccess, path);
}

int DeleteFiles(const QString &folder, const QString &pattern)
{
    if (!deletableFolder(folder))
        runtime::Raise(err::PathFileAccess, folder);
    const QString resolved = WithSlash(ResolveNoCase(folder));
    int deleted = 0;
    for (const QString &name : ListFolder(resolved, pattern, Entries::Files)) {
        if (!QFile::remove(resolved + name))
            runtime::Raise(err::PathFileAccess, resolved + name);
        ++deleted;
    }
    return deleted;
}

void MkDir(const QString &path)
{
    QString cleaned = path;
    while (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    const QString resolved = ResolveNoCase(cleaned);
    if (QFileInfo::exists(resolved))
        runtime::Raise(err::PathFileAccess, path);
    if (!QFileInfo(parentOf(resolved)).isDir())
        runtime::Raise(err::PathNotFound, path);
    if (!QDir().mkdir(resolved))
        runtime::Raise(err::PathFileAccess, path);
}

void RmDir(const QString &path)
{
    const QFileInfo info(ResolveNoCase(path));
    if (!info.isDir())
        runtime::Raise(err::PathNotFound, path);
    if (!QDir().rmdir(info.filePath()))
        runtime::Raise(err::PathFileAccess, path);
}

qint64 FileLen(const QString &path)
{
    const QFileInfo info(ResolveNoCase(path));
    if (!info.isFile())
        runtime::Raise(err::FileNotFound, path);
    return info.size();
}

bool FileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(ResolveNoCase(path)).isFile();
}

bool FolderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(ResolveNoCase(path)).isDir();
}

QStringList ListFolder(const QString &folder, const QString &pattern, Entries which,
                       bool withHidden)
{
    QDir::Filters filters = QDir::NoDotAndDotDot | QDir::Hidden;
    if (which != Entries::Folders)
        filters |= QDir::Files;
    if (which != Entries::Files)
        filters |= QDir::Dirs;
    const QString base = folder.isEmpty() ? QStringLiteral(".") : ResolveNoCase(folder);
    if (const int error = listingError(base))
        throw runtime::Error(error,
                             runtime::ErrorDescription(error) + QStringLiteral(" : ") + base);
    QStringList names;
    for (const QString &name : QDir(base).entryList(filters, QDir::Name | QDir::IgnoreCase)) {
        if ((withHidden || !IsHidden(name)) && MatchesPattern(name, pattern))
            names.append(name);
    }
    return names;
}

} // namespace files
