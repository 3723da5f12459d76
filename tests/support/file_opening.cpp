#include "support/file_opening.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>

namespace
{

std::atomic<bool> armed{false};
std::atomic<bool> ran{false};
std::mutex hookMutex;
std::string watched; // absolute
std::string after;   // absolute
bool afterSeen = false;
std::function<void()> hook;

template <typename F> F next(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::string absolute(const char *path)
{
    if (!path)
        return std::string();
    return QFile::encodeName(QFileInfo(QFile::decodeName(path)).absoluteFilePath()).toStdString();
}

/// Runs the hook once, before the opening of the watched file; the openings it makes go through.
void beforeOpening(const char *path)
{
    if (!armed.load(std::memory_order_acquire))
        return;
    std::function<void()> run;
    {
        std::lock_guard lock(hookMutex);
        const std::string opened = absolute(path);
        afterSeen = afterSeen || opened == after;
        if (!armed.load() || !afterSeen || opened != watched)
            return;
        armed = false;
        run = std::move(hook);
    }
    if (run)
        run();
    ran = true;
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

namespace testing_support
{

FileOpening::FileOpening(const QString &path, const QString &afterPath,
                         std::function<void()> before)
{
    std::lock_guard lock(hookMutex);
    watched = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
    after = QFile::encodeName(QFileInfo(afterPath).absoluteFilePath()).toStdString();
    afterSeen = false;
    hook = std::move(before);
    ran = false;
    armed.store(true, std::memory_order_release);
}

FileOpening::~FileOpening()
{
    armed = false;
    std::lock_guard lock(hookMutex);
    hook = nullptr;
}

bool FileOpening::Ran() const
{
    return ran;
}

} // namespace testing_support

extern "C" {

int open(const char *path, int flags, ...)
{
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    beforeOpening(path);
    return real(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    static const auto real = next<int (*)(const char *, int, ...)>("open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    beforeOpening(path);
    return real(path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (path[0] == '/')
        beforeOpening(path);
    return real(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (path[0] == '/')
        beforeOpening(path);
    return real(dirfd, path, flags, mode);
}

} // extern "C"
