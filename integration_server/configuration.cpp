#include "integration_server/configuration.h"

#include "framework/utilities.h"
#include "integration_server/database_access.h"
#include "integration_server/messages.h"
#include "platform/dao/dao.h"
#include "platform/files/paths.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace integration_server
{

using runtime::Variant;

namespace
{

const QString CR = QStringLiteral("\r");

std::optional<QString> valeurSwitch(const QStringList &arguments, QLatin1StringView name)
{
    for (const QString &argument : arguments)
        if (argument.startsWith(name, Qt::CaseInsensitive))
            return argument.mid(name.size());
    return std::nullopt;
}

QString litIni(const QString &file, const QString &section, const QString &key)
{
    QString out;
    ini::GetPrivateProfileString(section, key, QString(), out, 500, file);
    return out;
}

void ecritIni(const QString &file, const QString &section, const QString &key, const Variant &value)
{
    ini::WritePrivateProfileString(section, key, runtime::CStr(value), file);
}

/// Shows a failure of the initialisation and marks it.
bool echec(EtatServeur &etat, const QString &text, const QString &title)
{
    MessageServeur(text, title);
    etat.InitEchouee = true;
    etat.MessageInit = text;
    runtime::Err().Clear();
    return false;
}

} // namespace

std::optional<QString> DossierLigneCommande(const QStringList &arguments)
{
    auto folder = valeurSwitch(arguments, QLatin1StringView("/CH:"));
    if (folder && folder->isEmpty())
        return std::nullopt;
    return folder;
}

QString UtilisateurLigneCommande(const QStringList &arguments)
{
    return valeurSwitch(arguments, QLatin1StringView("/UT:")).value_or(QString());
}

bool SwitchAutomation(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("/Automation"), Qt::CaseInsensitive);
}

bool OrvInit(EtatServeur &etat)
{
    etat.CodePoste = QStringLiteral("01");
    const QString projetIni = etat.RepProgramme + QStringLiteral("PROJET.INI");
    if (etat.LargeurCode == 0)
        etat.LargeurCode = 2;

    if (!etat.ParAutomation && etat.AutreInstanceActive && etat.AutreInstanceActive())
        return echec(
            etat,
            QStringLiteral("Application encore active !") + CR +
                QStringLiteral("Vous ne pouvez pas charger deux applications sur le même poste."),
            TitreApplication());

    etat.RepDonnees = etat.RepProgramme;
    etat.FichierAide = etat.RepDonnees + QStringLiteral("Fortem.hlp");
    etat.UtilisateurPoste = UtilisateurLigneCommande(etat.Arguments);

    std::optional<QString> folder = DossierLigneCommande(etat.Arguments);
    QString source = QStringLiteral("indiqué sur la ligne de commande n'est pas correct.");
    if (!folder) {
        const QString nom = litIni(projetIni, QStringLiteral("Chemin"), QStringLiteral("Nom"));
        if (!nom.isEmpty())
            folder = nom;
        source = QStringLiteral("indiqué dans le fichier ") + projetIni + CR +
                 QStringLiteral("Section Chemin, entrée Nom n'est pas correct.");
    }
    if (folder) {
        etat.RepDonnees = files::WithSlash(*folder);
        bool existe = false;
        try {
            existe = framework::FichierExisteServeur(etat.RepDonnees);
        } catch (const runtime::Error &) {
            // A name that cannot be listed is no folder.
        }
        if (!existe)
            return echec(etat,
                         QStringLiteral("Le répertoire ") + etat.RepDonnees + CR + source + CR +
                             QStringLiteral("Veuillez le modifier."),
                         QStringLiteral("Client/Serveur"));
    }

    ecritIni(projetIni, QStringLiteral("Chemin"), QStringLiteral("Nom"), etat.RepDonnees);
    etat.FichierIni = etat.RepDonnees + QStringLiteral("Fortem.ini");

    if (TestPartage(etat.RepDonnees) == 70)
        return echec(etat, QStringLiteral("SHARE ou VSHARE ABSENT"), TitreApplication());

    // The engine waits briefly for another writer's lock; the pause below paces the retries.
    dao::DBEngine().SetLockWait(AttenteVerrouMoteurMs);
    // A read or an opening has no retry around it: it waits as long as a write with its retries.
    dao::DBEngine().SetReadLockWait(int(DureeMaxReprise * 1000));
    const QString isam = QStringLiteral("ISAM");
    for (const char *key : {"LockRetry", "CommitLockRetry"})
        if (LitIniPrincipal(etat, isam, QString::fromLatin1(key)).isEmpty())
            EcritIniPrincipal(etat, isam, QString::fromLatin1(key), QStringLiteral("1"));
    QString pause = LitIniPrincipal(etat, isam, QStringLiteral("Pause"));
    if (pause.isEmpty()) {
        pause = QStringLiteral("2");
        EcritIniPrincipal(etat, isam, QStringLiteral("Pause"), pause);
    }
    etat.PauseVerrou = float(framework::ValeurNumerique(pause));

    etat.MessageInit.clear();
    runtime::Err().Clear();
    return true;
}

QString TexteEchecOrvInit(const EtatServeur &etat)
{
    const QString texte = QStringLiteral("Erreur sur OrvInit");
    if (etat.MessageInit.isEmpty())
        return QString::number(runtime::Err().Number) + texte;
    // The suite's markup breaks the lines the message box showed.
    QString raison = etat.MessageInit;
    raison.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral("@"));
    return raison + QLatin1Char('@') + texte;
}

QString LitIniPrincipal(const EtatServeur &etat, const QString &section, const QString &key)
{
    return litIni(etat.FichierIni, section, key);
}

void EcritIniPrincipal(const EtatServeur &etat, const QString &section, const QString &key,
                       const Variant &value)
{
    ecritIni(etat.FichierIni, section, key, value);
}

QString LitIniSociete(const QString &fichierIniSociete, const QString &section, const QString &key)
{
    return litIni(fichierIniSociete, section, key);
}

void EcritIniSociete(const QString &fichierIniSociete, const QString &section, const QString &key,
                     const Variant &value)
{
    ecritIni(fichierIniSociete, section, key, value);
}

double ValeurEuro(const EtatServeur &etat)
{
    const QString section = QStringLiteral("Devises");
    const QString key = QStringLiteral("Valeur Euro");
    const QString text = LitIniPrincipal(etat, section, key).trimmed();
    double rate = TauxEuroFixe;
    if (text.isEmpty() || text == QStringLiteral("6,475"))
        EcritIniPrincipal(etat, section, key, TauxEuroFixe);
    else
        rate = framework::ValeurNumerique(text);
    return rate > 0 ? rate : 1;
}

void DefinitMonnaie(EtatServeur &etat, bool euro)
{
    etat.CodeMonnaie = euro ? QStringLiteral("E") : QStringLiteral("F");
    etat.TauxEuro = ValeurEuro(etat);
}

void RemplaceTexte(QString &text, const QString &find, const QString &replacement)
{
    if (!find.isEmpty())
        text.replace(find, replacement, Qt::CaseInsensitive);
}

int TestPartage(const QString &folder)
{
    QByteArray name = QFile::encodeName(files::WithSlash(folder) + QStringLiteral("orvXXXXXX"));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return 0;
    int result = 0;
    if (::write(fd, "A", 1) == 1) {
        struct flock lock {
        };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 1;
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0)
            result = 70;
        lock.l_type = F_UNLCK;
        ::fcntl(fd, F_OFD_SETLK, &lock);
    }
    ::close(fd);
    ::unlink(name.constData());
    return result;
}

} // namespace integration_server
