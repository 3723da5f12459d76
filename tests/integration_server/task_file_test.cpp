#include "integration_server/task_file.h"

#include "platform/dao/dao.h"
#include "platform/tasks/task_file.h"
#include "station_fixture.h"
#include "support/full_disk.h"
#include "support/other_process.h"

#include <QFile>

#include <vector>

#include <gtest/gtest.h>

using namespace integration_server;

namespace
{

using Etat = Reservation::Etat;

class Stations : public testing_support::StationFixture
{
protected:
    // Writes the entry of `task` of `company` on `poste`, with no conflict list.
    void claim(Poste &poste, const QString &company, const QString &task)
    {
        QString erreur;
        const Reservation r = poste.ReserveTache(company, task, QString(), erreur);
        ASSERT_EQ(r.etat, Etat::Accordee) << qPrintable(erreur) << " " << r.entree.constData();
    }
};

TEST_F(Stations, FirstStationLaysOutANewFileAndTakesSlotA)
{
    const auto a = station();
    EXPECT_EQ(a->LettrePoste(), "A");
    const QByteArray bytes = tasks();
    ASSERT_EQ(bytes.size(), 9511);
    EXPECT_EQ(bytes.left(511), QByteArray(511, '\0'));
    EXPECT_EQ(bytes.mid(511), QByteArray(9000, ' '));
}

TEST_F(Stations, SecondStationTakesSlotBAndLeavesTheTable)
{
    const auto a = station();
    claim(*a, "SOC", "-1");
    writeUsers({"PAUL"});
    const auto b = station();
    EXPECT_EQ(b->LettrePoste(), "B");
    EXPECT_EQ(entryAt(0), entry("SOC", "-1", 'A'));
    EXPECT_EQ(readAll(usersPath()).trimmed(), "PAUL");
}

TEST_F(Stations, FirstLiveStationEmptiesEveryBlockAndDeletesTheUserLog)
{
    // Two blocks left by stations gone, then the end of the table, then bytes past it.
    const QByteArray leftOver = QByteArray(511, '\0') + QByteArray(9000, 'x') +
                                QByteArray(9000, 'y') + QByteArray(9000, '\0') + "zz";
    writeAll(tasksPath(), leftOver);
    writeUsers({"PAUL", "JEAN"});

    const auto a = station();
    EXPECT_EQ(a->LettrePoste(), "A");
    EXPECT_EQ(tasks(),
              QByteArray(511, '\0') + QByteArray(18000, ' ') + QByteArray(9000, '\0') + "zz");
    EXPECT_FALSE(QFile::exists(usersPath()));
}

TEST_F(Stations, AStationStartingBesideALiveOneResetsNothing)
{
    writeAll(tasksPath(), QByteArray(511, '\0') + entry("SOC", "56=F1", 'A').repeated(300));
    writeUsers({"PAUL"});
    // Another program holds slot 1.
    const qint32 other = tasks::Tache_Open(tasksPath());
    ASSERT_EQ(tasks::Tache_Lock(other, 2, 2), tasks::LockTaken);

    const auto b = station();
    EXPECT_EQ(b->LettrePoste(), "B");
    EXPECT_EQ(entryAt(299), entry("SOC", "56=F1", 'A'));
    EXPECT_TRUE(QFile::exists(usersPath()));
    tasks::Tache_Close(other);
}

TEST_F(Stations, TwentyStationsTakeATAndTheTwentyFirstIsRefused)
{
    std::vector<std::unique_ptr<Poste>> stations;
    for (char letter = 'A'; letter <= 'T'; ++letter) {
        stations.push_back(station());
        EXPECT_EQ(stations.back()->LettrePoste(), QString(QLatin1Char(letter)));
    }
    Poste extra(parametres());
    QString erreur;
    EXPECT_FALSE(extra.InitTache(20, erreur));
    EXPECT_TRUE(extra.LettrePoste().isEmpty());
    const Reservation r = extra.ReserveTache("SOC", "-1", "X ", erreur);
    EXPECT_EQ(r.etat, Etat::Erreur) << "a station without a slot claims nothing";
    EXPECT_EQ(entryAt(0), QByteArray(30, ' '));

    stations[3].reset(); // D leaves
    Poste late(parametres());
    EXPECT_TRUE(late.InitTache(20, erreur));
    EXPECT_EQ(late.LettrePoste(), "D");
}

TEST_F(Stations, ReleasingAStationBlanksItsEntriesAndFreesItsSlot)
{
    auto a = station();
    auto b = station();
    claim(*a, "SOC", "-1");
    claim(*b, "SOC", "-1");
    claim(*a, "SOC", "56=F1");
    writeUsers({"PAUL", "JEAN"});

    a.reset();
    EXPECT_EQ(entryAt(0), QByteArray(30, ' '));
    EXPECT_EQ(entryAt(1), entry("SOC", "-1", 'B'));
    EXPECT_EQ(entryAt(2), QByteArray(30, ' '));
    EXPECT_EQ(readAll(usersPath()), QByteArray(20, ' ') + QByteArray("JEAN").leftJustified(20));
    EXPECT_EQ(station()->LettrePoste(), "A");
}

TEST_F(Stations, AnEntryIsTheCompanyTheTaskAndTheLetterCutOrPadded)
{
    struct Case {
        const char *company;
        const char *task;
        QByteArray expected;
    };
    const Case cases[] = {
        {"SOC", "56=F0001", "SOC" + QByteArray(5, ' ') + "56=F0001" + QByteArray(13, ' ') + "A"},
        {"LONGCOMPANY", "-1", "LONGCOMP-1" + QByteArray(19, ' ') + "A"},
        {"SOC", "56=THE-TASK-IS-LONGER-THAN-21", "SOC     56=THE-TASK-IS-LONGERA"},
        {"", "-1", QByteArray(8, ' ') + "-1" + QByteArray(19, ' ') + "A"},
    };
    const auto a = station();
    for (int j = 0; j < int(std::size(cases)); ++j) {
        claim(*a, cases[j].company, cases[j].task);
        EXPECT_EQ(entryAt(j), cases[j].expected) << cases[j].task;
    }
    EXPECT_EQ(tasks().size(), 9511);
}

TEST_F(Stations, ConflictKeysMatchTheCompanyTasksOfEveryStation)
{
    const auto a = station();
    const auto b = station();
    claim(*a, "SOC", "-1");
    claim(*a, "SOC", "X 5");
    claim(*a, "SOC", "56=F1");
    claim(*a, "AUTRE", "XX9");
    claim(*b, "SOC", "-1");

    struct Case {
        const char *company;
        const char *task;
        const char *conflicts;
        QByteArray conflicting; // empty: granted
    };
    const Case cases[] = {
        {"SOC", "-1", "X ", entry("SOC", "X 5", 'A')},
        {"OTHER", "-1", "X ", ""},
        {"AUTRE", "-1", "X ", ""},
        {"AUTRE", "-1", "XX", entry("AUTRE", "XX9", 'A')},
        {"SOC", "56=F2", "{56=", entry("SOC", "56=F1", 'A')},
        {"SOC", "56=F2", "{57", ""},
        {"SOC", "56=F2", "56=F1", entry("SOC", "56=F1", 'A')},
        {"SOC", "56=F2", "56=F", ""},
        {"SOC", "56=F1", "*", entry("SOC", "56=F1", 'A')},
        {"SOC", "56=F3", "*", ""},
        {"SOC", "56=F2", "\t\t57\t56=F1", entry("SOC", "56=F1", 'A')},
        // B's own company entry never conflicts, A's does.
        {"SOC", "-2", "-1", entry("SOC", "-1", 'A')},
    };
    for (const Case &c : cases) {
        QString erreur;
        const Reservation r = b->ReserveTache(c.company, c.task, c.conflicts, erreur);
        if (c.conflicting.isEmpty()) {
            EXPECT_EQ(r.etat, Etat::Accordee) << c.task << " / " << c.conflicts;
            EXPECT_EQ(r.entree, b->EntreeDe(c.company, c.task));
            ASSERT_TRUE(b->RetireTache(c.company, c.task));
        } else {
            EXPECT_EQ(r.etat, Etat::Conflit) << c.task << " / " << c.conflicts;
            EXPECT_EQ(r.entree, c.conflicting) << c.task << " / " << c.conflicts;
        }
    }
}

TEST_F(Stations, OwnCompanyEntryNeverConflictsEvenAgainstAnExactItem)
{
    const auto a = station();
    claim(*a, "SOC", "-1");
    QString erreur;
    EXPECT_EQ(a->ReserveTache("SOC", "-1", "-1", erreur).etat, Etat::Accordee);
    EXPECT_EQ(entryAt(1), entry("SOC", "-1", 'A'));
}

TEST_F(Stations, FullBlockSendsTheEntryToTheNextBlockPastTheEnd)
{
    const auto a = station();
    const auto b = station();
    QByteArray full = tasks();
    full.replace(511, 9000, entry("SOC", "7", 'B').repeated(300));
    writeAll(tasksPath(), full);

    claim(*a, "SOC", "56=F1");
    QByteArray bytes = tasks();
    ASSERT_EQ(bytes.size(), 9541);
    EXPECT_EQ(bytes.mid(9511), entry("SOC", "56=F1", 'A'));

    claim(*a, "SOC", "56=F2");
    EXPECT_EQ(entryAt(301), entry("SOC", "56=F2", 'A'));
    QString erreur;
    const Reservation r = b->ReserveTache("SOC", "56=F2", "56=F2", erreur);
    EXPECT_EQ(r.etat, Etat::Conflit) << "the second block is searched";

    b->EffaceTachesPoste();
    EXPECT_EQ(entryAt(0), QByteArray(30, ' '));
    EXPECT_EQ(entryAt(300), entry("SOC", "56=F1", 'A'));
    EXPECT_EQ(tasks().size(), 511 + 18000) << "blocks are written back whole";
}

TEST_F(Stations, RetireBlanksTheFirstOwnEntryAndItsPlaceIsReused)
{
    const auto a = station();
    const auto b = station();
    claim(*b, "SOC", "56=F1");
    claim(*a, "SOC", "56=F1");
    claim(*a, "SOC", "56=F1");
    claim(*a, "SOC", "56=F2");

    EXPECT_TRUE(a->RetireTache("SOC", "56=F1"));
    EXPECT_EQ(entryAt(0), entry("SOC", "56=F1", 'B'));
    EXPECT_EQ(entryAt(1), QByteArray(30, ' '));
    EXPECT_EQ(entryAt(2), entry("SOC", "56=F1", 'A'));
    EXPECT_FALSE(a->RetireTache("SOC", "56=F9"));

    claim(*a, "SOC", "56=F3");
    EXPECT_EQ(entryAt(1), entry("SOC", "56=F3", 'A'));
}

TEST_F(Stations, GlobalLockHeldElsewhereIsWaitedForBoundedThenRefused)
{
    auto p = parametres();
    qint64 now = 0;
    int waits = 0;
    p.Horloge = [&] { return now; };
    p.Attente = [&](qint64 ms) {
        ++waits;
        now += ms;
    };
    Poste a(p);
    QString erreur;
    ASSERT_TRUE(a.InitTache(20, erreur));
    const QByteArray before = tasks();

    const qint32 other = tasks::Tache_Open(tasksPath());
    ASSERT_EQ(tasks::Tache_Lock(other, 1, 1), tasks::LockTaken);
    const Reservation r = a.ReserveTache("SOC", "-1", "X ", erreur);
    EXPECT_EQ(r.etat, Etat::Erreur);
    EXPECT_TRUE(erreur.startsWith("!#Le fichier système 'TacheRes.Dat' n'est pas accessible"
                                  "@ou est verrouillé par un autre utilisateur."));
    EXPECT_TRUE(erreur.endsWith("@quelques secondes supplémentaires.OTache"));
    EXPECT_EQ(now, 10000);
    EXPECT_EQ(waits, 1000);
    EXPECT_EQ(tasks(), before) << "nothing is written without the lock";
    EXPECT_FALSE(a.RetireTache("SOC", "-1"));

    tasks::Tache_Close(other);
    EXPECT_EQ(a.ReserveTache("SOC", "-1", "X ", erreur).etat, Etat::Accordee);
}

TEST_F(Stations, LockErrorsOtherThanHeldRefuseWithTheirCode)
{
    auto p = parametres();
    p.RepDonnees = folder.file(QStringLiteral("missing/"));
    Poste a(p);
    QString erreur;
    EXPECT_FALSE(a.InitTache(20, erreur));
    EXPECT_TRUE(erreur.startsWith("Erreur de lock n°-")) << qPrintable(erreur);
    EXPECT_TRUE(erreur.endsWith("OTache"));
    EXPECT_TRUE(a.LettrePoste().isEmpty());
}

TEST_F(Stations, UserLogRecordsBelongToSlotsAndOnlyOwnIsBlanked)
{
    const auto a = station();
    const auto b = station();
    EXPECT_EQ(b->LitUtilisateurPoste("A"), "") << "no user log";
    writeUsers({"  PAUL", "JEAN"});
    EXPECT_EQ(b->LitUtilisateurPoste("A"), "PAUL");
    EXPECT_EQ(b->LitUtilisateurPoste("B"), "JEAN");
    EXPECT_EQ(b->LitUtilisateurPoste("C"), "") << "past the end";
    EXPECT_EQ(b->LitUtilisateurPoste(" "), "");

    b->EffaceUtilisateurPoste();
    EXPECT_EQ(readAll(usersPath()), QByteArray("  PAUL").leftJustified(20) + QByteArray(20, ' '));

    const EntreeTache parts = b->DecodeEntreeTache(entry("SOC", "x 5", 'A'));
    EXPECT_EQ(parts.Societe, "SOC     ");
    EXPECT_EQ(parts.Tache, "X 5");
    EXPECT_EQ(parts.Lettre, "A");
    EXPECT_EQ(parts.Utilisateur, "PAUL");
}

TEST_F(Stations, EffaceUtilisateurPosteLeavesAMissingLogMissingAndPadsAShortOne)
{
    const auto a = station();
    const auto b = station();
    const auto c = station();
    c->EffaceUtilisateurPoste();
    EXPECT_FALSE(QFile::exists(usersPath()));
    writeUsers({"PAUL"});
    c->EffaceUtilisateurPoste();
    EXPECT_EQ(readAll(usersPath()), QByteArray("PAUL").leftJustified(60));
}

TEST_F(Stations, AUserLogThatCannotBeWrittenIsSaidSoAndKeptAsItWas)
{
    const auto a = station();
    const auto b = station();
    const auto c = station();
    for (const qint64 room : {0, 5}) {
        SCOPED_TRACE(room);
        writeUsers({"PAUL"});
        {
            // C's record lies past the end: the log would have to grow.
            testing_support::FullDisk disk(folder.path(), room);
            EXPECT_FALSE(c->EffaceUtilisateurPoste());
            EXPECT_TRUE(disk.Filled());
        }
        EXPECT_EQ(readAll(usersPath()), QByteArray("PAUL").leftJustified(20));
    }
    writeUsers({"PAUL", "JEAN"});
    EXPECT_TRUE(b->EffaceUtilisateurPoste());
    EXPECT_EQ(readAll(usersPath()), QByteArray("PAUL").leftJustified(20) + QByteArray(20, ' '));
}

TEST_F(Stations, AUserLogThatCouldNotGrowKeepsWhatAnotherProgramAddedMeanwhile)
{
    const auto a = station();
    const auto b = station();
    const auto c = station();
    // With no room or too little, the log cannot grow; with enough for the reservation, the
    // write fails after it, part of the way.
    for (const qint64 room : {0, 5, 50}) {
        SCOPED_TRACE(room);
        writeUsers({"PAUL"});
        {
            testing_support::FullDisk disk(folder.path(), room);
            // B's user is written while C's record cannot be.
            disk.Meanwhile([this] {
                QFile log(usersPath());
                if (log.open(QIODevice::ReadWrite) && log.seek(20))
                    log.write(QByteArray("JEAN").leftJustified(20));
            });
            EXPECT_FALSE(c->EffaceUtilisateurPoste());
            EXPECT_TRUE(disk.Filled());
        }
        EXPECT_EQ(readAll(usersPath()),
                  QByteArray("PAUL").leftJustified(20) + QByteArray("JEAN").leftJustified(20));
    }
}

TEST_F(Stations, OnceTheServerIsToldToEndTheGlobalLockIsNotWaitedFor)
{
    const auto a = station();
    QString erreur;
    ASSERT_TRUE(a->VerrouilleTaches(erreur)) << qPrintable(erreur);
    // The stop lasts for the rest of the process: it is made in a child of the test.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qint64 now = 0;
        int pauses = 0;
        ParametresPostes p = parametres();
        p.Horloge = [&] { return now; };
        p.Attente = [&](qint64 ms) {
            now += ms;
            ++pauses;
        };
        Poste b(p);
        dao::InterruptWaits();
        QString raison;
        if (b.VerrouilleTaches(raison))
            _exit(1);
        if (pauses != 0)
            _exit(2);
        if (raison != QStringLiteral("Le serveur s'arrête : l'opération est abandonnée."))
            _exit(3);
        // A lock nobody holds is still taken: the station's end frees its entries under it.
        a->DeverrouilleTaches();
        _exit(b.VerrouilleTaches(raison) ? 0 : 4);
    }
    EXPECT_EQ(testing_support::WaitBounded(child, 20000), 0);
}

