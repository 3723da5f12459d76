#include "support/full_disk.h"
#include "support/fd_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace
{

std::atomic<bool> active{false};
std::atomic<long long> freeBytes{0};
std::atomic<int> diskError{ENOSPC};
std::atomic<bool> filled{false};
std::atomic<int> folderSyncs{0};
std::mutex folderMutex;
std::string folder;              // canonical, with its final "/"
std::function<void()> meanwhile; // under folderMutex
thread_local bool standingAside = false;

template <typename F> F next(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool under(const std::string &path)
{
    std::lock_guard lock(folderMutex);
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0;
}

std::string pathOf(int fd)
{
    return testing_support::PathOfDescriptor(fd);
}

std::string pathOf(int dirfd, const char *name)
{
    return testing_support::PathAt(dirfd, name);
}

/// Fails the call as the full disk does, once what happens meanwhile has happened.
int refuse()
{
    filled = true;
    std::function<void()> other;
    {
        std::lock_guard lock(folderMutex);
        other.swap(meanwhile);
    }
    if (other) {
        standingAside = true;
        other();
        standingAside = false;
    }
    errno = diskError;
    return -1;
}

/// How many of `n` bytes a write to `fd` may take (-1 when none: the call fails), and whether
/// what it writes counts against the room left.
long long allowance(int fd, size_t n, bool &counted)
{
    counted = false;
    if (!active.load(std::memory_order_acquire) || standingAside || n == 0 || !under(pathOf(fd)))
        return static_cast<long long>(n);
    counted = true;
    const long long left = freeBytes.load();
    if (left <= 0)
        return refuse();
    return std::min(static_cast<long long>(n), left);
}

template <typename T> T spend(T written, bool counted)
{
    if (counted && written > 0)
        freeBytes -= static_cast<long long>(written);
    return written;
}

/// True when an entry may be made at `path`.
bool roomFor(const std::string &path)
{
    return !active.load(std::memory_order_acquire) || standingAside || !under(path) ||
           freeBytes.load() > 0;
}

} // namespace

namespace testing_support
{

FullDisk::FullDisk(const QString &path, qint64 bytes, int error)
{
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(path);
    {
        std::lock_guard lock(folderMutex);
        folder = QFile::encodeName(canonical).toStdString() + "/";
    }
    freeBytes = bytes;
    diskError = error;
    filled = false;
    folderSyncs = 0;
    active.store(true, std::memory_order_release);
}

FullDisk::~FullDisk()
{
    active = false;
    std::lock_guard lock(folderMutex);
    folder.clear();
    meanwhile = nullptr;
}

void FullDisk::Meanwhile(std::function<void()> other)
{
    std::lock_guard lock(folderMutex);
    meanwhile = std::move(other);
}

bool FullDisk::Filled() const
{
    return filled;
}

int FullDisk::FolderSyncs() const
{
    return folderSyncs;
}

} // namespace testing_support

extern "C" {

ssize_t write(int fd, const void *buffer, size_t n)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    bool counted = false;
    const long long allowed = allowance(fd, n, counted);
    if (allowed < 0)
        return -1;
    return spend(real(fd, buffer, size_t(allowed)), counted);
}

ssize_t pwrite(int fd, const void *buffer, size_t n, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    bool counted = false;
    const long long allowed = allowance(fd, n, counted);
    if (allowed < 0)
        return -1;
    return spend(real(fd, buffer, size_t(allowed), offset), counted);
}

ssize_t pwrite64(int fd, const void *buffer, size_t n, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    bool counted = false;
    const long long allowed = allowance(fd, n, counted);
    if (allowed < 0)
        return -1;
    return spend(real(fd, buffer, size_t(allowed), offset), counted);
}

ssize_t writev(int fd, const struct iovec *parts, int count)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec *, int)>("writev");
    size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += parts[i].iov_len;
    bool counted = false;
    long long allowed = allowance(fd, total, counted);
    if (allowed < 0)
        return -1;
    // What fits: the first parts whole, the next one cut.
    std::vector<struct iovec> kept;
    for (int i = 0; i < count && allowed > 0; ++i) {
        struct iovec part = parts[i];
        part.iov_len = std::min<size_t>(part.iov_len, size_t(allowed));
        allowed -= static_cast<long long>(part.iov_len);
        kept.push_back(part);
    }
    return spend(real(fd, kept.data(), int(kept.size())), counted);
}

ssize_t copy_file_range(int in, off64_t *inOffset, int out, off64_t *outOffset, size_t n,
                        unsigned int flags)
{
    static const auto real =
        next<ssize_t (*)(int, off64_t *, int, off64_t *, size_t, unsigned int)>("copy_file_range");
    bool counted = false;
    const long long allowed = allowance(out, n, counted);
    if (allowed < 0)
        return -1;
    return spend(real(in, inOffset, out, outOffset, size_t(allowed), flags), counted);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    static const auto real = next<int (*)(int, int, off_t, off_t)>("fallocate");
    bool counted = false;
    const long long allowed = allowance(fd, size_t(std::max<off_t>(length, 0)), counted);
    // All or nothing: a reservation that does not fit fails whole.
    if (counted && allowed < length)
        return refuse();
    const int rc = real(fd, mode, offset, length);
    if (rc == 0)
        spend(length, counted);
    return rc;
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length)
{
    return fallocate(fd, mode, off_t(offset), off_t(length));
}

int posix_fallocate(int fd, off_t offset, off_t length)
{
    static const auto real = next<int (*)(int, off_t, off_t)>("posix_fallocate");
    bool counted = false;
    const long long allowed = allowance(fd, size_t(std::max<off_t>(length, 0)), counted);
    if (counted && allowed < length) {
        refuse();
        return diskError;
    }
    const int rc = real(fd, offset, length);
    if (rc == 0)
        spend(length, counted);
    return rc;
}

int posix_fallocate64(int fd, off64_t offset, off64_t length)
{
    return posix_fallocate(fd, off_t(offset), off_t(length));
}

int mkdir(const char *path, mode_t mode) noexcept
{
    static const auto real = next<int (*)(const char *, mode_t)>("mkdir");
    if (!roomFor(pathOf(AT_FDCWD, path)))
        return refuse();
    return real(path, mode);
}

int mkdirat(int dirfd, const char *path, mode_t mode) noexcept
{
    static const auto real = next<int (*)(int, const char *, mode_t)>("mkdirat");
    if (!roomFor(pathOf(dirfd, path)))
        return refuse();
    return real(dirfd, path, mode);
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    if (active.load(std::memory_order_acquire)) {
        struct stat info {
        };
        // The folder itself counts with those under it.
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && under(pathOf(fd) + "/"))
            ++folderSyncs;
    }
    return real(fd);
}
}
