#include "workbench/folder_search.h"

#include <QFileDialog>

namespace workbench
{

namespace
{

struct Recherche {
    int index;
    const char *libelles; // "|"-separated labels the row serves
    const char *base;
    const char *filtre;
    const char *titre;
};

const Recherche Recherches[] = {
    {0, "Tecmora SOLANE V1.xx|Tecmora SOLANE V6.xx|Tecmora SOLANE V7.xx", "TecmoSol",
     "Base de données SOLANE", "Recherche d'un dossier de Tecmora SOLANE"},
    {0,
     "Tecmora FORTEMAN V1.xx|Tecmora FORTEMAN V2.xx|Tecmora FORTEMAN V4.xx|"
     "Tecmora FORTEMAN V5.xx|Tecmora FORTEMAN V6.xx|Tecmora FORTEMAN V7.xx",
     "Fortem", "Base de données Forteman", "Recherche d'un dossier de Tecmora FORTEMAN"},
    {0,
     "Tecmora QOR V1.xx|Tecmora QOR V2.xx|Tecmora QOR V4.xx|Tecmora QOR V5.xx|"
     "Tecmora QOR V6.xx|Tecmora QOR V7.xx",
     "Tecmo", "Base de données QOR", "Recherche d'un dossier de Tecmora QOR"},
    {0, "Tecmora Edition Solane V8.xx|Tecmora Edition Solane V9.xx", "TecmoSol",
     "Base de données Tecmora Edition Solane", "Recherche d'un dossier de Tecmora Edition Solane"},
    {1, "Tecmora Edition Solane V9.xx", "TecmoSol", "Base de données Tecmora Edition Solane",
     "Recherche d'un dossier de Tecmora Edition Solane"},
    {0, "Tecmora Plenar V8.xx|Tecmora Plenar V9.xx", "Fortem", "Base de données Tecmora Plenar",
     "Recherche d'un dossier de Tecmora Plenar"},
    {1, "Tecmora Plenar V9.xx", "Fortem", "Base de données Tecmora Plenar",
     "Recherche d'un dossier de Tecmora Plenar"},
    {0, "Tecmora Vantor V8.xx|Tecmora Vantor V9.xx", "Tecmo", "Base de données Tecmora Vantor",
     "Recherche d'un dossier de Tecmora Vantor"},
    {1, "Tecmora Vantor V9.xx", "Tecmo", "Base de données Tecmora Vantor",
     "Recherche d'un dossier de Tecmora Vantor"},
};

} // namespace

std::optional<ParametresRecherche> ParametresDeRecherche(int index, const QString &libelle)
{
    for (const Recherche &r : Recherches) {
        if (r.index != index)
            continue;
        const QStringList libelles = QString::fromUtf8(r.libelles).split(QLatin1Char('|'));
        if (!libelles.contains(libelle, Qt::CaseInsensitive))
            continue;
        const QString nom = QString::fromUtf8(r.base) + QStringLiteral(".Mdb");
        return ParametresRecherche{QString(), nom,
                                   QString::fromUtf8(r.filtre) + QLatin1Char('|') + nom,
                                   QString::fromUtf8(r.titre)};
    }
    return std::nullopt;
}

QString MotifSansCasse(const QString &pattern)
{
    QString out;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

QString DialogueOuvertureQt::Ouvre(QWidget *owner, const ParametresRecherche &parametres)
{
    // "label|pattern" as Qt writes a filter: "label (pattern)".
    const qsizetype bar = parametres.Filtre.indexOf(QLatin1Char('|'));
    const QString filtre = bar < 0 ? QString()
                                   : parametres.Filtre.left(bar) + QStringLiteral(" (") +
                                         MotifSansCasse(parametres.Filtre.mid(bar + 1)) +
                                         QLatin1Char(')');
    QFileDialog dialog(owner, parametres.Titre, parametres.DossierInitial, filtre);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!parametres.NomFichier.isEmpty())
        dialog.selectFile(parametres.NomFichier);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return parametres.NomFichier;
    return dialog.selectedFiles().constFirst();
}

} // namespace workbench
