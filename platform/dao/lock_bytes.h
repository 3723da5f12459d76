#pragma once

// The bytes of a database's lock file (".ldb") by which the engine's processes tell each other
// what they do with the file.

#include <fcntl.h>

namespace dao::detail
{

/// The lock file's first byte, held shared by every process that has the file open and
/// exclusively by the last one out while it makes the file whole.
inline flock byteZero(short type)
{
    flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    return fl;
}

/// The lock file's second byte, held shared by every process that writes through the log.
inline flock writerByte(short type)
{
    flock fl = byteZero(type);
    fl.l_start = 1;
    return fl;
}

/// The lock file's third byte, held by a process while it closes the file.
inline flock closingByte(short type)
{
    flock fl = byteZero(type);
    fl.l_start = 2;
    return fl;
}

/// False for a lock file that this process could only open for reading (another user's, closed
/// to writing): it holds shared locks only.
inline bool lockFileWritable(int fd)
{
    return (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
}

/// True when no process but this one holds a place in the lock file.
inline bool noOtherPlace(int fd)
{
    flock probe = byteZero(F_WRLCK);
    return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
}

} // namespace dao::detail
