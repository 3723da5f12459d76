#pragma once

// A disk whose writes and syncs fail when told to, in the test's own process, for sweeps in the
// manner of SQLite's own I/O-error tests: while a FailingDisk lives, the writes (write, pwrite,
// writev, pwritev, copy_file_range, fallocate) and the syncs (fsync, fdatasync) of the files and
// folders under its folder are counted, and from the N-th on they fail with the error given:
// only that one, or every one until the disk recovers.
//
// Like the full disk (full_disk.cpp) it stands in front of the C library's functions, linked
// into the test program: SQLite's writes, QFile's and the platform's own all meet it. A program
// links one of the two, not both.

#include <QString>

#include <cerrno>

namespace testing_support
{

class FailingDisk
{
public:
    /// Counts the writes and syncs under `folder`; none fails until FailFrom.
    explicit FailingDisk(const QString &folder);
    ~FailingDisk();
    FailingDisk(const FailingDisk &) = delete;
    FailingDisk &operator=(const FailingDisk &) = delete;

    /// Counts again from zero; the `n`-th call from now fails with `error`, and each one after
    /// it too when `persists` (until Recover). `n` 0: none fails, the calls are only counted.
    void FailFrom(int n, int error, bool persists);
    /// No call fails any more; the count goes on.
    void Recover();
    /// The calls counted since FailFrom (or since the disk was made).
    int Calls() const;
    /// The call that failed first, as "fdatasync /path/Fortem.mdb-wal" ("fsync /path/" for a
    /// folder); empty when none did.
    QString Failure() const;
};

} // namespace testing_support
