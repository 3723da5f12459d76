#pragma once

// Another user of the test's files, and a folder that every user reaches and writes into.

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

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
    /// That user and its group (the superuser's when not Distinct).
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }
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

} // namespace testing_support
