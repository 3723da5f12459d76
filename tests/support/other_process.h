#pragma once

// Another process on the test's files: a child of the test that takes what a station holds at
// the worst moment (a database's exclusive lock, or its lock file as a station closing it holds
// it), says it is ready, and keeps it until told to go on.

#include "platform/dao/dao.h"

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

/// The child's exit code once it has ended within `ms`; -1 (the child then killed) when it has
/// not, and 100 + the signal when a signal ended it.
inline int WaitBounded(pid_t child, int ms)
{
    for (int waited = 0; waited < ms; waited += 10) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
        usleep(10 * 1000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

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

/// A user other than the test's, as another station's user is. As the superuser the test gives
/// its children to `nobody`, whom no permission bit passes over; another user's test has no
/// other user to give them to, and its children stay its own, whose permission bits already bite.
class AnotherUser
{
public:
    /// Made before the fork: the child only makes system calls.
    AnotherUser()
    {
        if (geteuid() != 0)
            return;
        const passwd *nobody = getpwnam("nobody");
        if (nobody) {
            uid_ = nobody->pw_uid;
            gid_ = nobody->pw_gid;
        }
    }

    /// False when the test runs as the superuser and no unprivileged user is there.
    bool Available() const { return geteuid() != 0 || uid_ != 0; }
    /// True when the children are another user's, not the test's own.
    bool Distinct() const { return uid_ != 0; }
    /// In a child: becomes that user for good. False when the system refused.
    bool Become() const
    {
        if (!Distinct())
            return geteuid() != 0;
        return setgroups(0, nullptr) == 0 && setgid(gid_) == 0 && setuid(uid_) == 0 &&
               geteuid() == uid_;
    }

private:
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

/// Runs `body` in a child of the test as `user` and gives its exit code within 30 s
/// (WaitBounded's code); 99 when the child could not become that user.
inline int RunAs(const AnotherUser &user, const std::function<int()> &body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(user.Become() ? body() : 99);
    return WaitBounded(child, 30000);
}

/// A folder of the test's own that every user reaches and writes into (as a shared folder of
/// company files is), under /tmp whatever the test's own temporary folder.
class SharedFolder
{
public:
    SharedFolder() : dir_(QStringLiteral("/tmp/migrel-shared-XXXXXX"))
    {
        ::chmod(QFile::encodeName(dir_.path()).constData(), 0777);
    }
    ~SharedFolder() { ::chmod(QFile::encodeName(dir_.path()).constData(), 0777); }
    SharedFolder(const SharedFolder &) = delete;
    SharedFolder &operator=(const SharedFolder &) = delete;

    QString file(const QString &name) const { return dir_.path() + QLatin1Char('/') + name; }
    /// The folder's permission bits (0555: nobody writes into it).
    void SetMode(mode_t mode) { ::chmod(QFile::encodeName(dir_.path()).constData(), mode); }

private:
    QTemporaryDir dir_;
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
