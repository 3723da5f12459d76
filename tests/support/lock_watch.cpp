#include "support/lock_watch.h"
#include "support/fd_path.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>

namespace
{

std::atomic<bool> active{false};
std::atomic<bool> fired{false};
std::mutex watchMutex;
std::string watched; // canonical path
long watchedByte = 0;
std::function<void()> action;

using Fcntl = int (*)(int, int, ...);

Fcntl next(const char *name)
{
    return reinterpret_cast<Fcntl>(::dlsym(RTLD_NEXT, name));
}

/// After a lock call: runs the action once when the call was refused a lock on the byte watched.
void lockAsked(int fd, int cmd, void *arg, int rc, int error)
{
    if (rc == 0 || !active.load(std::memory_order_acquire) || (cmd != F_OFD_SETLK && cmd != F_SETLK))
        return;
    if (error != EAGAIN && error != EACCES)
        return;
    const auto *lock = static_cast<const flock *>(arg);
    std::function<void()> run;
    {
        std::lock_guard guard(watchMutex);
        if (!lock || lock->l_start != watchedByte ||
            testing_support::PathOfDescriptor(fd) != watched || fired.exchange(true))
            return;
        run = action;
    }
    if (run)
        run();
}

int forward(Fcntl real, int fd, int cmd, void *arg)
{
    const int rc = real(fd, cmd, arg);
    const int error = errno;
    lockAsked(fd, cmd, arg, rc, error);
    errno = error;
    return rc;
}

} // namespace

namespace testing_support
{

RefusedLockWatch::RefusedLockWatch(const QString &path, long byte, std::function<void()> run)
{
    std::lock_guard guard(watchMutex);
    watched = QFile::encodeName(QFileInfo(path).canonicalFilePath()).toStdString();
    watchedByte = byte;
    action = std::move(run);
    fired = false;
    active.store(true, std::memory_order_release);
}

RefusedLockWatch::~RefusedLockWatch()
{
    active = false;
    std::lock_guard guard(watchMutex);
    watched.clear();
    action = nullptr;
}

bool RefusedLockWatch::Fired() const
{
    return fired;
}

} // namespace testing_support

extern "C" {

// The third argument, an int or a pointer, is passed on as the C library's own fcntl reads it.
int fcntl(int fd, int cmd, ...)
{
    static const Fcntl real = next("fcntl");
    va_list args;
    va_start(args, cmd);
    void *arg = va_arg(args, void *);
    va_end(args);
    return forward(real, fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...)
{
    static const Fcntl real = next("fcntl64");
    va_list args;
    va_start(args, cmd);
    void *arg = va_arg(args, void *);
    va_end(args);
    return forward(real, fd, cmd, arg);
}
}
