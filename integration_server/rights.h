#pragma once

#include "integration_server/task_file.h"
#include "platform/runtime/variant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

// The user rights and the task claims of one server object. The rights are loaded as the suite
// loads them but refuse nothing: no rights record is ever marked exclusive or refused.
namespace integration_server
{

/// One rights record.
struct EnregDroit {
    QString Code;
    bool Actif = false;    ///< set for entries 1 and 2 at initialisation
    bool Exclusif = false; ///< the task text gets the prefix "X "
    bool Refuse = false;   ///< the right is refused
    bool Reserve = false;  ///< the record's fourth flag, which nothing reads
    runtime::Variant Valeur;
};

/// The rights data.
struct Droits {
    std::array<EnregDroit, 3> Tableau; ///< entries 1 and 2 are used
    quint8 Niveau = 3;
    std::array<QStringList, 2> Collections; ///< emptied at every initialisation; nothing reads them
    /// The values whose "value=code" items join the conflict list of task 56 (the first is 56).
    QStringList ListeConflitsTache56;
};

/// The task claims of one server object on the process's station, and its rights. Every claim
/// it makes is its own: FinTacheCode ends only a claim of this object, and the destructor
/// retires those still held, so objects sharing the station never end each other's work.
class TachesObjet
{
public:
    /// `poste` is the station the claims are made on; one without a slot grants nothing.
    explicit TachesObjet(std::shared_ptr<Poste> poste);
    ~TachesObjet();
    TachesObjet(const TachesObjet &) = delete;
    TachesObjet &operator=(const TachesObjet &) = delete;

    Poste &poste() const { return *poste_; }
    const Droits &droits() const { return droits_; }
    /// The entries this object holds in the task table, in the order claimed.
    const QList<QByteArray> &Revendications() const { return entrees_; }

    /// Sets the rights level (3 when missing) and marks entries 1 and 2 in use.
    void InitDroits(std::optional<int> niveau = std::nullopt);
    /// InitDroits, then the conflict list of task 56.
    void InitDroitsGrp();
    void EffaceDroits();

    /// Claims task `n` of the company. False when refused, with the refusal text in
    /// `derniereErreur`, or when the table could not be used, with the reason there; a
    /// claim is never granted without its entry written.
    bool AjouteTache(const QString &codeSociete, int n, QString &derniereErreur,
                     const QString &conflits = QStringLiteral("X "));
    /// Claims the task `n=parametre`; it conflicts with the same task and with each
    /// `value=parametre` of the company on any station. Empty when claimed, else the refusal text
    /// (also when the table could not be used).
    QString AjouteTacheParametres(const QString &codeSociete, int n, const QString &parametre,
                                  const QStringList &valeurs, QString &derniereErreur);
    /// Ends this object's claim of task `n=parametre` of the company.
    void FinTacheCode(const QString &codeSociete, int n, const QString &parametre);
    /// Ends this object's claim of task `n` of the company (the company task -1 when the
    /// object lets the company go).
    void FinTache(const QString &codeSociete, int n);
    /// The refusal text for a conflicting entry, naming where the work is in progress.
    QString TexteTacheOccupee(const QByteArray &entree, bool separe = false) const;

private:
    void avis(const char *contexte) const;
    void retire(const QByteArray &entree);
    /// Writes again the ends that could not be written.
    void retireEnSuspens();

    std::shared_ptr<Poste> poste_;
    Droits droits_;
    QList<QByteArray> entrees_;
    /// Entries of entrees_ this object has ended but whose end could not be written (a failing
    /// disk): left in the table, each would refuse this station its own task again.
    QList<QByteArray> finsEnSuspens_;
};

} // namespace integration_server
