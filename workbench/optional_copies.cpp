#include "workbench/optional_copies.h"

#include "platform/files/files.h"
#include "platform/files/paths.h"

#include <QFileInfo>

namespace workbench
{

QString DossierSourceCopies(const QString &dossierOrigine)
{
    const qsizetype slash = dossierOrigine.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : dossierOrigine.left(slash + 1);
}

void CopieFichiersOptionnels(const QString &source, const QString &destination,
                             const QStringList &fichiers)
{
    if (source.isEmpty())
        return;
    for (const QString &nom : fichiers) {
        const auto trouve = files::FindFileNoCase(source, nom);
        if (!trouve || !QFileInfo(*trouve).isFile())
            continue;
        // A file of the destination that differs only in case is the one replaced.
        const auto existant = files::FindFileNoCase(destination, nom);
        files::FileCopy(*trouve, existant ? *existant : destination + nom);
    }
}

} // namespace workbench
