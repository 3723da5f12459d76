#include "integration_server/rights.h"

#include "station_fixture.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace integration_server;

namespace
{

const QString Refus = QStringLiteral("Traitement non autorisé pour l'instant.@@Travail en cours ");

class TwoProcesses : public testing_support::StationFixture
{
protected:
    // Starts a station in another process; returns its letter once its claims are made.
    QString startHelper(QProcess &helper, const QStringList &tasks)
    {
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(STATION_HELPER),
                     QStringList{folder.path(), QStringLiteral("SOC")} + tasks);
        EXPECT_TRUE(helper.waitForStarted(10000));
        QStringList lines;
        while (!lines.contains(QStringLiteral("ready"))) {
            if (!helper.canReadLine() && !helper.waitForReadyRead(10000))
                break;
            while (helper.canReadLine())
                lines.append(QString::fromLocal8Bit(helper.readLine()).trimmed());
        }
        EXPECT_EQ(lines.value(lines.size() - 1), "ready") << qPrintable(lines.join(" | "));
        return lines.value(0);
    }

    static void stop(QProcess &helper, bool kill)
    {
        if (kill)
            helper.kill();
        else
            helper.write("quit\n");
        EXPECT_TRUE(helper.waitForFinished(10000));
    }
};

TEST_F(TwoProcesses, SlotsAndClaimsAreSharedAndADeadStationsSlotIsFreeAgain)
{
    QProcess helper;
    EXPECT_EQ(startHelper(helper, {"-1", "56=F1"}), "A");
    writeUsers({"PAUL", "JEAN"});

    auto b = std::make_shared<Poste>(parametres());
    QString erreur;
    ASSERT_TRUE(b->InitTache(20, erreur));
    EXPECT_EQ(b->LettrePoste(), "B") << "no reset beside a live station";
    EXPECT_EQ(entryAt(0), entry("SOC", "-1", 'A'));
    EXPECT_EQ(entryAt(1), entry("SOC", "56=F1", 'A'));

    TachesObjet claims(b);
    EXPECT_EQ(claims.AjouteTacheParametres("SOC", 56, "F1", {"56"}, erreur),
              Refus + "sur le poste 'PAUL'.");
    EXPECT_TRUE(claims.AjouteTache("SOC", -1, erreur));

    stop(helper, true);
    Poste c(parametres());
    ASSERT_TRUE(c.InitTache(20, erreur));
    EXPECT_EQ(c.LettrePoste(), "A") << "the dead station's slot is free again";
    // Its entries stay until the first station of a new session empties the table.
    EXPECT_EQ(entryAt(1), entry("SOC", "56=F1", 'A'));
}

TEST_F(TwoProcesses, AStationThatEndsBlanksItsEntriesForTheOthers)
{
    auto b = std::make_shared<Poste>(parametres());
    QString erreur;
    ASSERT_TRUE(b->InitTache(20, erreur));
    TachesObjet claims(b);
    ASSERT_TRUE(claims.AjouteTache("SOC", -1, erreur));

    QProcess helper;
    EXPECT_EQ(startHelper(helper, {"56=F1", "56=F2"}), "B");
    EXPECT_EQ(entryAt(1), entry("SOC", "56=F1", 'B'));
    EXPECT_EQ(claims.AjouteTacheParametres("SOC", 56, "F2", {"56"}, erreur),
              Refus + "sur votre poste.")
        << "no user log: both users read empty";

    stop(helper, false);
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_EQ(entryAt(1), QByteArray(30, ' '));
    EXPECT_EQ(entryAt(2), QByteArray(30, ' '));
    EXPECT_EQ(claims.AjouteTacheParametres("SOC", 56, "F2", {"56"}, erreur), "");
    EXPECT_EQ(Poste(parametres()).InitTache(20, erreur), true);
}

TEST_F(TwoProcesses, TheFirstStationAfterADeadSessionEmptiesTheTable)
{
    QProcess helper;
    EXPECT_EQ(startHelper(helper, {"-1", "56=F1"}), "A");
    stop(helper, true);
    EXPECT_EQ(entryAt(1), entry("SOC", "56=F1", 'A'));

    TachesObjet claims(std::make_shared<Poste>(parametres()));
    QString erreur;
    ASSERT_TRUE(claims.poste().InitTache(20, erreur));
    EXPECT_EQ(claims.poste().LettrePoste(), "A");
    EXPECT_EQ(entryAt(1), QByteArray(30, ' '));
    EXPECT_EQ(claims.AjouteTacheParametres("SOC", 56, "F1", {"56"}, erreur), "");
}

TEST_F(TwoProcesses, AClaimRemovesTheEntriesOfAStationKilledWhileHoldingThem)
{
    auto a = std::make_shared<Poste>(parametres());
    QString erreur;
    ASSERT_TRUE(a->InitTache(20, erreur));
    QProcess helper;
    EXPECT_EQ(startHelper(helper, {"-1", "56=F1", "56=F2"}), "B");
    TachesObjet claims(a);
    EXPECT_EQ(claims.AjouteTacheParametres("SOC", 56, "F1", {"56"}, erreur).left(Refus.size()),
              Refus)
        << "a live station's claim refuses";

    stop(helper, true);
    EXPECT_EQ(claims.AjouteTacheParametres("SOC", 56, "F1", {"56"}, erreur), "");
    EXPECT_EQ(entryAt(0), entry("SOC", "-1", 'B')) << "only the entry met is removed";
    EXPECT_EQ(entryAt(1), entry("SOC", "56=F1", 'A')) << "the new claim takes its place";
    EXPECT_EQ(entryAt(2), entry("SOC", "56=F2", 'B'));
    // A live station keeps its slot, so its own entries never count as dead.
    EXPECT_EQ(claims.AjouteTacheParametres("SOC", 56, "F1", {"56"}, erreur),
              Refus + "sur votre poste.");
    EXPECT_EQ(a->LettrePoste(), "A");
    Poste late(parametres());
    ASSERT_TRUE(late.InitTache(20, erreur));
    EXPECT_EQ(late.LettrePoste(), "B") << "the dead station's slot, free again";
}

} // namespace
