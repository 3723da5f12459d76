#include "workbench/driver_host.h"

#include "framework/dao_routines.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/runtime/errors.h"
#include "workbench/drivers_p.h"
#include "workbench/step_driver.h"

#include <QDir>
#include <QFileInfo>

namespace workbench
{

QString TexteConversionTerminee(const QString &source, const QString &destination)
{
    return QStringLiteral("i#La conversion est terminée.") + QStringLiteral("@@Le dossier ") +
           source + QStringLiteral(" a été@converti en ") + destination;
}

QString NouveauDossier(const ValeursValidees &valeurs)
{
    return files::WithSlash(valeurs.DossierDonnees) + valeurs.CodeDossier + QLatin1Char('/');
}

QString SansSeparateurFinal(const QString &folder)
{
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

void SupprimeDossierCree(const QString &folder)
{
    const QString chemin = files::ResolveNoCase(SansSeparateurFinal(folder));
    // Never the root or a relative path: an empty field must not mean the working folder.
    if (!QDir::isAbsolutePath(chemin) || QDir::cleanPath(chemin) == QLatin1String("/"))
        return;
    if (files::FolderExists(chemin))
        QDir(chemin).removeRecursively();
}

QString DossierEnCours(const QString &nouveau)
{
    const QString chemin = SansSeparateurFinal(nouveau);
    const qsizetype barre = chemin.lastIndexOf(QLatin1Char('/'));
    return chemin.left(barre + 1) + QLatin1Char('.') + chemin.mid(barre + 1) +
           QStringLiteral(".new/");
}

QString PrepareDossierEnCours(const QString &nouveau)
{
    const QString enCours = DossierEnCours(nouveau);
    SupprimeDossierCree(enCours);
    files::MkDir(enCours);
    return enCours;
}

void MetDossierEnPlace(const QString &enCours, const QString &nouveau)
{
    const QString dossier = SansSeparateurFinal(enCours);
    const QString place = SansSeparateurFinal(nouveau);
    // Its entries reach the disk before it takes its place, and its place before the run says
    // it is delivered: a power loss keeps the company whole, or leaves it out, never half.
    files::SyncFolder(dossier);
    // One rename within the data folder: the company folder appears whole or not at all.
    files::Name(dossier, place);
    try {
        files::SyncFolder(QFileInfo(place).path());
    } catch (const runtime::Error &) {
        // Not surely on the disk: taken back, so that the run delivers nothing rather than a
        // folder that the power may take.
        try {
            files::Name(place, dossier);
        } catch (const runtime::Error &) {
        }
        throw;
    }
}

void MetProgression(framework::RunState &state, qint32 valeur, qint32 total)
{
    if (state.FrmMenu)
        state.FrmMenu->SetProgress(valeur, total);
}

void AnnonceConversionAnnulee(const QString &cause)
{
    framework::Message(TexteCopieImpossible + QLatin1Char('@') + cause + TexteConversionAnnulee,
                       TitreConversion);
}

QString CauseErreurDisque(const framework::VeilleDisque &veille)
{
    if (veille.Numero() == 3026 || veille.Numero() == files::err::DiskFull)
        return runtime::ErrorDescription(files::err::DiskFull);
    return veille.Description();
}

} // namespace workbench
