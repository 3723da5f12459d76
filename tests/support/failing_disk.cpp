#include "support/failing_disk.h"
#include "support/fd_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace
{

std::atomic<bool> active{false};
std::atomic<int> calls{0};
std::atomic<int> failAt{0};
std::atomic<bool> persists{false};
std::atomic<bool> recovered{false};
std::atomic<int> diskError{EIO};
std::mutex stateMutex;
std::string folder; // canonical, with its final "/"
std::string failure;

template <typename F> F next(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::string pathOf(int fd)
{
    return testing_support::PathOfDescriptor(fd);
}

/// Counts a call on `fd` when its file or folder is under the disk's folder; true when the call
/// is to fail, errno then set.
bool fails(const char *call, int fd)
{
    if (!active.load(std::memory_order_acquire))
        return false;
    const std::string path = pathOf(fd);
    {
        std::lock_guard lock(stateMutex);
        // The folder itself is synced when an entry is made in it.
        const bool under = !folder.empty() &&
                           (path.compare(0, folder.size(), folder) == 0 || path + "/" == folder);
        if (!under)
            return false;
    }
    const int n = ++calls;
    const int at = failAt.load();
    if (at <= 0 || recovered || n < at || (n > at && !persists))
        return false;
    if (n == at) {
        std::lock_guard lock(stateMutex);
        struct stat info {
        };
        const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        failure = std::string(call) + " " + path + (folder ? "/" : "");
    }
    errno = diskError;
    return true;
}

} // namespace

namespace testing_support
{

FailingDisk::FailingDisk(const QString &path)
{
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(path);
    {
        std::lock_guard lock(stateMutex);
        folder = QFile::encodeName(canonical).toStdString() + "/";
        failure.clear();
    }
    calls = 0;
    failAt = 0;
    recovered = false;
    active.store(true, std::memory_order_release);
}

FailingDisk::~FailingDisk()
{
    active = false;
    std::lock_guard lock(stateMutex);
    folder.clear();
}

void FailingDisk::FailFrom(int n, int error, bool persist)
{
    std::lock_guard lock(stateMutex);
    failure.clear();
    diskError = error;
    persists = persist;
    recovered = false;
    calls = 0;
    failAt = n;
}

void FailingDisk::Recover()
{
    recovered = true;
}

int FailingDisk::Calls() const
{
    return calls;
}

QString FailingDisk::Failure() const
{
    std::lock_guard lock(stateMutex);
    return QFile::decodeName(failure.c_str());
}

} // namespace testing_support

extern "C" {

ssize_t write(int fd, const void *buffer, size_t n)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    return fails("write", fd) ? -1 : real(fd, buffer, n);
}

ssize_t pwrite(int fd, const void *buffer, size_t n, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    return fails("pwrite", fd) ? -1 : real(fd, buffer, n, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t n, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    return fails("pwrite64", fd) ? -1 : real(fd, buffer, n, offset);
}

ssize_t writev(int fd, const struct iovec *parts, int count)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec *, int)>("writev");
    return fails("writev", fd) ? -1 : real(fd, parts, count);
}

ssize_t pwritev(int fd, const struct iovec *parts, int count, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec *, int, off_t)>("pwritev");
    return fails("pwritev", fd) ? -1 : real(fd, parts, count, offset);
}

ssize_t copy_file_range(int in, off64_t *inOffset, int out, off64_t *outOffset, size_t n,
                        unsigned int flags)
{
    static const auto real =
        next<ssize_t (*)(int, off64_t *, int, off64_t *, size_t, unsigned int)>("copy_file_range");
    return fails("copy_file_range", out) ? -1 : real(in, inOffset, out, outOffset, n, flags);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    static const auto real = next<int (*)(int, int, off_t, off_t)>("fallocate");
    return fails("fallocate", fd) ? -1 : real(fd, mode, offset, length);
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length)
{
    return fallocate(fd, mode, off_t(offset), off_t(length));
}

int posix_fallocate(int fd, off_t offset, off_t length)
{
    static const auto real = next<int (*)(int, off_t, off_t)>("posix_fallocate");
    return fails("posix_fallocate", fd) ? errno : real(fd, offset, length);
}

int posix_fallocate64(int fd, off64_t offset, off64_t length)
{
    return posix_fallocate(fd, off_t(offset), off_t(length));
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    return fails("fsync", fd) ? -1 : real(fd);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    return fails("fdatasync", fd) ? -1 : real(fd);
}
}
