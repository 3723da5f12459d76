#pragma once

#include <QString>

#include <optional>

// Windows' private-profile functions on INI files, with Windows' rules: sections and keys match
// without regard to case, a read never creates anything, a write changes one line and keeps
// every other byte. A file that is valid UTF-8 (and not pure ASCII) is read and rewritten as
// UTF-8, any other as Windows-1252; a new file is Windows-1252 with CR LF line ends. A file name
// without a folder names a file of the Windows folder, as on Windows; the file itself is found
// without regard to case ("Ste.Ini" finds "ste.ini").
namespace ini
{

/// Reads the value of `key` in `section` into `out`: without its surrounding blanks and without
/// one pair of enclosing quotes (" or '), cut to `bufferSize` - 1 characters. A missing file,
/// section or key gives `defaultValue` without its trailing blanks, cut likewise. Returns the
/// number of characters put into `out`.
qint32 GetPrivateProfileString(const QString &section, const QString &key,
                               const QString &defaultValue, QString &out, qint32 bufferSize,
                               const QString &fileName);

/// The value of `key` read as a whole number: leading digits with an optional sign ("0x" for
/// hexadecimal), 0 when there are none; `defaultValue` when the key is missing or empty.
qint32 GetPrivateProfileInt(const QString &section, const QString &key, qint32 defaultValue,
                            const QString &fileName);

/// Writes `value` as the value of `key` in `section`, as given (" 5" stays " 5"): an existing key
/// is replaced in place, a missing key is added at the end of its section (before the blank lines
/// that close it), a missing section at the end of the file, a missing file is created. With no
/// value the key is deleted; with no key the whole section is deleted. Every other line keeps its
/// bytes, and the file keeps its encoding and its line ends. Returns false, creating nothing and
/// leaving the file as it was, when the file's folder is missing, the file may not be written
/// (read-only, or another user's) or cannot be written whole (a full disk); see
/// files::WriteWholeFile.
bool WritePrivateProfileString(const QString &section, const std::optional<QString> &key,
                               const std::optional<QString> &value, const QString &fileName);

/// Why this thread's last WritePrivateProfileString answered false, as the language's file error:
/// 61 when the disk or the user's quota is full, 76 when the folder is missing, else 70 or 75.
int LastWriteError();

/// GetPrivateProfileString on WIN.INI of the Windows folder.
qint32 GetProfileString(const QString &section, const QString &key, const QString &defaultValue,
                        QString &out, qint32 bufferSize);

/// WritePrivateProfileString on WIN.INI of the Windows folder, which is created when missing (on
/// Windows it always exists).
bool WriteProfileString(const QString &section, const std::optional<QString> &key,
                        const std::optional<QString> &value);

/// Sets the Windows folder (WIN.INI, files named without a folder); an empty text goes back to
/// the default: the folder named by the environment variable MIGREL_WINDOWS_DIR, else
/// ~/.config/migrel/windows/.
void SetWindowsFolder(const QString &folder);

/// The Windows folder, ending with "/".
QString WindowsFolder();

} // namespace ini