class Identification : public testing_support::StationFixture
{
protected:
    void writeIdentifier(const QByteArray &content)
    {
        QDir().mkpath(parametres().RepSysteme);
        writeAll(parametres().RepSysteme + QStringLiteral("FORTEM.DAT"), content);
    }
    void writeRegistry(const QByteArray &lines)
    {
        writeAll(parametres().FichierIni, "[R\xe9seau]\r\n" + lines);
    }
};

TEST_F(Identification, IdentifierComesFromTheFileElseFromUT)
{
    struct Case {
        const char *file; // nullptr: no file
        const char *commandLine;
        bool found;
        const char *identifier;
    };
    const Case cases[] = {
        {"paul\r\nother\r\n", "/UT:JEAN", true, "paul"},
        {"\r\nother\r\n", " /ch:/data/ /ut:jean/x ", true, "JEAN"},
        {"\r\n", "/CH:/data /UT:jean ", true, "JEAN"},
        {"\r\n", "/CH:/data", false, ""},
        {"", "/UT:JEAN", false, ""},
        {nullptr, "/UT:JEAN", false, ""},
    };
    for (const Case &c : cases) {
        QFile::remove(parametres().RepSysteme + QStringLiteral("FORTEM.DAT"));
        if (c.file)
            writeIdentifier(c.file);
        auto p = parametres();
        p.LigneCommande = c.commandLine;
        QString texte = QStringLiteral("stale");
        EXPECT_EQ(LitIdentifiantPoste(p, texte), c.found) << c.commandLine;
        EXPECT_EQ(texte, c.identifier) << c.commandLine;
    }
}

