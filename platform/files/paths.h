#pragma once

#include <QString>

#include <optional>

namespace files
{

/// The programs' "\" separators as "/": "Qor\Ste.Ini" gives "Qor/Ste.Ini".
QString ToSlashes(const QString &path);

/// A path of the programs' default folders on Linux: the drive root ("C:\") stands for the
/// user's home folder, so "C:\ORVELLO\Migrel\" gives "$HOME/ORVELLO/Migrel/". A path without a
/// drive only has its separators turned into "/".
QString DriveToHome(const QString &path);

/// The folder with a final "/" added when it has none; "" stays "".
QString WithSlash(const QString &folder);

/// The folder of the program, ending with "/": the folder named by the environment variable
/// MIGREL_HOME when it is set and not empty, else the folder of the executable. Read at every
/// call, so that a test can give itself a program folder of its own.
QString ProgramFolder();

/// A hidden entry, which folder copies and listings skip: its name begins with ".".
bool IsHidden(const QString &name);

/// Windows' wildcard match of a file name, without regard to case: "*" any run of characters,
/// "?" any one character; a pattern ending in ".*" also matches a name without extension, so
/// "*.*" matches every name.
bool MatchesPattern(const QString &name, const QString &pattern);

/// The entry `name` of `folder` as the disk spells it: the exact name when it exists, else the
/// first entry (in sorted order) whose name is the same without regard to case. Returns the full
/// path (the folder with its "/" and the entry's name), or none when nothing matches.
std::optional<QString> FindFileNoCase(const QString &folder, const QString &name);

/// The path with every part that does not exist as written replaced by an entry that matches it
/// without regard to case, as Windows would find it; parts that match nothing stay as written,
/// so the result also names where a new file goes. "/x/ste.dat" gives "/x/STE.DAT" when that
/// exists.
QString ResolveNoCase(const QString &path);

} // namespace files
