#include "integration_server/task_file.h"

#include "integration_server/stopping.h"
#include "platform/dao/dao.h"

#include "platform/files/cp1252.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/text_file.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/errors.h"
#include "platform/tasks/task_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace integration_server
{
namespace
{

constexpr qint64 PositionPremierBloc = 512;
constexpr qsizetype TailleBloc = 9000;
constexpr qsizetype TailleEntree = 30;
constexpr qsizetype EntreesParBloc = TailleBloc / TailleEntree;
constexpr qsizetype LongueurCle = TailleEntree - 1; // company code and task text
constexpr int NombrePostesMax = 20;
constexpr qint64 TailleEnregUtilisateur = 20;
constexpr int ElementsConflitMax = 50;
// The station's own company entry, which its claims never count as a conflict.
const QString TacheSociete = QStringLiteral("-1");

QString texteFichierBloque()
{
    return QStringLiteral("!#Le fichier système 'TacheRes.Dat' n'est pas accessible"
                          "@ou est verrouillé par un autre utilisateur."
                          "@@Appuyez sur Quitter pour quitter l'application et supprimez"
                          "@ce fichier après avoir vérifié qu'aucun poste n'utilise le"
                          "@logiciel."
                          "@@Appuyez sur Attendre pour tenter l'accès au fichier pendant"
                          "@quelques secondes supplémentaires."
                          "OTache");
}

QString texteErreurVerrou(qint64 code, const char *contexte)
{
    return QStringLiteral("Erreur de lock n°") + QString::number(code) + QLatin1String(contexte);
}

// Space-padded or cut to `largeur` bytes.
QByteArray ajuste(QByteArray octets, qsizetype largeur)
{
    if (octets.size() > largeur)
        octets.truncate(largeur);
    else
        octets.append(largeur - octets.size(), ' ');
    return octets;
}

bool entreeLibre(QByteArrayView entree)
{
    return std::all_of(entree.begin(), entree.end(), [](char c) { return c == ' '; }) ||
           std::all_of(entree.begin(), entree.end(), [](char c) { return c == '\0'; });
}

qint64 positionBloc(qint64 k)
{
    return PositionPremierBloc + TailleBloc * k;
}

// A block read whole; empty when the read failed.
std::optional<QByteArray> litBloc(qint32 handle, qint64 k)
{
    QByteArray bloc(TailleBloc, '\0');
    if (tasks::Tache_Get(handle, positionBloc(k), bloc) != 0)
        return std::nullopt;
    return bloc;
}

// Record values are blank-padded by the suite's programs; NULs are what a short file reads as.
QString sansBlancs(const QString &texte)
{
    qsizetype debut = 0, fin = texte.size();
    auto blanc = [](QChar c) { return c == QLatin1Char(' ') || c == QChar(0); };
    while (debut < fin && blanc(texte[debut]))
        ++debut;
    while (fin > debut && blanc(texte[fin - 1]))
        --fin;
    return texte.mid(debut, fin - debut);
}

// Holds the global lock for one routine and releases it on every path.
class VerrouGlobal
{
public:
    VerrouGlobal(Poste &poste, QString &derniereErreur)
        : poste_(poste), tenu_(poste.VerrouilleTaches(derniereErreur))
    {
    }
    ~VerrouGlobal()
    {
        if (tenu_)
            poste_.DeverrouilleTaches();
    }
    VerrouGlobal(const VerrouGlobal &) = delete;
    VerrouGlobal &operator=(const VerrouGlobal &) = delete;
    explicit operator bool() const { return tenu_; }

private:
    Poste &poste_;
    bool tenu_;
};

} // namespace

Poste::Poste(ParametresPostes parametres) : parametres_(std::move(parametres))
{
    parametres_.LargeurCode = std::clamp(parametres_.LargeurCode, 0, int(LongueurCle));
}

Poste::~Poste()
{
    if (!lettre_.isEmpty() && !EffaceUtilisateurPoste()) {
        // Nobody is left to answer: the line goes where the server's messages go.
        const QByteArray ligne = (parametres_.TitreApplication +
                                  QStringLiteral(": LOGUTIL.DAT n'a pu être mis à jour : ") +
                                  fichierUtilisateurs() + QLatin1Char('\n'))
                                     .toUtf8();
        std::fwrite(ligne.constData(), 1, size_t(ligne.size()), stderr);
    }
    LibereTachesPoste();
}

std::shared_ptr<Poste> Poste::PosteDuProcessus(const ParametresPostes &parametres,
                                               QString &derniereErreur)
{
    static std::mutex garde;
    static std::weak_ptr<Poste> courant;
    std::lock_guard verrou(garde);
    if (auto poste = courant.lock())
        return poste;
    auto poste = std::make_shared<Poste>(parametres);
    if (poste->InitTache(NombrePostesMax, derniereErreur))
        courant = poste;
    return poste;
}

QString Poste::fichierTaches() const
{
    return files::ResolveNoCase(parametres_.RepDonnees + QStringLiteral("TacheRes.Dat"));
}

QString Poste::fichierUtilisateurs() const
{
    return files::ResolveNoCase(parametres_.RepDonnees + QStringLiteral("LOGUTIL.DAT"));
}

qint64 Poste::maintenant() const
{
    if (parametres_.Horloge)
        return parametres_.Horloge();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Poste::attends(qint64 ms) const
{
    if (parametres_.Attente)
        parametres_.Attente(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Poste::OuvreFichierTaches()
{
    const QString chemin = fichierTaches();
    handle_ = tasks::Tache_Open(chemin);
    if (handle_ != 0 && tasks::Tache_LOF(handle_) == 0) {
        tasks::Tache_Put(handle_, 1, QByteArray(PositionPremierBloc - 1 + TailleBloc, '\0'));
        tasks::Tache_Close(handle_);
        handle_ = tasks::Tache_Open(chemin);
    }
}

bool Poste::VerrouilleTaches(QString &derniereErreur)
{
    if (handle_ == 0)
        OuvreFichierTaches();
    qint64 debut = -1;
    for (;;) {
        const qint32 code = tasks::Tache_Lock(handle_, 1, 1);
        if (code == tasks::LockTaken)
            return true;
        if (code != tasks::LockHeldByOther) {
            derniereErreur = texteErreurVerrou(code, "OTache");
            return false;
        }
        // Another station works on the table: wait for it, but not for ever, and not at all
        // once the server is told to end.
        if (dao::WaitsInterrupted()) {
            derniereErreur = TexteArretServeur();
            return false;
        }
        const qint64 t = maintenant();
        if (debut < 0)
            debut = t;
        else if (t - debut >= parametres_.AttenteVerrouTachesMs) {
            derniereErreur = texteFichierBloque();
            return false;
        }
        attends(parametres_.PauseVerrouTachesMs);
    }
}

void Poste::DeverrouilleTaches()
{
    tasks::Tache_Unlock(handle_, 1, 1);
}

bool Poste::InitTache(int nombrePostes, QString &derniereErreur)
{
    if (!lettre_.isEmpty())
        return true;
    VerrouGlobal verrou(*this, derniereErreur);
    if (!verrou)
        return false;
    nombrePostes = std::min(nombrePostes, NombrePostesMax);
    int garde = 0;
    bool autrePoste = false;
    for (int i = 1; i <= nombrePostes && !(garde && autrePoste); ++i) {
        const qint32 code = tasks::Tache_Lock(handle_, i + 1, i + 1);
        if (code == tasks::LockHeldByOther) {
            autrePoste = true;
        } else if (code == tasks::LockTaken) {
            if (garde)
                tasks::Tache_Unlock(handle_, i + 1, i + 1);
            else
                garde = i;
        } else {
            if (garde)
                tasks::Tache_Unlock(handle_, garde + 1, garde + 1);
            derniereErreur = texteErreurVerrou(code, "ITache");
            return false;
        }
    }
    if (!autrePoste) {
        // No other station lives: whatever the table and the user log hold is left over.
        const QByteArray blancs(TailleBloc, ' ');
        tasks::Tache_Put(handle_, positionBloc(0), blancs);
        for (qint64 k = 1;; ++k) {
            const auto bloc = litBloc(handle_, k);
            if (!bloc || bloc->at(0) == '\0')
                break;
            tasks::Tache_Put(handle_, positionBloc(k), blancs);
        }
        const QString utilisateurs = fichierUtilisateurs();
        if (files::FileExists(utilisateurs))
            QFile::remove(utilisateurs);
    }
    if (!garde) {
        derniereErreur =
            QStringLiteral("Les %1 postes de travail sont tous occupés.").arg(nombrePostes);
        return false;
    }
    lettre_ = QChar(u'@' + garde);
    return true;
}

QByteArray Poste::EntreeDe(const QString &codeSociete, const QString &tache) const
{
    const qsizetype largeur = parametres_.LargeurCode;
    return ajuste(files::ToWindows1252(codeSociete), largeur) +
           ajuste(files::ToWindows1252(tache), LongueurCle - largeur) +
           files::ToWindows1252(lettre_);
}

Reservation Poste::ReserveTache(const QString &codeSociete, const QString &tache,
                                const QString &conflits, QString &derniereErreur)
{
    Reservation resultat;
    if (lettre_.isEmpty()) {
        // Without a slot the entry would carry no letter and nothing could retire it.
        derniereErreur = QStringLiteral("Erreur sur initialisation des taches (InitTache)");
        return resultat;
    }
    VerrouGlobal verrou(*this, derniereErreur);
    if (!verrou)
        return resultat;

    const QByteArray prefixe = ajuste(files::ToWindows1252(codeSociete), parametres_.LargeurCode);
    const QByteArray nouvelle = tache.isEmpty() ? QByteArray() : EntreeDe(codeSociete, tache);
    const QByteArray propre = EntreeDe(codeSociete, TacheSociete);

    QList<QByteArray> cles;
    for (const QString &element : conflits.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
        if (cles.size() == ElementsConflitMax)
            break;
        const QByteArray octets = files::ToWindows1252(element);
        if (element == QLatin1String("*"))
            cles.append(nouvelle.left(LongueurCle)); // the same task on any station
        else if (element == QLatin1String("X ") || element == QLatin1String("XX"))
            cles.append(prefixe + octets); // every task starting so
        else if (element.startsWith(QLatin1Char('{')))
            cles.append(prefixe + octets.mid(1));
        else
            cles.append(ajuste(prefixe + octets, LongueurCle));
    }
    cles.removeAll(QByteArray()); // an empty key would match every entry

    qint64 positionLibre = -1;
    for (qint64 k = 0;; ++k) {
        const auto bloc = litBloc(handle_, k);
        if (!bloc) {
            derniereErreur = QStringLiteral("Erreur de lecture de 'TacheRes.Dat'");
            return resultat;
        }
        if (bloc->at(0) == '\0') {
            if (positionLibre < 0)
                positionLibre = positionBloc(k);
            break;
        }
        for (qsizetype j = 0; j < EntreesParBloc; ++j) {
            const QByteArray entree = bloc->mid(j * TailleEntree, TailleEntree);
            const qint64 position = positionBloc(k) + j * TailleEntree;
            if (positionLibre < 0 && entreeLibre(entree))
                positionLibre = position;
            if (entree == propre)
                continue;
            for (const QByteArray &cle : std::as_const(cles)) {
                if (!entree.startsWith(cle))
                    continue;
                if (entreePosteMort(entree)) {
                    // Left by a station that died: it would refuse the task until the table
                    // is reset, so it goes and its place is free.
                    if (tasks::Tache_Put(handle_, position, QByteArray(TailleEntree, ' ')) == 0 &&
                        positionLibre < 0)
                        positionLibre = position;
                    break;
                }
                resultat.etat = Reservation::Etat::Conflit;
                resultat.entree = entree;
                return resultat;
            }
        }
    }

    if (!nouvelle.isEmpty()) {
        if (tasks::Tache_Put(handle_, positionLibre, nouvelle) != 0) {
            derniereErreur = QStringLiteral("Erreur d'écriture de 'TacheRes.Dat'");
            return resultat;
        }
        resultat.entree = nouvelle;
    }
    resultat.etat = Reservation::Etat::Accordee;
    return resultat;
}

bool Poste::entreePosteMort(const QByteArray &entree) const
{
    // A live station keeps its slot byte locked for its whole life; the caller holds the
    // global lock, so no station is taking a slot meanwhile.
    const int slot = int(uchar(entree.back())) - 64;
    if (slot < 1 || slot > NombrePostesMax || files::ToWindows1252(lettre_) == entree.right(1))
        return false;
    if (tasks::Tache_Lock(handle_, slot + 1, slot + 1) != tasks::LockTaken)
        return false;
    tasks::Tache_Unlock(handle_, slot + 1, slot + 1);
    return true;
}

bool Poste::RetireTache(const QString &codeSociete, const QString &tache)
{
    if (lettre_.isEmpty())
        return false;
    return RetireEntree(EntreeDe(codeSociete, tache));
}

bool Poste::RetireEntree(const QByteArray &entree)
{
    QString ignoree;
    VerrouGlobal verrou(*this, ignoree);
    if (!verrou)
        return false;
    for (qint64 k = 0;; ++k) {
        const auto bloc = litBloc(handle_, k);
        if (!bloc || bloc->at(0) == '\0')
            return false;
        for (qsizetype j = 0; j < EntreesParBloc; ++j) {
            if (QByteArrayView(*bloc).sliced(j * TailleEntree, TailleEntree) == entree)
                return tasks::Tache_Put(handle_, positionBloc(k) + j * TailleEntree,
                                        QByteArray(TailleEntree, ' ')) == 0;
        }
    }
}

void Poste::EffaceTachesPoste()
{
    if (lettre_.isEmpty())
        return;
    QString ignoree;
    VerrouGlobal verrou(*this, ignoree);
    if (!verrou)
        return;
    const char lettre = files::ToWindows1252(lettre_).at(0);
    for (qint64 k = 0;; ++k) {
        auto bloc = litBloc(handle_, k);
        if (!bloc || bloc->at(0) == '\0')
            return;
        for (qsizetype j = 0; j < EntreesParBloc; ++j) {
            if (bloc->at(j * TailleEntree + TailleEntree - 1) == lettre)
                bloc->replace(j * TailleEntree, TailleEntree, QByteArray(TailleEntree, ' '));
        }
        tasks::Tache_Put(handle_, positionBloc(k), *bloc);
    }
}

void Poste::LibereTachesPoste()
{
    if (!lettre_.isEmpty()) {
        EffaceTachesPoste();
        const qint64 octet = lettre_.at(0).unicode() - 63;
        tasks::Tache_Unlock(handle_, octet, octet);
        lettre_.clear();
    }
    if (handle_ != 0) {
        tasks::Tache_Close(handle_);
        handle_ = 0;
    }
}

EntreeTache Poste::DecodeEntreeTache(const QByteArray &entree) const
{
    const QString texte = files::FromWindows1252(entree);
    const qsizetype largeur = parametres_.LargeurCode;
    EntreeTache parts;
    parts.Societe = texte.left(largeur);
    parts.Tache = texte.mid(largeur, LongueurCle - largeur).trimmed().toUpper();
    parts.Lettre = texte.size() > LongueurCle ? texte.right(1) : QString();
    if (!parts.Lettre.isEmpty())
        parts.Utilisateur = LitUtilisateurPoste(parts.Lettre);
    return parts;
}

QString Poste::LitUtilisateurPoste(const QString &lettre) const
{
    if (lettre.isEmpty())
        return {};
    const qint64 numero = lettre.at(0).unicode() - 64;
    if (numero < 1)
        return {};
    QFile fichier(fichierUtilisateurs());
    if (!fichier.open(QIODevice::ReadOnly) || !fichier.seek((numero - 1) * TailleEnregUtilisateur))
        return {};
    return sansBlancs(files::FromWindows1252(fichier.read(TailleEnregUtilisateur)));
}

bool Poste::EffaceUtilisateurPoste()
{
    if (lettre_.isEmpty())
        return true;
    // A missing log has no record to blank; the first station of a session deletes it.
    const QString chemin = fichierUtilisateurs();
    if (!files::FileExists(chemin))
        return true;
    const int fd = ::open(QFile::encodeName(chemin).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {
    };
    const qint64 position = (lettre_.at(0).unicode() - 65) * TailleEnregUtilisateur;
    bool ecrit = ::fstat(fd, &info) == 0;
    if (ecrit) {
        // Records in between are free, that is blank: written with this one in a single write.
        const qint64 debut = std::min<qint64>(info.st_size, position);
        const QByteArray blancs(position + TailleEnregUtilisateur - debut, ' ');
        // A log that must grow has its room reserved first, so that a full disk leaves it as it
        // was. It is never cut back: another station's program may have added its record since.
        if (info.st_size < position + TailleEnregUtilisateur) {
            int reserve = 0;
            do
                reserve = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(debut), off_t(blancs.size()));
            while (reserve != 0 && errno == EINTR);
            ecrit = reserve == 0 || errno == EOPNOTSUPP || errno == ENOSYS;
        }
        qint64 fait = 0;
        while (ecrit && fait < blancs.size()) {
            const ssize_t n = ::pwrite(fd, blancs.constData() + fait, size_t(blancs.size() - fait),
                                       off_t(debut + fait));
            if (n > 0)
                fait += n;
            else if (n == 0 || errno != EINTR)
                ecrit = false;
        }
    }
    return ::close(fd) == 0 && ecrit;
}

bool LitIdentifiantPoste(const ParametresPostes &parametres, QString &texte)
{
    texte.clear();
    QStringList lignes;
    try {
        lignes = files::ReadLines(files::WithSlash(parametres.RepSysteme) +
                                  QStringLiteral("Fortem.dat"));
    } catch (const runtime::Error &) {
        return false;
    }
    if (lignes.isEmpty())
        return false;
    texte = lignes.first();
    if (texte.isEmpty()) {
        const QString ligne = parametres.LigneCommande.trimmed().toUpper();
        const qsizetype debut = ligne.indexOf(QStringLiteral("/UT:"));
        if (debut >= 0) {
            const QString reste = ligne.mid(debut + 4);
            texte = reste.left(reste.indexOf(QLatin1Char('/'))); // the rest without a "/"
        }
    }
    return !texte.isEmpty();
}

namespace
{

const QString SectionReseau = QStringLiteral("Réseau");

QString clePoste(int i)
{
    return QString::number(100 + i).right(2);
}

QString nomPoste(const ParametresPostes &parametres, const QString &cle)
{
    QString valeur;
    ini::GetPrivateProfileString(SectionReseau, cle, QString(), valeur, 500, parametres.FichierIni);
    return valeur;
}

} // namespace

QString CherchePosteNom(const ParametresPostes &parametres, const QString &nom)
{
    const QString cherche = nom.trimmed().toUpper();
    for (int i = 0; i <= 60; ++i) {
        const QString cle = clePoste(i);
        if (nomPoste(parametres, cle).trimmed().toUpper() == cherche)
            return cle;
    }
    return {};
}

QString PremierPosteLibre(const ParametresPostes &parametres)
{
    for (int i = 0; i <= 60; ++i) {
        const QString cle = clePoste(i);
        if (nomPoste(parametres, cle).isEmpty())
            return cle;
    }
    return {};
}

bool IdentifiePoste(const ParametresPostes &parametres, QString &codePoste, QString *nom)
{
    QString identifiant;
    if (!LitIdentifiantPoste(parametres, identifiant)) {
        codePoste = QStringLiteral("00");
        if (nom) {
            *nom = nomPoste(parametres, codePoste).trimmed();
            if (nom->isEmpty())
                *nom = QStringLiteral("Poste principal");
        }
        return false;
    }
    // The station key is a field of two characters: a name not found leaves it blank.
    codePoste = CherchePosteNom(parametres, identifiant).leftJustified(2, QLatin1Char(' '), true);
    return true;
}

} // namespace integration_server
