#pragma once

// Files of the user's installation that a conversion may carry over, from the data folder that
// holds the source company file into the destination data folder: the post-code base, the
// personal spelling dictionary and the reseller information.

#include <QString>
#include <QStringList>

namespace workbench
{

/// The files of each optional copy, in the order they are copied.
inline const QStringList FichiersCedex{QStringLiteral("cedex.mdb")};
inline const QStringList FichiersDictionnaire{
    QStringLiteral("personal.tlx"), QStringLiteral("sscefr.tlx"), QStringLiteral("sscefr1.clx")};
inline const QStringList FichiersRevendeur{QStringLiteral("Param.rev")};

/// Where the optional files are looked for: the source company folder's text up to and
/// including its last "/" (its data folder); "" when it has none.
QString DossierSourceCopies(const QString &dossierOrigine);

/// Copies each of `fichiers` that is present in `source` (a plain file, its name
/// matched without regard to case) into `destination` under the name as listed, replacing a
/// file of that name. Absent files are passed over; the first copy that fails raises its error
/// (files before it stay copied). Nothing happens without a source folder.
void CopieFichiersOptionnels(const QString &source, const QString &destination,
                             const QStringList &fichiers);

} // namespace workbench
