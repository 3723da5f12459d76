#pragma once

// Small building blocks of the converter: the tolerant number conversion, the rounding of every
// computed amount, one key of Migrel.Ini, the emptiness test of a memo, path splitting and the
// existence test of a file or folder. The integration server is built with ValeurNumerique,
// Arrondi and FichierExisteServeur, so this file needs QtCore and the run time only.

#include "framework/run_state.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>

namespace framework
{

/// Any value as a number: first the French conversion ("1,5", "1 000", "12 €"); when that fails,
/// the leading number of its text with "." as decimal point, blanks anywhere passed over ("3 km"
/// is 3, "1.5" is 1.5); when that fails too (Null), 0. A NaN or an infinity (a Single, Double or
/// Date another program stored) is given back as it is, for what is computed from it to be
/// refused where it is stored. Never raises; the current error is left as it was.
double ValeurNumerique(const runtime::Variant &value);

/// floor(value * f + 0.500001) / f, f being 10^decimals (1 for 0 or fewer). From 5 decimals on
/// the factor is built in single precision, 10 multiplied by itself, as the amounts of the
/// company files were always rounded that way. Raises 6 (overflow) when the result is not a
/// finite number.
double Arrondi(double value, qint16 decimals);

/// The name of the converter's INI file in the program folder.
inline const QString NomFichierIni = QStringLiteral("Migrel.Ini");

/// The value of `key` in `section` of Migrel.Ini in state.RepAppli, at most 499 characters;
/// "" when the file, section or key is missing (and nothing is created).
QString LitIni(const RunState &state, const QString &section, const QString &key);

/// Writes the value, as text, as `key` of `section` in Migrel.Ini, creating what is missing; a
/// write that fails (folder missing, file read-only) is ignored. Null raises 94 and writes
/// nothing; Empty writes an empty value and keeps the key.
void EcritIni(const RunState &state, const QString &section, const QString &key,
              const runtime::Variant &value);

/// Writes `lines`, each followed by CR LF, in Windows-1252 as the whole content of the file
/// `path` (its name found without regard to case): through a temporary file of the same folder
/// renamed over it once on the disk, so that a failed write leaves the file as it was. Raises 76
/// when the folder is missing, 61 when the disk is full, 75 when the file cannot be written.
void EcritFichierTexte(const QString &path, const QStringList &lines);

/// True for Null, Empty and the empty text; false for everything else (a number, a blank).
bool EstVide(const runtime::Variant &value);

/// Splits `path` at its last separator ("\" or "/") and at the last "." after it: the folder
/// keeps its final separator as written, the extension comes without its dot. A last part
/// without a dot, or whose only dot is its first character (".cfg"), is all name.
void DecoupeChemin(QString path, QString &folder, QString &name, QString &extension);

/// True when a listing of `name` (folders included) finds an entry: an existing file or
/// folder, or anything matching a name with "*" or "?" in its last part. "\" and "/" both
/// separate; names match without regard to case; a wildcard passes over hidden entries (names
/// beginning with "."), as a listing without the hidden attribute does. False on any fault (an
/// empty name).
bool FichierExiste(const QString &name);

/// The integration server's test: as FichierExiste, but a name that cannot be listed raises its
/// error to the caller instead of answering False: 52 for an empty name or one with a wildcard
/// or a NUL character before its last part.
bool FichierExisteServeur(const QString &name);

/// The longest code of a company file.
inline constexpr int LongueurMaxCodeDossier = 8;

/// True for a company code that can name a company folder as it stands: 1 to 8 letters (A to
/// Z, either case), digits, "-" or "_". Never a separator, a dot, a blank or anything else.
bool CodeDossierValide(const QString &code);

} // namespace framework
