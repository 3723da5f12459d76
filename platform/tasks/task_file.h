#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The task-file routines the suite's programs share their task-lock file through. Each handle is
// an open file of its own, locked with Linux open-file-description byte-range locks: two handles
// conflict as two stations on two machines do, even in one process, and closing a handle ends
// only that handle's locks. A dead process's locks end with it. Files are opened close-on-exec;
// a process holding these locks must not fork without exec (the child would share them).
//
// Positions are 1-based byte positions. The routines never raise: they return a code, 0 on
// success and a negative value (-errno) on failure, so that no error can read as "held".
namespace tasks
{

/// Tache_Lock's results the callers act on.
inline constexpr qint32 LockTaken = 0;
inline constexpr qint32 LockHeldByOther = 2;

/// Opens the file for shared reading and writing, creating it when missing (its name is used as
/// given). Returns a handle greater than 0, or 0 when the file cannot be opened.
qint32 Tache_Open(const QString &path);

/// The length of the file in bytes (0 for a new file), or a negative code.
qint64 Tache_LOF(qint32 handle);

/// Fills `buffer`, keeping its size, with the file's bytes from `position`; bytes beyond the end
/// of the file read as NUL. Returns 0 or a negative code.
qint32 Tache_Get(qint32 handle, qint64 position, QByteArray &buffer);

/// Writes `bytes` at `position`, extending the file when needed (a gap reads as NUL). Returns 0
/// or a negative code.
qint32 Tache_Put(qint32 handle, qint64 position, QByteArrayView bytes);

/// Locks bytes `first` to `last` for this handle: LockTaken, LockHeldByOther when another handle
/// (of this process or another) holds part of the range, else a negative code. Locking again a
/// range this handle already holds succeeds and adds nothing.
qint32 Tache_Lock(qint32 handle, qint64 first, qint64 last);

/// Releases bytes `first` to `last` of this handle's locks; harmless on a range it does not hold
/// (another handle's locks are never touched). Returns 0 or a negative code.
qint32 Tache_Unlock(qint32 handle, qint64 first, qint64 last);

/// Closes the handle; its locks end. Returns 0 or a negative code (an unknown handle).
qint32 Tache_Close(qint32 handle);

} // namespace tasks
