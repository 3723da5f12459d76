// A slow disk for one process, preloaded into it (LD_PRELOAD): the syncs of the files whose
// name ends with SLOW_DISK_MATCH take SLOW_DISK_SYNC_MS milliseconds, while the file named by
// SLOW_DISK_WHEN exists (always when it is not set). Each such sync that runs while the process
// holds the write lock of a database's log, holding every other process's writes for as long,
// appends a line "held" to the file named by SLOW_DISK_REPORT.
//
// The log's write lock is the first lock byte of its shared-memory index ("-shm", byte 120),
// taken and released through fcntl.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

/// The byte of a log's shared-memory index that stands for its write lock.
constexpr off_t LogWriteLock = 120;
std::atomic<bool> holdingLogWriteLock{false};

void report(const char *line)
{
    const char *path = std::getenv("SLOW_DISK_REPORT");
    if (!path || !*path)
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const ssize_t written = ::write(fd, line, std::strlen(line));
    (void)written;
    ::close(fd);
}

std::string pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

bool endsWith(const std::string &text, const std::string &suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool slowFile(int fd)
{
    const char *match = std::getenv("SLOW_DISK_MATCH");
    if (!match || !*match)
        return false;
    if (const char *when = std::getenv("SLOW_DISK_WHEN"); when && *when) {
        struct stat info {
        };
        if (::stat(when, &info) != 0)
            return false;
    }
    return endsWith(pathOf(fd), match);
}

void slowDown(int fd)
{
    if (!slowFile(fd))
        return;
    if (holdingLogWriteLock)
        report("held\n");
    const char *ms = std::getenv("SLOW_DISK_SYNC_MS");
    const long delay = ms ? std::strtol(ms, nullptr, 10) : 0;
    if (delay > 0)
        ::usleep(useconds_t(delay * 1000));
}

template <typename F> F next(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

/// Follows the write lock of a log's index as the engine takes and releases it.
void noteLock(int fd, int cmd, const struct flock *lock)
{
    if ((cmd != F_SETLK && cmd != F_SETLKW) || !lock || lock->l_whence != SEEK_SET)
        return;
    const bool covers = lock->l_start <= LogWriteLock &&
                        (lock->l_len == 0 || lock->l_start + lock->l_len > LogWriteLock);
    if (!covers || !endsWith(pathOf(fd), "-shm"))
        return;
    if (lock->l_type == F_WRLCK && lock->l_start == LogWriteLock)
        holdingLogWriteLock = true;
    else if (lock->l_type == F_UNLCK)
        holdingLogWriteLock = false;
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    slowDown(fd);
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    slowDown(fd);
    return real(fd);
}

int fcntl64(int fd, int cmd, ...)
{
    static const auto real = next<int (*)(int, int, ...)>("fcntl64");
    va_list args;
    va_start(args, cmd);
    void *argument = va_arg(args, void *);
    va_end(args);
    const int rc = real(fd, cmd, argument);
    if (rc == 0)
        noteLock(fd, cmd, static_cast<const struct flock *>(argument));
    return rc;
}
}
