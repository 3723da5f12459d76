#include "platform/files/files.h"

#include "platform/files/files_p.h"
#include "platform/files/paths.h"
#include "platform/runtime/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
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

// Syncs `fd`; a file that cannot be synced (a device) has nothing more to say.
bool syncFile(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

// The file that `path` names once its symbolic links are followed, as opening it follows them:
// the target of a link, even one that does not exist yet (the new file goes there).
QString followLinks(const QString &path, const QString &destination)
{
    QString current = path;
    for (int hop = 0; hop < 40; ++hop) {
        const QByteArray name = QFile::encodeName(current);
        struct stat info {
        };
        if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (n <= 0)
            return current;
        target.truncate(n);
        const QString next = QFile::decodeName(target);
        current = next.startsWith(QLatin1Char('/')) ? next : WithSlash(parentOf(current)) + next;
    }
    runtime::Raise(err::PathFileAccess, destination); // a loop of links
}

// Reserves room for the first `length` bytes of `fd` without changing its size, so that a full
// disk says so before a byte of the file is overwritten. A file system that cannot reserve without
// changing the size has the room reserved by the C library, and the file cut back to `size` when
// that fails; one that cannot reserve at all has the bytes written as they come. False with errno
// set when the disk has no room.
bool reserve(int fd, qint64 length, qint64 size)
{
    if (length <= 0)
        return true;
    int rc = 0;
    do
        rc = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(length));
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    const int error = ::posix_fallocate(fd, 0, off_t(length));
    if (error == 0 || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
        return true;
    if (length > size) {
        // What the C library added beyond the old bytes goes; they themselves are whole.
        const int cut = ::ftruncate(fd, off_t(size));
        (void)cut;
    }
    errno = error;
    return false;
}

// Writes `final` through `fill`, aside and renamed over it once whole and on the disk, the folder
// synced after, so that a failed write leaves the old file as it was and no part of the new one.
// An existing file keeps its owner, group and permissions; a new one takes `permissions` when
// given. A file that the process may not write is left alone (75). A folder that takes no new
// file, and a file whose owner or group the new one cannot take (another user's), have the file
// written in place: room for `length` bytes is reserved first, then the bytes written, synced,
// and the file cut to their end, so that a disk that is full before the old bytes are overwritten
// leaves them whole. A `scratch` file is written in place and not forced to the disk. `fill`
// writes to the descriptor it is given and answers false, with errno set, when a write fails.
// Errors name `destination`.
void writeReplacing(const QString &final, const QString &destination,
                    std::optional<mode_t> permissions, bool scratch, qint64 length,
                    const std::function<bool(int)> &fill)
{
    const auto fail = [&](int error) {
        runtime::Raise(detail::WriteErrorNumber(error, err::PathFileAccess), destination);
    };
    const QByteArray finalName = QFile::encodeName(final);
    if (scratch) {
        Descriptor out(
            ::open(finalName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (out.get() < 0 || !fill(out.get()))
            fail(errno);
        if (!detail::CloseFile(out.release()))
            fail(errno);
        return;
    }

    // A file that the process may not write stays as it is, whoever may write into its folder.
    struct stat was {
    };
    const bool exists = ::stat(finalName.constData(), &was) == 0;
    if (!exists && errno != ENOENT)
        fail(errno);
    if (exists && ::faccessat(AT_FDCWD, finalName.constData(), W_OK, AT_EACCESS) != 0)
        fail(errno);

    QString aside;
    Descriptor out(createAside(final, aside));
    if (out.get() < 0 && (!exists || (errno != EACCES && errno != EPERM)))
        fail(errno);
    // The part written aside goes with any failure.
    struct Discard {
        QString path;
        ~Discard()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } discard{out.get() >= 0 ? aside : QString()};

    if (out.get() >= 0 && exists) {
        struct stat made {
        };
        if (::fstat(out.get(), &made) != 0)
            fail(errno);
        const uid_t owner = made.st_uid == was.st_uid ? uid_t(-1) : was.st_uid;
        const gid_t group = made.st_gid == was.st_gid ? gid_t(-1) : was.st_gid;
        if ((owner != uid_t(-1) || group != gid_t(-1)) && ::fchown(out.get(), owner, group) != 0) {
            if (errno != EPERM)
                fail(errno);
            out.reset(-1);
            QFile::remove(aside);
            discard.path.clear();
        } else if (::fchmod(out.get(), was.st_mode & 07777) != 0) {
            fail(errno);
        }
    } else if (out.get() >= 0 && permissions && ::fchmod(out.get(), *permissions) != 0) {
        fail(errno);
    }

    if (out.get() < 0) {
        // In place, in the old file's own bytes.
        Descriptor old(::open(finalName.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (old.get() < 0 || ::fstat(old.get(), &was) != 0)
            fail(errno);
        if (!reserve(old.get(), length, was.st_size) || !fill(old.get()) || !syncFile(old.get()))
            fail(errno);
        const off_t end = ::lseek(old.get(), 0, SEEK_CUR);
        if (end < 0)
            fail(errno);
        if (end < was.st_size && (::ftruncate(old.get(), end) != 0 || !syncFile(old.get())))
            fail(errno);
        if (!detail::CloseFile(old.release()))
            fail(errno);
        return;
    }

    if (!fill(out.get()) || !syncFile(out.get()))
        fail(errno);
    if (!detail::CloseFile(out.release()))
        fail(errno);
    if (::rename(QFile::encodeName(aside).constData(), finalName.constData()) != 0)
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
    struct stat info {
    };
    const qint64 length = ::fstat(in.get(), &info) == 0 ? qint64(info.st_size) : 0;
    writeReplacing(final, destination, permissions, scratch, length, [&](int out) {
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
    // A link is followed: the file it names is written.
    return {from.filePath(), followLinks(target, destination)};
}

} // namespace

void FileCopy(const QString &source, const QString &destination)
{
    const CopyEnds ends = checkCopy(source, destination);
    copyFile(ends.from, ends.final, source, destination, std::nullopt, false);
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
    // A link is followed: the file it names is written.
    writeReplacing(followLinks(resolved, path), path, std::nullopt, false, bytes.size(),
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
