#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace files
{

/// Error numbers of the language's file statements, raised through runtime::Raise.
namespace err
{
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyExists = 58;
/// The disk, or the user's quota on it, is full.
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
} // namespace err

// Every path names its file or folder the way Windows finds it: a part that does not exist as
// written is matched without regard to case (see ResolveNoCase), so "Ste.dat" finds "STE.DAT";
// a new file takes the name as written. A routine that writes raises 61 when the disk or the
// user's quota on it is full, so that the user learns to free room.

/// Copies a file, replacing the destination as the FileCopy statement does, which keeps its
/// owner and permissions as WriteWholeFile does; a failed copy leaves the destination as it was. Raises 53 when the source is missing, 76 when the destination's
/// folder is missing, 75 when either is a folder or the destination cannot be replaced, 61 when
/// the disk is full.
void FileCopy(const QString &source, const QString &destination);
/// FileCopy for a scratch copy, which nothing keeps beyond the run that reads it: the same
/// checks and errors, but written in place and not forced to disk (tens of milliseconds for a
/// large file), since a power loss only loses a copy that the next run makes again.
void FileCopyScratch(const QString &source, const QString &destination);

/// Replaces the whole content of a file with `bytes`, or creates it: the old content stays until
/// the new one is whole on the disk, so that a failure (a full disk) leaves the file as it was.
/// An existing file keeps its owner, group and permissions, and a symbolic link stays a link, its
/// target written. A file that the process may not write (read-only, or another user's) is left
/// alone. In a folder that takes no new file, or for another user's file that the process may
/// write, the file is written in place: room for the new bytes is reserved first, so that a full
/// disk still leaves the old content whole; a failure after that (a disk error) may leave it
/// part old, part new. Raises 76 when the folder is missing, 61 when the disk is full, 75 when
/// the path is a folder, the file may not be written, or on another failure.
void WriteWholeFile(const QString &path, QByteArrayView bytes);

/// Renames or moves a file or folder, as the Name ... As statement does; a file goes to another
/// disk as a copy. Raises 53 when the old path is missing, 58 when the new one exists, 76 when
/// its folder is missing, 61 when the disk is full, 75 on another failure.
void Name(const QString &oldPath, const QString &newPath);

/// Deletes one file, or with "*" or "?" in its last part, the regular files of that folder that
/// match the pattern (the Kill statement). Raises 75 when the path is not absolute (an empty
/// folder variable must not mean the working folder), 53 when no file matches, 75 when a file
/// cannot be deleted.
void Kill(const QString &path);

/// Deletes the regular files of `folder` whose names match `pattern` ("*.*", "*.mdb", without
/// regard to case), hidden ones excepted, and returns how many it deleted; none matching is not
/// an error. Raises 75 without deleting anything when the folder is empty, not absolute or the
/// root, 70 when it cannot be read, and 75 when a file cannot be deleted.
int DeleteFiles(const QString &folder, const QString &pattern);

/// Creates one folder (its parent must exist). Raises 75 when it exists already, 76 when its
/// parent is missing, 61 when the disk is full.
void MkDir(const QString &path);

/// Puts a folder's entries on the disk (the names made, renamed or removed in it), so that a
/// power loss keeps them. Raises 76 when it is missing, 61 when the disk is full, 75 on another
/// failure.
void SyncFolder(const QString &path);

/// Removes an empty folder. Raises 76 when it is missing, 75 when it is not empty.
void RmDir(const QString &path);

/// The size of a file in bytes. Raises 53 when the file is missing.
qint64 FileLen(const QString &path);

/// True when `path` is an existing file (not a folder).
bool FileExists(const QString &path);

/// True when `path` is an existing folder.
bool FolderExists(const QString &path);

/// What a folder listing returns.
enum class Entries { Files, Folders, All };

/// The names of the entries of `folder` that match `pattern` (see MatchesPattern), sorted
/// without regard to case; "." and ".." never, hidden entries only on request. A missing folder
/// lists nothing; a folder that cannot be read raises 70 (75 for another failure), its
/// description naming the folder.
QStringList ListFolder(const QString &folder, const QString &pattern = QStringLiteral("*.*"),
                       Entries which = Entries::Files, bool withHidden = false);

} // namespace files