TEST_F(Identification, StationKeyIsTheRegistryKeyOfTheIdentifier)
{
    writeRegistry("00=\r\n01=Bureau\r\n02=\r\n03= paul \r\n60=last\r\n");
    const auto p = parametres();
    EXPECT_EQ(CherchePosteNom(p, "PAUL"), "03");
    EXPECT_EQ(CherchePosteNom(p, "LAST"), "60");
    EXPECT_EQ(CherchePosteNom(p, "nobody"), "");
    EXPECT_EQ(PremierPosteLibre(p), "00");

    QString code, nom;
    EXPECT_FALSE(IdentifiePoste(p, code, &nom)) << "no identifier file";
    EXPECT_EQ(code, "00");
    EXPECT_EQ(nom, "Poste principal");

    writeIdentifier("Paul\r\n");
    EXPECT_TRUE(IdentifiePoste(p, code));
    EXPECT_EQ(code, "03");
    writeIdentifier("Marc\r\n");
    EXPECT_TRUE(IdentifiePoste(p, code));
    EXPECT_EQ(code, "  ");

    writeRegistry("00=Serveur\r\n01=Bureau\r\n");
    QFile::remove(parametres().RepSysteme + QStringLiteral("FORTEM.DAT"));
    EXPECT_FALSE(IdentifiePoste(p, code, &nom));
    EXPECT_EQ(nom, "Serveur");
    EXPECT_EQ(PremierPosteLibre(p), "02");
}

TEST_F(Stations, TheProcessStationIsSharedUntilItsLastHolderLetsGo)
{
    QString erreur;
    auto first = Poste::PosteDuProcessus(parametres(), erreur);
    auto second = Poste::PosteDuProcessus(parametres(), erreur);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->LettrePoste(), "A");
    const auto other = station();
    EXPECT_EQ(other->LettrePoste(), "B");

    first.reset();
    EXPECT_EQ(second->LettrePoste(), "A");
    second.reset();
    auto again = Poste::PosteDuProcessus(parametres(), erreur);
    EXPECT_EQ(again->LettrePoste(), "A") << "the slot was freed and taken anew";
    EXPECT_NE(again, nullptr);
}

} // namespace
