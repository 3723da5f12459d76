#include "framework/windows/help_viewer/help_pages.h"

#include <QDir>
#include <QFileInfo>

namespace help_viewer
{

HelpPage FindHelpPage(const QString &folder, int context)
{
    const QDir dir(folder);
    HelpPage page;
    if (context != 0) {
        const QString topic = dir.filePath(QString::number(context) + QStringLiteral(".html"));
        if (QFileInfo(topic).isFile()) {
            page.file = topic;
            return page;
        }
        page.missing = QStringLiteral("La rubrique d'aide n° %1 n'existe pas.").arg(context);
    }
    const QString index = dir.filePath(QStringLiteral("index.html"));
    if (QFileInfo(index).isFile()) {
        page.file = index;
        if (!page.missing.isEmpty())
            page.missing += QStringLiteral(" Voici le sommaire de l'aide.");
        return page;
    }
    const QString absent =
        QStringLiteral("L'aide du convertisseur est introuvable : le fichier %1 n'existe pas.")
            .arg(QDir::toNativeSeparators(index));
    page.missing = page.missing.isEmpty() ? absent : page.missing + QLatin1Char(' ') + absent;
    return page;
}

} // namespace help_viewer
