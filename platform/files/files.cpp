#include "platform/files/files.h"

#include "platform/files/files_p.h"
#include "platform/files/paths.h"
#include "platform/runtime/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// Gives back a descriptor on every path.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    /// Hands the descriptor over to the caller, who closes it.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// A new file beside `final`, hidden, made with the permissions a new file takes; -1 with errno
// set when none can be made.
int createAside(const QString &final, QString &aside)
{
    const QString folder = WithSlash(parentOf(final));
    for (int attempt = 0; attempt < 100; ++attempt) {
        aside = folder + QLatin1Char('.') + lastPart(final) + QLatin1Char('.') +
                QString::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(QFile::encodeName(aside).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The permission bits of an existing entry.
std::optional<mode_t> permissionsOf(const QString &path)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info.st_mode & 07777;
}

// Syncs the folder of `path`, so that an entry renamed into it survives a power loss; a folder
// that cannot be synced (some file systems) has nothing more to say.
bool syncFolderOf(const QString &path)
{
    Descriptor folder(
        ::open(QFile::encodeName(parentOf(path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return false;
    return ::fsync(folder.get()) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

// Writes `final` through `fill`, aside and renamed over it once whole and on the disk, the folder
// synced after, so that a failed write leaves the old file as it was and no part of the new one;
// the new file takes `permissions` when given. A folder that takes no new file but whose file
// may be written has it written in place, and so has a `scratch` file, which is not forced to
// the disk either. `fill` writes to the descriptor it is given and answers false, with errno
// set, when a write fails. Errors name `destination`.
void writeReplacing(const QString &final, const QString &destination,
                    std::optional<mode_t> permissions, bool scratch,
                    const std::function<bool(int)> &fill)
{
    QString aside;
    Descriptor out(scratch ? -1 : createAside(final, aside));
    const bool inPlace = scratch || (out.get() < 0 && errno == EACCES);
    if (out.get() < 0 && !inPlace)
        runtime::Raise(detail::WriteErrorNumber(errno, err::PathFileAccess), destination);
    if (inPlace) {
        aside.clear();
        out.reset(::open(QFile::encodeName(final).constData(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (out.get() < 0)
            runtime::Raise(detail::WriteErrorNumber(errno, err::PathFileAccess), destination);
    }
    // The part written aside goes with any failure.
    struct Discard {
        QString path;
        ~Discard()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } discard{aside};
    const auto fail = [&](int error) {
        runtime::Raise(detail::WriteErrorNumber(error, err::PathFileAccess), destination);
    };

    if (permissions && !inPlace && ::fchmod(out.get(), *permissions) != 0)
        fail(errno);
    if (!fill(out.get()))
        fail(errno);
    // A disk that fills up may say so only when the data reaches it; a file that cannot be synced
    // (a device) has nothing more to say.
    if (!scratch && ::fsync(out.get()) != 0 && errno != EINVAL && errno != EROFS &&
        errno != ENOTSUP)
        fail(errno);
    if (!detail::CloseFile(out.release()))
        fail(errno);
    if (inPlace)
        return;
    if (::rename(QFile::encodeName(aside).constData(), QFile::encodeName(final).constData()) != 0)
        fail(errno);
    discard.path.clear();
    // Until its folder is on the disk, the new name may be lost with the power.
    if (!syncFolderOf(final))
        fail(errno);
}

// Copies `from` into `final` through writeReplacing. Errors name the caller's `source` and
// `destination`.
void copyFile(const QString &from, const QString &final, const QString &source,
              const QString &destination, std::optional<mode_t> permissions, bool scratch)
{
    Descriptor in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        runtime::Raise(err::PermissionDenied, source);
    writeReplacing(final, destination, permissions, scratch, [&](int out) {
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(in.get(), block.data(), size_t(block.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                runtime::Raise(err::PathFileAccess, source);
            if (n == 0)
                return true;
            if (!detail::WriteAll(out, QByteArrayView(block.constData(), n)))
                return false;
        }
    });
}

} // namespace

namespace detail
{

int WriteErrorNumber(int error, int otherwise)
{
    return error == ENOSPC || error == EDQUOT ? err::DiskFull : otherwise;
}

bool WriteAll(int fd, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t n = ::write(fd, bytes.data(), size_t(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        bytes = bytes.sliced(n);
    }
    return true;
}

bool CloseFile(int fd)
{
    return ::close(fd) == 0 || errno == EINTR;
}

} // namespace detail

namespace
{

/// A copy's two ends once checked: the source file as found and the file to write.
struct CopyEnds {
    QString from;
    QString final;
    bool replaces;
};

CopyEnds checkCopy(const QString &source, const QString &destination)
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
    // A link is followed: the file it names is replaced.
    const QString final = to.isSymLink() && to.exists() ? to.canonicalFilePath() : target;
    return {from.filePath(), final, to.exists()};
}

} // namespace

void FileCopy(const QString &source, const QString &destination)
{
    const CopyEnds ends = checkCopy(source, destination);
    copyFile(ends.from, ends.final, source, destination,
             ends.replaces ? permissionsOf(ends.final) : std::nullopt, false);
}

void FileCopyScratch(const QString &source, const QString &destination)
{
    const CopyEnds ends = checkCopy(source, destination);
    copyFile(ends.from, ends.final, source, destination, std::nullopt, true);
}

void WriteWholeFile(const QString &path, QByteArrayView bytes)
{
    const QString resolved = ResolveNoCase(path);
    const QFileInfo info(resolved);
    if (!QFileInfo(parentOf(resolved)).isDir())
        runtime::Raise(err::PathNotFound, path);
    if (info.isDir())
        runtime::Raise(err::PathFileAccess, path);
    // A link is followed: the file it names is replaced.
    const QString final = info.isSymLink() && info.exists() ? info.canonicalFilePath() : resolved;
    writeReplacing(final, path, info.exists() ? permissionsOf(final) : std::nullopt, false,
                   [&](int out) { return detail::WriteAll(out, bytes); });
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
    const QByteArray oldName = QFile::encodeName(from.filePath());
    const QByteArray newName = QFile::encodeName(target);
    // Never over an entry that appeared since the check; a file system that cannot promise it
    // renames plainly.
    int rc = ::renameat2(AT_FDCWD, oldName.constData(), AT_FDCWD, newName.constData(),
                         self ? 0 : RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS))
        rc = ::rename(oldName.constData(), newName.constData());
    if (rc == 0)
        return;
    const int error = errno;
    if (error == EXDEV && from.isFile() && !from.isSymLink()) {
        // Another disk: the file is copied there, then removed here.
        copyFile(from.filePath(), target, oldPath, newPath, permissionsOf(from.filePath()), false);
        if (!QFile::remove(from.filePath())) {
            QFile::remove(target);
            runtime::Raise(err::PathFileAccess, oldPath);
        }
        return;
    }
    runtime::Raise(detail::WriteErrorNumber(error, err::PathFileAccess), oldPath);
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
    if (::mkdir(QFile::encodeName(resolved).constData(), 0777) != 0)
        runtime::Raise(detail::WriteErrorNumber(errno, err::PathFileAccess), path);
}

void SyncFolder(const QString &path)
{
    QString cleaned = path;
    while (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    const QString resolved = ResolveNoCase(cleaned);
    Descriptor folder(
        ::open(QFile::encodeName(resolved).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        runtime::Raise(errno == ENOENT ? err::PathNotFound : err::PathFileAccess, path);
    // A file system that cannot sync a folder has nothing more to say.
    if (::fsync(folder.get()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        runtime::Raise(detail::WriteErrorNumber(errno, err::PathFileAccess), path);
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
