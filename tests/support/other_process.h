#pragma once

// Another process on the test's files: a child of the test that takes what a station holds at
// the worst moment (a database's exclusive lock, or its lock file as a station closing it holds
// it), says it is ready, and keeps it until told to go on.

#include "platform/dao/dao.h"
#include "support/another_user.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support
{

inline bool SendByte(int fd)
{
    const char c = 'x';
    return write(fd, &c, 1) == 1;
}

/// A byte, or false at the end of the pipe.
inline bool ReceiveByte(int fd)
{
    char c = 0;
    return read(fd, &c, 1) == 1;
}

/// Runs `body(ready, go)` in a child: the body writes to `ready` once it holds what it holds,
/// and reads `go`, which ends when the test says go on.
class OtherProcess
{
public:
    explicit OtherProcess(const std::function<void(int ready, int go)> &body)
    {
        if (pipe(ready_) != 0 || pipe(go_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // The other children's pipes are theirs: a go that the test closes must end.
            for (int fd : testEnds())
                ::close(fd);
            ::close(ready_[0]);
            ::close(go_[1]);
            body(ready_[1], go_[0]);
            _exit(0);
        }
        ::close(ready_[1]);
        ::close(go_[0]);
        testEnds().push_back(ready_[0]);
        testEnds().push_back(go_[1]);
    }
    OtherProcess(const OtherProcess &) = delete;
    OtherProcess &operator=(const OtherProcess &) = delete;
    ~OtherProcess()
    {
        Finish();
        forget(ready_[0]);
        ::close(ready_[0]);
    }

    pid_t Pid() const { return pid_; }
    /// True once the child holds what it holds.
    bool IsReady() const { return ReceiveByte(ready_[0]); }
    /// Sends it one byte on its go pipe (a step before going on).
    bool Signal() { return SendByte(go_[1]); }
    /// Tells it to go on, without waiting.
    void Go()
    {
        forget(go_[1]);
        ::close(go_[1]);
        go_[1] = -1;
    }
    /// Tells it to go on and waits for its end (WaitBounded's code).
    int Finish()
    {
        if (pid_ <= 0)
            return -1;
        Go();
        const int code = WaitBounded(pid_, 30000);
        pid_ = -1;
        return code;
    }

private:
    /// The test's ends of every child's pipes.
    static std::vector<int> &testEnds()
    {
        static std::vector<int> ends;
        return ends;
    }
    static void forget(int fd)
    {
        auto &ends = testEnds();
        ends.erase(std::remove(ends.begin(), ends.end(), fd), ends.end());
    }

    pid_t pid_ = -1;
    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
};

/// Holds the lock file of `database` as a station closing the file does: `exclusive` bytes (0
/// while the last one out makes the file whole, 2 for its turn to close) and `shared` ones (0
/// while it has the file open). Once told to go on, it waits `afterGoMs` more (its slow syncs),
/// removes the lock file when it held byte 0 alone, and ends.
inline std::unique_ptr<OtherProcess> ClosingStation(const QString &database,
                                                    std::vector<int> exclusive,
                                                    std::vector<int> shared = {}, int afterGoMs = 0)
{
    // Made before the fork: the child only makes system calls.
    const QByteArray ldb = QFile::encodeName(dao::LockFilePath(database));
    return std::make_unique<OtherProcess>([=](int ready, int go) {
        const int fd = ::open(ldb.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        const auto lock = [fd](int byte, short type) {
            flock fl{};
            fl.l_type = type;
            fl.l_whence = SEEK_SET;
            fl.l_start = byte;
            fl.l_len = 1;
            return fcntl(fd, F_OFD_SETLK, &fl) == 0;
        };
        for (int byte : shared)
            if (!lock(byte, F_RDLCK))
                _exit(2);
        for (int byte : exclusive)
            if (!lock(byte, F_WRLCK))
                _exit(2);
        SendByte(ready);
        ReceiveByte(go);
        usleep(useconds_t(afterGoMs) * 1000);
        if (std::find(exclusive.begin(), exclusive.end(), 0) != exclusive.end())
            ::unlink(ldb.constData());
        ::close(fd);
    });
}

} // namespace testing_support
