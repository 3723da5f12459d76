#pragma once

// The data version of a company file: line 2 of its Ste.dat (or of an edition's .dat file) holds
// a label, a colon and the version x.y.z, read as the number x*10000 + y*1000 + z that the
// validation and the conversions compare with fixed thresholds.

#include <QString>

namespace toolkit
{

/// The data version of line 2 of the file `path`; 0 for a missing, unreadable or one-line file
/// or an empty version. Never fails.
qint32 LitVersionDonnees(const QString &path);

/// Turns a version line, with or without its label and colon, into the data version number:
/// "9.0.05" gives 90005, "9.1" gives 90000 (a single point counts only the first number), "9"
/// gives 9. A part that leaves the 32-bit range ends the reckoning with the value reached before
/// it. Never fails.
qint32 NumeroVersion(const QString &text);

} // namespace toolkit
