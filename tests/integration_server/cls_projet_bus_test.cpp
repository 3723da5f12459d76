// The server program serving ClsProjet on a private session bus, with Plenar V9 company files.
#include "editions/company_files.h"
#include "integration_server/bus_name.h"
#include "platform/automation/automation_client.h"
#include "platform/automation/automation_server.h"
#include "platform/dao/dao.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "recording_module.h"
#include "support/private_bus.h"
#include "support/raised_error.h"
#include "support/temp_folder.h"
#include "task_table.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using automation::Object;
using integration_server::NomBus;
using runtime::Variant;
using testing_support::PrivateBus;
using testing_support::WaitUntil;

namespace
{

using testing_support::EntreeTache;
constexpr auto entry = EntreeTache;

using testing_support::RaisedNumber;

/// A program folder, a data folder with two Plenar V9 company files, and a session bus whose
/// activation files are the build's own. The programs the bus starts inherit the folders.
class ClsProjetBusTest : public ::testing::Test
{
protected:
    testing_support::TempFolder folder;
    std::unique_ptr<PrivateBus> bus;
    std::vector<std::unique_ptr<QProcess>> servers;

    void SetUp() override
    {
        QDir(folder.path()).mkpath("Programme");
        QDir(folder.path()).mkpath("Systeme");
        QDir(folder.path()).mkpath("Donnees");
        qputenv("KBRFORT_HOME", programFolder().toUtf8());
        qputenv("KBRFORT_SYSTEM_DIR", folder.file("Systeme/").toUtf8());
        qunsetenv("KBRFORT_CLASS_SERVER");
        // Where a start by activation finds its data folder.
        ini::WritePrivateProfileString("Chemin", "Nom", dataFolder(),
                                       programFolder() + "PROJET.INI");
        ini::WritePrivateProfileString("ISAM", "Pause", "1", dataFolder() + "Fortem.ini");
        editions::BuildCompanyFile(dataFolder() + "SOC1", editions::Edition::PlenarV9);
        editions::BuildCompanyFile(dataFolder() + "SOC2", editions::Edition::PlenarV9);
        bus = std::make_unique<PrivateBus>(QStringList{QStringLiteral(KBRFORT_DIR)});
        ASSERT_TRUE(bus->isValid());
    }

    void TearDown() override
    {
        for (auto &p : servers) {
            p->terminate();
            p->waitForFinished(20000);
        }
        servers.clear();
        bus.reset();
    }

    QString programFolder() const { return folder.file("Programme/"); }
    QString dataFolder() const { return folder.file("Donnees/"); }

    /// Starts the server alone on the data folder and waits until it serves.
    QProcess &startServer()
    {
        auto p = std::make_unique<QProcess>();
        p->start(KBRFORT_PROGRAM, {"/CH:" + dataFolder(), "/UT:marie"});
        EXPECT_TRUE(p->waitForStarted());
        EXPECT_TRUE(PrivateBus::WaitForName(bus->Connect("watch"), NomBus, true, 20000));
        servers.push_back(std::move(p));
        return *servers.back();
    }

    /// The entries in use of the task table, in table order.
    QList<QByteArray> entries() const
    {
        return testing_support::EntreesUtilisees(dataFolder() + "TacheRes.Dat");
    }

    bool entriesBecome(const QList<QByteArray> &expected)
    {
        return WaitUntil([&] { return entries() == expected; }, 20000);
    }

