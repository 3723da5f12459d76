#include "integration_server/database_access.h"

#include "integration_server/messages.h"
#include "integration_server/stopping.h"
#include "platform/runtime/errors.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <deque>

namespace integration_server
{

using runtime::Variant;

namespace
{

void idleHorsTraitement(const EtatServeur &etat)
{
    if (etat.CompteurTraitement == 0)
        dao::DBEngine().Idle(dao::dbFreeLocks);
}

/// One try of a save or a delete: the idle before, the operation once, the idle after. When the
/// operation went through but the idle after it failed (its commit), the next try only commits.
int essai(const EtatServeur &etat, bool &fait, const std::function<void()> &operation,
          QString &description)
{
    try {
        idleHorsTraitement(etat);
        if (!fait) {
            operation();
            fait = true;
        }
        idleHorsTraitement(etat);
        return 0;
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        description = e.description();
        return e.number();
    }
}

} // namespace

bool EstErreurVerrou(int number)
{
    static constexpr std::array<int, 15> verrous = {3046, 3158, 3186, 3187, 3188, 3189, 3197, 3202,
                                                    3211, 3212, 3218, 3260, 3261, 3262, 3263};
    return std::find(verrous.begin(), verrous.end(), number) != verrous.end();
}

std::unique_ptr<dao::Database> OuvreBaseSociete(const std::vector<Variant> &args)
{
    return framework::OuvreBase(args);
}

std::unique_ptr<dao::Recordset> OuvreTableSociete(EtatServeur &etat, dao::Database &db,
                                                  const std::vector<Variant> &args)
{
    auto rs = framework::OuvreTable(db, args);
    idleHorsTraitement(etat);
    return rs;
}

qint16 MiseAJourAvecReprise(EtatServeur &etat, dao::Recordset &rs)
{
    const double debut = etat.horloge->Secondes();
    bool fait = false;
    for (;;) {
        QString description;
        const int e = essai(
            etat, fait, [&] { rs.Update(dao::dbUpdateRegular, false); }, description);
        if (e == 0)
            return 0;
        if (e == 3022) {
            MessageServeur(
                QStringLiteral("!# Les données ont été mises à jour par une autre tâche."));
            return 1;
        }
        if (e == 3167) {
            MessageServeur(QStringLiteral(
                "!#Les données à mettre à jour@ ont été effacées par une autre tâche."));
            return 1;
        }
        if (!EstErreurVerrou(e)) {
            MessageServeur(QString::number(e));
            return 1;
        }
        AttenteVerrou(etat, debut, description);
    }
}

void DebutTransaction(EtatServeur &etat)
{
    const double debut = etat.horloge->Secondes();
    for (;;) {
        try {
            dao::DBEngine().Workspaces(0).BeginTrans();
            return;
        } catch (const runtime::Error &e) {
            if (!EstErreurVerrou(e.number()))
                throw;
            AttenteVerrou(etat, debut, e.description());
        }
    }
}

qint16 SupprimeEnregistrement(EtatServeur &etat, dao::Recordset &rs, bool silencieux)
{
    const double debut = etat.horloge->Secondes();
    bool fait = false;
    for (;;) {
        QString description;
        const int e = essai(
            etat, fait, [&] { rs.Delete(); }, description);
        if (e == 0 || e == 3167)
            return 0;
        if (!EstErreurVerrou(e)) {
            if (!silencieux) {
                runtime::Err().Set(e, description);
                AfficheAvis(TitreApplication() + QStringLiteral(" (T_DA)"));
            }
            return 1;
        }
        AttenteVerrou(etat, debut, description);
    }
}

bool AttenteVerrou(EtatServeur &etat, double debut, const QString &description)
{
    Horloge &horloge = *etat.horloge;
    // Short sleeps, so that read locks are freed all through the pause.
    constexpr double pas = 0.1;
    const double fin = horloge.Secondes() + std::max(0.0, double(etat.PauseVerrou));
    for (;;) {
        idleHorsTraitement(etat);
        // Inside a treatment too, no snapshot of this station holds another station's write.
        dao::DBEngine().FreeReadLocks();
        const double reste = fin - horloge.Secondes();
        if (reste <= 0 || dao::WaitsInterrupted())
            break;
        horloge.Dort(std::min(reste, pas));
    }
    // A server told to end stops waiting: the operation is abandoned as at the bound.
    const bool arret = dao::WaitsInterrupted();
    if (horloge.Secondes() - debut < DureeMaxReprise && !arret)
        return true;
    QString texte =
        arret ? TexteArretServeur()
              : QStringLiteral("Les données sont verrouillées par une autre tâche depuis plus "
                               "de deux minutes : l'opération est abandonnée.");
    if (!description.isEmpty())
        texte += QStringLiteral(" (") + description + QLatin1Char(')');
    throw runtime::Error(ErreurVerrouPersistant, texte);
}

void IncrementeTraitement(EtatServeur &etat)
{
    ++etat.CompteurTraitement;
}

void DecrementeTraitement(EtatServeur &etat)
{
    etat.CompteurTraitement = std::max(0, etat.CompteurTraitement - 1);
    dao::DBEngine().Idle(dao::dbFreeLocks);
}

void FermeBaseAvecDelai(EtatServeur &etat, std::unique_ptr<dao::Database> &db)
{
    framework::FermeBase(db);
    Horloge &horloge = *etat.horloge;
    const double debut = horloge.Secondes();
    do {
        dao::DBEngine().Idle(dao::dbFreeLocks);
        horloge.Dort(0.05);
    } while (horloge.Secondes() - debut < 1);
}

namespace
{

/// A closed database whose second of freeing locks is not over, and what follows it.
struct Fermeture {
    EtatServeur *etat;
    double fin;
    std::function<void()> ensuite;
};

/// In the order of the closes, so in the order of their ends.
std::deque<Fermeture> &fermetures()
{
    static std::deque<Fermeture> enCours;
    return enCours;
}

/// Runs what follows the first close, taken off the list first.
void acheveFermeture()
{
    Fermeture f = std::move(fermetures().front());
    fermetures().pop_front();
    if (f.ensuite)
        runtime::IgnoreError([&] { f.ensuite(); });
}

void tourFermetures();

/// Turns the event loop while closes are in progress; the application owns it, and without one
/// there is none.
QTimer *minuterie()
{
    static QPointer<QTimer> minuterie;
    if (!minuterie && QCoreApplication::instance()) {
        minuterie = new QTimer(QCoreApplication::instance());
        minuterie->setInterval(50);
        QObject::connect(minuterie, &QTimer::timeout, tourFermetures);
    }
    return minuterie;
}

/// One turn of the event loop's wait: the engine frees its locks and the closes whose second is
/// over end.
void tourFermetures()
{
    if (!fermetures().empty())
        idleHorsTraitement(*fermetures().front().etat);
    while (!fermetures().empty() &&
           fermetures().front().etat->horloge->Secondes() >= fermetures().front().fin)
        acheveFermeture();
    if (QTimer *t = minuterie(); t && fermetures().empty())
        t->stop();
}

} // namespace

void FermeBaseEntreAppels(EtatServeur &etat, std::unique_ptr<dao::Database> &db,
                          std::function<void()> ensuite)
{
    framework::FermeBase(db);
    fermetures().push_back({&etat, etat.horloge->Secondes() + 1, std::move(ensuite)});
    if (QTimer *t = minuterie(); t && !t->isActive())
        t->start();
}

int FermeturesEnCours()
{
    return int(fermetures().size());
}

void TermineFermetures()
{
    while (!fermetures().empty()) {
        const Fermeture &f = fermetures().front();
        const double reste = f.fin - f.etat->horloge->Secondes();
        idleHorsTraitement(*f.etat);
        if (reste > 0)
            f.etat->horloge->Dort(std::min(reste, 0.05));
        else
            acheveFermeture();
    }
}

bool EstTableVide(dao::Recordset *rs)
{
    try {
        return !rs || (rs->EOF() && rs->BOF());
    } catch (const runtime::Error &) {
        return true;
    }
}

framework::SeekPolicy PolitiqueRecherche(EtatServeur &etat)
{
    framework::SeekPolicy policy;
    policy.wrongKeyCount = [] {
        MessageServeur(QStringLiteral("Nombre d'arguments incorrect ! (SA)"));
    };
    policy.reportError = [](const QString &title) { AfficheAvis(title); };
    policy.afterSeek = [&etat] { idleHorsTraitement(etat); };
    return policy;
}

bool ChercheServeur(EtatServeur &etat, dao::Recordset *rs, const QString &comparison,
                    const std::vector<Variant> &keys)
{
    return framework::Cherche(rs, comparison, keys, PolitiqueRecherche(etat));
}

} // namespace integration_server
