#pragma once

// A disk that fills up, in the test's own process: while a FullDisk lives, the writes into files
// under its folder (write, pwrite, writev, copy_file_range, fallocate) spend a budget of free
// bytes, a write larger than what is left writes what fits, and once nothing is left they fail
// with the disk's error (ENOSPC, or EDQUOT for a full quota), as do the folders made under it.
// A rename takes no room, and goes through as on a real full disk. Deleting gives no room back.
// The syncs of the folder and of the folders under it are counted.
//
// Like the slow disk (slow_disk.cpp), it stands in front of the C library's functions; being
// linked into the test program rather than preloaded, its definitions come before the C
// library's for the program and for every library it loads (Qt's among them).

#include <QString>

#include <cerrno>
#include <functional>

namespace testing_support
{

class FullDisk
{
public:
    /// Gives the files and folders under `folder` `freeBytes` of room.
    FullDisk(const QString &folder, qint64 freeBytes, int error = ENOSPC);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    /// True once a write or a folder was refused for want of room: the test met the full disk.
    bool Filled() const;
    /// How many times the folder or a folder under it was synced (fsync on the folder).
    int FolderSyncs() const;
    /// Runs `meanwhile` once, at the first refusal, before the refused call returns: what another
    /// program does to the files at that moment. The disk stands aside for it: its writes are
    /// neither refused nor counted, as another process's would not be.
    void Meanwhile(std::function<void()> meanwhile);
};

} // namespace testing_support
