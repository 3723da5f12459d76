#pragma once

// A watch on the byte-range locks that the test's own process asks for: while a
// RefusedLockWatch lives, the first lock that is refused (fcntl's F_OFD_SETLK failing for
// another process's lock) on one byte of one file runs the watch's action, inside that call and
// before it returns. The test so learns, without any sleep, that its process has begun to wait
// for another's lock, and can have other processes act meanwhile.
//
// It stands in front of the C library's fcntl, linked into the test program.

#include <QString>

#include <functional>

namespace testing_support
{

class RefusedLockWatch
{
public:
    /// Watches byte `byte` of the file at `path`.
    RefusedLockWatch(const QString &path, long byte, std::function<void()> action);
    ~RefusedLockWatch();
    RefusedLockWatch(const RefusedLockWatch &) = delete;
    RefusedLockWatch &operator=(const RefusedLockWatch &) = delete;

    /// True once the action ran.
    bool Fired() const;
};

} // namespace testing_support
