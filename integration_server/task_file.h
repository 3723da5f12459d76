#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The station and task layer of the integration server over the suite's shared task-lock file,
// TacheRes.Dat in the data folder:
//
//   bytes 1            the global lock of the task table, never data
//   bytes 2 to 21      the station slots: slot n is byte n + 1, locked while the station lives
//   bytes 22 to 511    not used here
//   from byte 512      the task table: blocks of 9000 bytes, 300 entries of 30 bytes each; the
//                      table ends at the first block whose first byte is NUL
//
// An entry is the company code (LargeurCode characters), the task text (29 - LargeurCode) and
// the station letter, "A" for slot 1 to "T" for slot 20; a free entry is 30 spaces or 30 NULs.
// LOGUTIL.DAT beside it holds records of 20 characters, record n the user of slot n.
namespace integration_server
{

/// What the station layer takes of the server's configuration.
struct ParametresPostes {
    QString RepDonnees;       ///< data folder, ending with "/"
    QString FichierIni;       ///< the suite's main INI (station registry [Réseau])
    int LargeurCode = 8;      ///< width of the company code in task entries
    QString RepSysteme;       ///< folder of the station identifier file Fortem.dat
    QString LigneCommande;    ///< the server's command line, for "/UT:"
    QString TitreApplication; ///< first part of the error titles passed to AfficheAvis
    /// The message routine the layers pass their error titles to.
    std::function<void(const QString &)> AfficheAvis;
    /// Milliseconds on a steady clock; a steady clock when unset.
    std::function<qint64()> Horloge;
    /// Waits that many milliseconds; sleeps when unset.
    std::function<void(qint64)> Attente;
    /// How long the global lock is waited for before the operation is refused.
    qint64 AttenteVerrouTachesMs = 10000;
    /// Pause between two attempts at the global lock.
    qint64 PauseVerrouTachesMs = 10;
};

/// The parts of a task entry.
struct EntreeTache {
    QString Societe;     ///< company code as stored, padded
    QString Tache;       ///< task text, trimmed and upper-cased
    QString Lettre;      ///< station letter
    QString Utilisateur; ///< that station's user in LOGUTIL.DAT, empty when unknown
};

/// The outcome of a claim.
struct Reservation {
    enum class Etat {
        Accordee, ///< no conflict; the entry was written (for a non-empty task)
        Conflit,  ///< another task conflicts; nothing was written
        Erreur,   ///< the table could not be locked, read or written; nothing was written
    };
    Etat etat = Etat::Erreur;
    QByteArray entree; ///< the conflicting entry, or the entry written
};

/// One station of the suite: an open handle on TacheRes.Dat and, once InitTache succeeded, a
/// slot with its letter. The destructor releases the station (LibereTachesPoste).
class Poste
{
public:
    explicit Poste(ParametresPostes parametres);
    ~Poste();
    Poste(const Poste &) = delete;
    Poste &operator=(const Poste &) = delete;

    /// The server's one station: the first call takes a slot, later calls share it as long as
    /// one holder keeps it; when the last holder lets go the slot and the entries are freed and
    /// the next call takes a slot anew. Never null: when no slot could be taken the station has
    /// no letter (the reason is in `derniereErreur`) and is not kept for later calls.
    static std::shared_ptr<Poste> PosteDuProcessus(const ParametresPostes &parametres,
                                                   QString &derniereErreur);

    const ParametresPostes &parametres() const { return parametres_; }
    /// This station's letter, empty while it holds no slot.
    const QString &LettrePoste() const { return lettre_; }

    /// Opens TacheRes.Dat, laying out a new file (9511 NUL bytes).
    void OuvreFichierTaches();
    /// Takes the global lock, opening the file first when needed, waiting in short sleeps up to
    /// AttenteVerrouTachesMs. False, with the reason in `derniereErreur`, when it was not taken.
    bool VerrouilleTaches(QString &derniereErreur);
    void DeverrouilleTaches();

    /// Takes the first free slot of `nombrePostes`; the first live station also empties the
    /// table and deletes LOGUTIL.DAT. False when every slot is held or the file fails.
    bool InitTache(int nombrePostes, QString &derniereErreur);

    /// Looks for the first entry that conflicts with `tache` of company `codeSociete` under the
    /// tab-separated `conflits`; without one writes the new entry (when `tache` is not empty).
    /// This station's own "-1" entry of the company never conflicts; a conflicting entry of a
    /// station that died (its slot is free) is blanked and the search goes on. A station
    /// without a slot claims nothing.
    Reservation ReserveTache(const QString &codeSociete, const QString &tache,
                             const QString &conflits, QString &derniereErreur);
    /// Blanks this station's first entry for `tache` of the company. False when none was found
    /// or the table could not be changed.
    bool RetireTache(const QString &codeSociete, const QString &tache);
    /// Blanks the first entry equal to `entree` (30 bytes).
    bool RetireEntree(const QByteArray &entree);
    /// Blanks every entry of this station.
    void EffaceTachesPoste();
    /// Releases the entries, the slot and the file.
    void LibereTachesPoste();

    /// The entry `prefix & task & letter` this station writes for a task of a company.
    QByteArray EntreeDe(const QString &codeSociete, const QString &tache) const;
    /// Splits an entry into its parts, with its station's user from LOGUTIL.DAT.
    EntreeTache DecodeEntreeTache(const QByteArray &entree) const;
    /// The user of a slot's letter in LOGUTIL.DAT, trimmed; empty when unknown.
    QString LitUtilisateurPoste(const QString &lettre) const;
    /// Blanks this station's record of LOGUTIL.DAT (a missing log stays missing). False when it
    /// could not be written: a log too short for the record is then left as it was when the disk
    /// was full, and never cut back, since another station's program may have added its record
    /// meanwhile; a write that failed after the room was reserved may leave blanks past its end.
    bool EffaceUtilisateurPoste();

private:
    /// True when the entry's station holds no slot any more (another station's letter whose
    /// slot byte is free); only under the global lock.
    bool entreePosteMort(const QByteArray &entree) const;
    QString fichierTaches() const;
    QString fichierUtilisateurs() const;
    qint64 maintenant() const;
    void attends(qint64 ms) const;

    ParametresPostes parametres_;
    qint32 handle_ = 0;
    QString lettre_;
};

/// The first line of the station identifier file, or when it is empty the "/UT:" name of the
/// command line. False, leaving `texte` empty, when the file is missing or holds no line.
bool LitIdentifiantPoste(const ParametresPostes &parametres, QString &texte);

/// The station's key in the station registry: "00" without an identifier (the result is then
/// false and `nomPoste` the main station's name), else the key holding the identifier, two
/// spaces when none does.
bool IdentifiePoste(const ParametresPostes &parametres, QString &codePoste,
                    QString *nomPoste = nullptr);

/// The registry key ("00" to "60") whose station name is `nom` (trimmed, without regard to
/// case); empty when none.
QString CherchePosteNom(const ParametresPostes &parametres, const QString &nom);

/// The first registry key without a station name; empty when none.
QString PremierPosteLibre(const ParametresPostes &parametres);

} // namespace integration_server
