#include "integration_server/rights.h"

#include "platform/tasks/task_file.h"
#include "station_fixture.h"

#include <gtest/gtest.h>

using namespace integration_server;

namespace
{

const QString Refus = QStringLiteral("Traitement non autorisé pour l'instant.@@Travail en cours ");

class Claims : public testing_support::StationFixture
{
protected:
    QStringList avis;

    std::shared_ptr<Poste> sharedStation()
    {
        auto p = parametres();
        p.AfficheAvis = [this](const QString &titre) { avis.append(titre); };
        p.Horloge = [this] { return now; };
        p.Attente = [this](qint64 ms) { now += ms; };
        auto poste = std::make_shared<Poste>(p);
        QString erreur;
        EXPECT_TRUE(poste->InitTache(20, erreur));
        return poste;
    }

    qint64 now = 0;
};

TEST_F(Claims, InvoiceTaskOfAnotherStationIsRefusedWithTheTextOfItsUsers)
{
    TachesObjet a(sharedStation());
    TachesObjet b(sharedStation());
    a.InitDroitsGrp();
    b.InitDroitsGrp();
    QString erreur;
    ASSERT_EQ(a.AjouteTacheParametres("SOC", 56, "F1", a.droits().ListeConflitsTache56, erreur),
              "");
    EXPECT_EQ(entryAt(0), entry("SOC", "56=F1", 'A'));

    struct Case {
        QList<QByteArray> users; // by slot: A, B
        QString ending;
    };
    const Case cases[] = {
        {{"PAUL", "JEAN"}, "sur le poste 'PAUL'."},
        {{"", "JEAN"}, "sur un autre poste."},
        {{"PAUL", "PAUL"}, "sur votre poste."},
        {{}, "sur votre poste."}, // no user log: both users read empty
    };
    for (const Case &c : cases) {
        QFile::remove(usersPath());
        if (!c.users.isEmpty())
            writeUsers(c.users);
        EXPECT_EQ(b.AjouteTacheParametres("SOC", 56, "F1", b.droits().ListeConflitsTache56, erreur),
                  Refus + c.ending);
    }
    EXPECT_EQ(entryAt(1), QByteArray(30, ' ')) << "a refused claim writes nothing";

    EXPECT_EQ(b.AjouteTacheParametres("AUTRE", 56, "F1", b.droits().ListeConflitsTache56, erreur),
              "")
        << "another company's invoice";
    EXPECT_EQ(b.AjouteTacheParametres("SOC", 56, "F2", b.droits().ListeConflitsTache56, erreur),
              "");
}

TEST_F(Claims, ExclusiveTaskOfTheCompanyRefusesTheCompanyTask)
{
    auto other = sharedStation();
    QString erreur;
    ASSERT_EQ(other->ReserveTache("SOC", "X 4", QString(), erreur).etat,
              Reservation::Etat::Accordee);
    writeUsers({"PAUL"});

    TachesObjet b(sharedStation());
    EXPECT_FALSE(b.AjouteTache("SOC", -1, erreur));
    EXPECT_EQ(erreur, Refus + "sur le poste 'PAUL'.");
    EXPECT_TRUE(b.AjouteTache("AUTRE", -1, erreur));
    EXPECT_EQ(b.Revendications(), QList<QByteArray>{entry("AUTRE", "-1", 'B')});
}

TEST_F(Claims, TwoCompanyOpeningsOnOneStationDoNotConflict)
{
    TachesObjet a(sharedStation());
    QString erreur;
    EXPECT_TRUE(a.AjouteTache("SOC", -1, erreur));
    EXPECT_TRUE(a.AjouteTache("SOC", -1, erreur));
    EXPECT_EQ(entryAt(0), entry("SOC", "-1", 'A'));
    EXPECT_EQ(entryAt(1), entry("SOC", "-1", 'A'));
    EXPECT_TRUE(avis.isEmpty());
}

TEST_F(Claims, ATableThatCannotBeLockedRefusesEveryClaimAndWritesNothing)
{
    TachesObjet a(sharedStation());
    a.InitDroitsGrp();
    const QByteArray before = tasks();
    const qint32 other = tasks::Tache_Open(tasksPath());
    ASSERT_EQ(tasks::Tache_Lock(other, 1, 1), tasks::LockTaken);

    QString erreur;
    EXPECT_FALSE(a.AjouteTache("SOC", -1, erreur));
    EXPECT_TRUE(erreur.endsWith("OTache"));
    erreur.clear();
    const QString refus =
        a.AjouteTacheParametres("SOC", 56, "F1", a.droits().ListeConflitsTache56, erreur);
    EXPECT_TRUE(refus.startsWith("!#Le fichier système 'TacheRes.Dat'")) << qPrintable(refus);
    EXPECT_EQ(refus, erreur);
    EXPECT_EQ(avis, QStringList({"Kbrfort - Droits (AT)", "Kbrfort - Droits (ATP)"}));
    EXPECT_TRUE(a.Revendications().isEmpty());
    EXPECT_EQ(tasks(), before);
    tasks::Tache_Close(other);
}

TEST_F(Claims, EachObjectEndsOnlyItsOwnClaimsOnTheSharedStation)
{
    auto station = sharedStation();
    auto first = std::make_unique<TachesObjet>(station);
    TachesObjet second(station);
    QString erreur;
    ASSERT_TRUE(first->AjouteTache("SOC", -1, erreur));
    ASSERT_EQ(first->AjouteTacheParametres("SOC", 56, "F1", {"56"}, erreur), "");
    ASSERT_TRUE(second.AjouteTache("SOC", -1, erreur));
    EXPECT_EQ(second.AjouteTacheParametres("SOC", 56, "F1", {"56"}, erreur),
              Refus + "sur votre poste.")
        << "the same invoice on this station is refused too";

    second.FinTacheCode("SOC", 56, "F1");
    EXPECT_EQ(entryAt(1), entry("SOC", "56=F1", 'A')) << "not second's claim";

    first.reset();
    EXPECT_EQ(entryAt(0), QByteArray(30, ' '));
    EXPECT_EQ(entryAt(1), QByteArray(30, ' '));
    EXPECT_EQ(entryAt(2), entry("SOC", "-1", 'A'));
    EXPECT_EQ(station->LettrePoste(), "A");

    ASSERT_EQ(second.AjouteTacheParametres("SOC", 56, "F1", {"56"}, erreur), "");
    second.FinTacheCode("SOC", 56, "F1");
    EXPECT_EQ(entryAt(0), QByteArray(30, ' '));
    EXPECT_EQ(second.Revendications(), QList<QByteArray>{entry("SOC", "-1", 'A')});
}

TEST_F(Claims, RightsAreLoadedButInert)
{
    TachesObjet a(sharedStation());
    a.InitDroitsGrp();
    EXPECT_EQ(a.droits().Niveau, 3);
    EXPECT_TRUE(a.droits().Tableau[1].Actif);
    EXPECT_TRUE(a.droits().Tableau[2].Actif);
    EXPECT_FALSE(a.droits().Tableau[1].Exclusif || a.droits().Tableau[1].Refuse);
    EXPECT_EQ(a.droits().ListeConflitsTache56, QStringList({"56", "", "", "", ""}));

    a.InitDroits(300);
    EXPECT_EQ(avis, QStringList{"Kbrfort - Droits (DD)"});
    EXPECT_EQ(a.droits().Niveau, 3);
    a.EffaceDroits();
    EXPECT_FALSE(a.droits().Tableau[1].Actif);
}

} // namespace