    /// Runs kbrfort-client on `input` to its end; its output lines.
    static QStringList runClient(QProcess &client, const QByteArray &input)
    {
        client.write(input);
        client.closeWriteChannel();
        EXPECT_TRUE(client.waitForFinished(60000));
        return QString::fromUtf8(client.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    /// Starts kbrfort-client and opens SOC1 through it, its input left open; returns once the
    /// object's path and both answers are there to read.
    static void openSoc1Through(QProcess &client)
    {
        client.start(KBRFORT_CLIENT, QStringList{});
        ASSERT_TRUE(client.waitForStarted());
        client.write("AppClient_Dossier soc1\nAppClient_OuvreDossier\n");
        ASSERT_TRUE(WaitUntil(
            [&] {
                client.waitForReadyRead(50);
                return client.peek(4096).count('\n') >= 3;
            },
            20000));
    }

    static QString open(Object &objet, const QString &code)
    {
        objet.Let("AppClient_Dossier", Variant(code));
        return runtime::CStr(objet.Call("AppClient_OuvreDossier"));
    }
};

TEST_F(ClsProjetBusTest, CreatesOpensAndReleasesWithTheClaimTakenThenFreed)
{
    QProcess &server = startServer();
    auto objet = Object::CreateObject(NomBus);
    EXPECT_TRUE(objet->Path().startsWith("/ClsProjet/"));
    EXPECT_TRUE(entries().isEmpty());

    objet->Let("AppClient_Dossier", Variant(QStringLiteral("soc1")));
    EXPECT_TRUE(entries().isEmpty()) << "naming the company claims nothing";
    EXPECT_EQ(runtime::CStr(objet->Call("AppClient_OuvreDossier")), "");
    EXPECT_EQ(entries(), QList<QByteArray>{entry("SOC1", "-1", 'A')});

    // Members keep their D-Bus types; a failed conversion answers its error.
    EXPECT_EQ(RaisedNumber([&] { objet->Let("Ligne_Intervention", Variant("abc")); }), 13);
    EXPECT_EQ(RaisedNumber([&] { objet->Let("Ligne_Tva", Variant("x")); }), 13);
    EXPECT_NO_THROW(objet->Let("Ligne_Intervention", Variant("12")));
    EXPECT_NO_THROW(objet->Let("Entete_EURO", Variant(qint16(2))));
    EXPECT_NO_THROW(objet->Let("Ligne_Quantite", Variant(1.5)));
    EXPECT_EQ(runtime::CStr(objet->Get("Traite_RetourneCodeFac")), "");
    EXPECT_EQ(RaisedNumber([&] { objet->Call("Traite_Inconnu"); }), 438);

    objet.reset();
    EXPECT_TRUE(entriesBecome({}));
    EXPECT_EQ(server.state(), QProcess::Running) << "a server started alone outlives its objects";
}

TEST_F(ClsProjetBusTest, AClientThatDiesWithoutReleasingHasItsClaimsFreed)
{
    QProcess &server = startServer();
    QProcess client;
    ASSERT_NO_FATAL_FAILURE(openSoc1Through(client));
    const QList<QByteArray> lines = client.readAll().split('\n');
    EXPECT_TRUE(lines.value(0).startsWith("objet /ClsProjet/"));
    EXPECT_EQ(lines.value(1), "ok");
    EXPECT_EQ(lines.value(2), "\"\"");
    EXPECT_EQ(entries(), QList<QByteArray>{entry("SOC1", "-1", 'A')});

    client.kill();
    client.waitForFinished();
    EXPECT_TRUE(entriesBecome({}));

    // The server goes on serving.
    EXPECT_EQ(server.state(), QProcess::Running);
    auto objet = Object::CreateObject(NomBus);
    EXPECT_EQ(open(*objet, "SOC1"), "");
}

TEST_F(ClsProjetBusTest, TwoClientsWorkOnTwoCompaniesAtOnce)
{
    startServer();
    auto a = Object::CreateObject(NomBus, bus->Connect("a"));
    auto b = Object::CreateObject(NomBus, bus->Connect("b"));
    EXPECT_NE(a->Path(), b->Path());
    EXPECT_EQ(open(*a, "SOC1"), "");
    EXPECT_EQ(open(*b, "SOC2"), "");
    EXPECT_EQ(entries(), (QList<QByteArray>{entry("SOC1", "-1", 'A'), entry("SOC2", "-1", 'A')}));

    a.reset();
    EXPECT_TRUE(entriesBecome({entry("SOC2", "-1", 'A')}));
    EXPECT_EQ(runtime::CStr(b->Get("Traite_RetourneCodeFac")), "");
    b.reset();
    EXPECT_TRUE(entriesBecome({}));
}

TEST_F(ClsProjetBusTest, CallsAreServedWhileAReleasedCompanyIsStillClosing)
{
    startServer();
    auto other = Object::CreateObject(NomBus, bus->Connect("other"));
    EXPECT_EQ(open(*other, "SOC2"), "");
    auto first = Object::CreateObject(NomBus);
    EXPECT_EQ(open(*first, "SOC1"), "");
    first.reset();

    // The released company's claim ends only once its close is over, so while it is still
    // there the calls below were answered during the close.
    EXPECT_EQ(runtime::CStr(other->Get("Traite_RetourneCodeFac")), "");
    auto next = Object::CreateObject(NomBus);
    EXPECT_EQ(open(*next, "SOC1"), "");
    EXPECT_EQ(entries(), (QList<QByteArray>{entry("SOC2", "-1", 'A'), entry("SOC1", "-1", 'A'),
                                            entry("SOC1", "-1", 'A')}));
    EXPECT_TRUE(entriesBecome({entry("SOC2", "-1", 'A'), entry("SOC1", "-1", 'A')}));
}

TEST_F(ClsProjetBusTest, AServerStoppedWhileACompanyIsClosingEndsTheCloseAndItsClaims)
{
    QProcess &server = startServer();
    auto objet = Object::CreateObject(NomBus);
    EXPECT_EQ(open(*objet, "SOC1"), "");
    objet.reset();
    // Answered after the release, on the same connection.
    auto probe = Object::CreateObject(NomBus);
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(20000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(ClsProjetBusTest, AServerWhoseBusDiesReleasesItsObjectsAsItsClientsLeavingDoesAndEnds)
{
    QProcess &server = startServer();
    auto objet = Object::CreateObject(NomBus);
    EXPECT_EQ(open(*objet, "SOC1"), "");
    ASSERT_EQ(entries(), QList<QByteArray>{entry("SOC1", "-1", 'A')});
    const QString ldb = dao::LockFilePath(dataFolder() + "SOC1/Fortem.mdb");
    ASSERT_TRUE(dao::LockFileInUse(ldb));

    bus->Kill();
    ASSERT_TRUE(server.waitForFinished(20000)) << "the server outlived its bus";
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(server.readAllStandardError())
                    .split('\n')
                    .contains("Kbrfort: Bus de session perdu : le serveur s'arrête."));
    // A process that merely died would leave its claim in the table and the lock file behind.
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(QFile::exists(ldb)) << "the company was not closed";
    EXPECT_FALSE(dao::LockFileInUse(ldb));
}

TEST_F(ClsProjetBusTest, AServerStartedByActivationEndsWithItsBusToo)
{
    auto objet = Object::CreateObject(NomBus);
    EXPECT_EQ(open(*objet, "SOC1"), "");
    ASSERT_EQ(entries(), QList<QByteArray>{entry("SOC1", "-1", 'A')});
    QDBusMessage ask =
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "GetConnectionUnixProcessID");
    ask << objet->Server();
    const QDBusMessage pid = QDBusConnection::sessionBus().call(ask, QDBus::Block);
    ASSERT_EQ(pid.type(), QDBusMessage::ReplyMessage) << qPrintable(pid.errorMessage());
    // The bus's child, not the test's: once ended it is gone or left unreaped.
    const pid_t server = pid_t(pid.arguments().value(0).toUInt());
    const QString stat = QStringLiteral("/proc/%1/stat").arg(server);
    const auto ended = [&] {
        QFile f(stat);
        return !f.open(QIODevice::ReadOnly) || f.readAll().contains(") Z ");
    };
    ASSERT_FALSE(ended());

    bus->Kill();
    if (!WaitUntil(ended, 20000)) {
        ::kill(server, SIGKILL); // nothing else would end it
        FAIL() << "the server outlived its bus";
    }
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(QFile::exists(dao::LockFilePath(dataFolder() + "SOC1/Fortem.mdb")));
}

TEST_F(ClsProjetBusTest, AnObjectRefusesEveryClientButItsCreator)
{
    startServer();
    auto objet = Object::CreateObject(NomBus, bus->Connect("creator"));
    const QDBusConnection other = bus->Connect("other");
    QDBusMessage dossier =
        QDBusMessage::createMethodCall(NomBus, objet->Path(), NomBus, "AppClient_Dossier");
    dossier << QStringLiteral("SOC1");
    for (const QDBusMessage &call :
         {dossier,
          QDBusMessage::createMethodCall(NomBus, objet->Path(), NomBus, "AppClient_OuvreDossier"),
          QDBusMessage::createMethodCall(NomBus, objet->Path(), NomBus, "Release")}) {
        const QDBusMessage reply = other.call(call, QDBus::Block);
        EXPECT_EQ(reply.errorName(), QLatin1String(automation::errors::AccessDenied))
            << qPrintable(call.member());
    }
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(open(*objet, "SOC2"), "") << "the creator's object is whole";
    EXPECT_EQ(entries(), QList<QByteArray>{entry("SOC2", "-1", 'A')});
}

TEST_F(ClsProjetBusTest, TheActivationFileStartsTheServerWhichEndsAfterTheLastRelease)
{
    const QDBusConnection watch = bus->Connect("watch");
    ASSERT_FALSE(PrivateBus::WaitForName(watch, NomBus, true, 0));
    auto a = Object::CreateObject(NomBus);
    auto b = Object::CreateObject(NomBus);
    EXPECT_TRUE(PrivateBus::WaitForName(watch, NomBus, true));
    EXPECT_EQ(open(*a, "SOC1"), "");
    EXPECT_EQ(entries(), QList<QByteArray>{entry("SOC1", "-1", 'A')});

    a.reset();
    EXPECT_TRUE(entriesBecome({}));
    EXPECT_TRUE(PrivateBus::WaitForName(watch, NomBus, true, 0)) << "one object is left";
    EXPECT_EQ(open(*b, "SOC2"), "");
    b.reset();
    EXPECT_TRUE(PrivateBus::WaitForName(watch, NomBus, false, 20000));
    EXPECT_TRUE(entriesBecome({})) << "the ending server closes the company and frees its claim";
}

TEST_F(ClsProjetBusTest, AFailedCreationAnswersItsTextAndTheStartedServerEnds)
{
    // The data folder of PROJET.INI is gone: the initialisation fails at creation.
    ini::WritePrivateProfileString("Chemin", "Nom", folder.file("Absent"),
                                   programFolder() + "PROJET.INI");
    const QDBusConnection watch = bus->Connect("watch");
    try {
        Object::CreateObject(NomBus);
        FAIL() << "the creation did not fail";
    } catch (const runtime::Error &e) {
        EXPECT_EQ(e.number(), 429);
        // Why, as the server's side is told.
        EXPECT_EQ(e.description(), "Le répertoire " + folder.file("Absent") +
                                       "/@indiqué dans le fichier " + programFolder() +
                                       "PROJET.INI@Section Chemin, entrée Nom n'est pas "
                                       "correct.@Veuillez le modifier.@Erreur sur OrvInit");
    }
    EXPECT_TRUE(PrivateBus::WaitForName(watch, NomBus, false, 20000));
}

TEST_F(ClsProjetBusTest,
       TheClientWaitsForAServerThatIsStartingAndArgumentsAreConvertedAsTheLanguageDoes)
{
    QProcess client;
    client.start(KBRFORT_CLIENT, QStringList{});
    ASSERT_TRUE(client.waitForStarted());
    QThread::msleep(1500); // the server is not there yet
    startServer();
    const QString overflow = "erreur Migrel.Automation.RuntimeError : Erreur 6 : Dépassement de "
                             "capacité";
    const QString mismatch =
        "erreur Migrel.Automation.RuntimeError : Erreur 13 : Type incompatible";
    struct Step {
        const char *line;
        QString answer;
    };
    // "nan" and "inf" are no numbers under French conventions; 1E400 is beyond a Double.
    const Step steps[] = {
        {"AppClient_Dossier soc1", "ok"},  {"AppClient_OuvreDossier", "\"\""},
        {"Entete_Client c001", "ok"},      {"Entete_NomClient Dupont", "ok"},
        {"Entete_EURO 65536", overflow},   {"Traite_LaFacture abc", mismatch},
        {"Traite_LaFacture Faux", "\"\""}, {"Ligne_Type F", "ok"},
        {"Ligne_Quantite 1.5", mismatch},  {"Ligne_Quantite 1,5", "ok"},
        {"Ligne_Quantite nan", mismatch},  {"Ligne_Quantite inf", mismatch},
        {"Ligne_Quantite -inf", mismatch}, {"Ligne_Quantite 1E400", overflow},
        {"Ligne_PxVente 10", "ok"},        {"Traite_LaLigne 70000", overflow},
        {"Traite_LaLigne 1", "\"\""},      {"Traite_RetourneCodeFac", "\"F0004\""},
    };
    QByteArray input;
    for (const Step &s : steps)
        input += QByteArray(s.line) + '\n';
    const QStringList out = runClient(client, input);
    ASSERT_EQ(out.size(), std::size(steps) + 1) << qPrintable(out.join('\n'));
    EXPECT_TRUE(out[0].startsWith("objet /ClsProjet/"));
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(out[qsizetype(i) + 1], steps[i].answer) << steps[i].line;
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 1) << "calls answered D-Bus errors";

    // Only what was accepted was written: one invoice, not an intervention's, with one line.
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(dataFolder() + "SOC1/Fortem.mdb");
    auto rs = db->OpenRecordset("SELECT Code, CalculEuro FROM Facture WHERE Code >= 'F0004'");
    ASSERT_FALSE(rs->EOF());
    EXPECT_FALSE(runtime::CBool(rs->Fields("CalculEuro").Value())) << "65536 was not stored";
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF());
    rs = db->OpenRecordset("SELECT NumLig, Qte FROM FactureLigne WHERE Code = 'F0004' "
                           "ORDER BY NumLig");
    QStringList lines;
    for (; !rs->EOF(); rs->MoveNext())
        lines << runtime::CStr(rs->Fields("NumLig").Value()) + " " +
                     runtime::CStr(rs->Fields("Qte").Value());
    rs->Close();
    db->Close();
    EXPECT_EQ(lines, (QStringList{"0 1", "1 1,5"}));
}

TEST_F(ClsProjetBusTest, TheClientAnswersEveryLineAndEndsWithAFailureAfterADBusError)
{
    startServer();
    const QString count450 = "erreur Migrel.Automation.RuntimeError : Erreur 450 : Nombre "
                             "d'arguments incorrect ou affectation de propriété incorrecte (%1)";
    const QString unknown = "erreur org.freedesktop.DBus.Error.UnknownMethod : Propriété ou "
                            "méthode non gérée par cet objet";
    struct Run {
        QStringList lines;
        QStringList answers;
        int status;
    };
    const Run runs[] = {
        // A member's own error text is its result.
        {{"AppClient_Dossier soc1", "AppClient_OuvreDossier", "Traite_LaLigne 1"},
         {"ok", "\"\"", "\"Aucune facture n'est en cours de traitement.(Err_TLL)\""},
         0},
        {{"Ligne_Quantite", "Traite_RetourneCodeFac 1", "Traite_RetourneCodeFac"},
         {count450.arg("Ligne_Quantite attend 1 argument"),
          count450.arg("Traite_RetourneCodeFac n'attend aucun argument"), "\"\""},
         1},
        {{"ligne_quantite 2", "Ligne_Inconnue 2", "Ligne_Quantite 2"},
         {unknown + " (les noms distinguent les majuscules : Ligne_Quantite)", unknown, "ok"},
         1},
    };
    for (const Run &run : runs) {
        SCOPED_TRACE(run.lines.join(" / ").toStdString());
        QProcess client;
        client.start(KBRFORT_CLIENT, QStringList{});
        ASSERT_TRUE(client.waitForStarted());
        const QStringList out = runClient(client, run.lines.join('\n').toUtf8() + '\n');
        ASSERT_EQ(out.size(), run.answers.size() + 1) << qPrintable(out.join('\n'));
        for (qsizetype i = 0; i < run.answers.size(); ++i)
            EXPECT_EQ(out[i + 1], run.answers[i]) << qPrintable(run.lines[i]);
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(client.exitCode(), run.status);
    }
}

TEST_F(ClsProjetBusTest, TheClientWhoseBusDiesSaysSoAndEndsWithoutWaitingForItsInput)
{
    // What reaches the client after its bus died: nothing (the input stays open), the end of
    // its input, another line.
    enum class Then { Nothing, EndOfInput, Line };
    for (const Then then : {Then::Nothing, Then::EndOfInput, Then::Line}) {
        SCOPED_TRACE(int(then));
        if (then != Then::Nothing) {
            bus = std::make_unique<PrivateBus>(QStringList{QStringLiteral(KBRFORT_DIR)});
            ASSERT_TRUE(bus->isValid());
        }
        startServer();
        QProcess client;
        ASSERT_NO_FATAL_FAILURE(openSoc1Through(client));

        bus->Kill();
        if (then == Then::EndOfInput)
            client.closeWriteChannel();
        else if (then == Then::Line)
            client.write("Entete_Client c001\n");
        const bool ended = client.waitForFinished(20000);
        if (!ended) {
            client.kill();
            client.waitForFinished();
        }
        EXPECT_TRUE(ended) << "the client outlived its bus";
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(client.exitCode(), 2);
        const QList<QByteArray> out = client.readAllStandardOutput().split('\n');
        EXPECT_EQ(out.mid(1), (QList<QByteArray>{"ok", "\"\"", ""}))
            << "no answer follows the bus's death";
        EXPECT_EQ(client.readAllStandardError(), "Bus de session perdu : le client s'arrête.\n");
        EXPECT_TRUE(entriesBecome({})) << "the server released the object as it ended";
        for (auto &p : servers)
            p->waitForFinished(20000);
        servers.clear();
    }
}

TEST_F(ClsProjetBusTest, TheFinancialModuleIsToldTheStationsNameFromTheRegistry)
{
    {
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(dataFolder() + "SOC1/Fortem.mdb");
        db->Execute("UPDATE DefSteFinancier SET Lien = True, Dossier = 'FIN1'");
        db->Close();
    }
    const QString mainIni = dataFolder() + "Fortem.ini";
    ini::WritePrivateProfileString("Réseau", "00", " Accueil ", mainIni);
    ini::WritePrivateProfileString("Réseau", "03", "  Marie  ", mainIni);
    ini::WritePrivateProfileString("Réseau", "05", "Paul", mainIni);
    server_test::RecordingModule module(folder.file("calls.log"));
    module.start();
    startServer(); // "/UT:marie"
    auto objet = Object::CreateObject(NomBus);

    const QString identifierFile = folder.file("Systeme/Fortem.dat");
    struct Case {
        const char *identifier; // first line of the identifier file; nullptr: no file
        const char *sent;
    };
    const Case cases[] = {
        {"paul", "_Paul"},
        {"", "_Marie"},        // the "/UT:" name of the command line
        {nullptr, "_Accueil"}, // no identifier: the main station, key "00"
        {"inconnu", "_"},      // a name the registry does not hold
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sent);
        QFile::remove(identifierFile);
        if (c.identifier) {
            QFile f(identifierFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(c.identifier) + "\r\n");
        }
        ASSERT_EQ(open(*objet, "SOC1"), "");
        QStringList sent;
        for (const QString &call : module.calls())
            if (call.startsWith("ClsProjet.UtilisateurMachine("))
                sent << call;
        EXPECT_EQ(sent.value(sent.size() - 1),
                  QStringLiteral("ClsProjet.UtilisateurMachine(%1)").arg(c.sent));
    }
}

} // namespace
