// A station that releases its company on a slow disk while another station posts invoices into
// it: the release must not make the other station's writes meet a lock error, which would pause
// it for the lock retry's pause while it holds its invoice's claim.
#include "invoice_lines_posting.h"
#include "server_fixture.h"
#include "task_table.h"

#include "integration_server/bus_name.h"
#include "integration_server/cls_projet.h"
#include "integration_server/configuration.h"
#include "integration_server/task_file.h"
#include "platform/automation/automation_client.h"
#include "platform/dao/dao.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "support/invoice_company.h"
#include "support/other_process.h"
#include "support/private_bus.h"
#include "support/slow_disk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <thread>

#include <gtest/gtest.h>

using automation::Object;
using integration_server::ClsProjet;
using integration_server::NomBus;
using runtime::Variant;
using testing_support::PrivateBus;

namespace
{

/// Posts a two-line invoice in process; "" when every step answered "", else the first answer.
QString postInvoice(ClsProjet &o, const QString &subject)
{
    o.Entete_Client(QStringLiteral("CLI1"));
    o.Entete_NomClient(QStringLiteral("Dupont"));
    o.Entete_Sujet(subject);
    o.Entete_EURO(1);
    bool intervention = false;
    if (QString r = o.Traite_LaFacture(intervention); !r.isEmpty())
        return QStringLiteral("Traite_LaFacture: ") + r;
    if (QString r = server_test::PostTwoLines(o, subject); !r.isEmpty())
        return QStringLiteral("Traite_LaLigne: ") + r;
    if (QString r = o.Traite_RecalculComplet(); !r.isEmpty())
        return QStringLiteral("Traite_RecalculComplet: ") + r;
    return runtime::CStr(o.Traite_RetourneCodeFac()).isEmpty() ? QStringLiteral("no code")
                                                               : QString();
}

/// The same invoice through the bus.
QString postInvoice(Object &o, const QString &subject)
{
    o.Let("Entete_Client", Variant("CLI1"));
    o.Let("Entete_NomClient", Variant("Dupont"));
    o.Let("Entete_Sujet", Variant(subject));
    o.Let("Entete_EURO", Variant(qint16(1)));
    if (QString r = runtime::CStr(o.Call("Traite_LaFacture", {Variant(false)})); !r.isEmpty())
        return r;
    for (qint16 n = 1; n <= 2; ++n) {
        o.Let("Ligne_Type", Variant("F"));
        o.Let("Ligne_Code", Variant(""));
        o.Let("Ligne_Libelle", Variant(subject));
        o.Let("Ligne_Quantite", Variant(double(n)));
        o.Let("Ligne_PxVente", Variant(10.0));
        o.Let("Ligne_PxAchat", Variant(0.0));
        o.Let("Ligne_Tva", Variant("1"));
        o.Let("Ligne_Compte", Variant("706000"));
        if (QString r = runtime::CStr(o.Call("Traite_LaLigne", {Variant(n)})); !r.isEmpty())
            return r;
    }
    if (QString r = runtime::CStr(o.Call("Traite_RecalculComplet")); !r.isEmpty())
        return r;
    return runtime::CStr(o.Get("Traite_RetourneCodeFac")).isEmpty() ? QStringLiteral("no code")
                                                                    : QString();
}

class ReleaseTest : public server_test::DataFolderTest
{
protected:
    std::unique_ptr<PrivateBus> bus;
    QProcess server;
    QString database;

    void SetUp() override
    {
        DataFolderTest::SetUp();
        QDir(folder.path()).mkpath(QStringLiteral("Systeme"));
        database = testing_support::BuildInvoiceCompany(dataFolder() + "SOC1").database;
        bus = std::make_unique<PrivateBus>();
        ASSERT_TRUE(bus->isValid());
    }

    void TearDown() override
    {
        server.terminate();
        server.waitForFinished(20000);
        bus.reset();
        DataFolderTest::TearDown();
    }

    QString slowFlag() const { return folder.file(QStringLiteral("lent")); }

    /// The other station: the server program on its own folders, whose syncs of the company's
    /// database take a second and a half while the flag file exists.
    void startSlowServer()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KBRFORT_HOME", programFolder());
        env.insert("KBRFORT_SYSTEM_DIR", folder.file(QStringLiteral("Systeme/")));
        env.remove("KBRFORT_CLASS_SERVER");
        testing_support::AddSlowDisk(env, 1500, slowFlag());
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(KBRFORT_PROGRAM, {"/CH:" + dataFolder(), "/UT:marie"});
        ASSERT_TRUE(server.waitForStarted());
        ASSERT_TRUE(PrivateBus::WaitForName(bus->Connect("watch"), NomBus, true, 20000));
    }

    bool claimedBy(char letter) const
    {
        return testing_support::EntreesUtilisees(dataFolder() + "TacheRes.Dat")
            .contains(testing_support::EntreeTache("SOC1", "-1", letter));
    }

    /// How many stations claim company SOC1.
    int companyClaims() const
    {
        int n = 0;
        for (const QByteArray &e : testing_support::EntreesUtilisees(dataFolder() + "TacheRes.Dat"))
            n += e.left(29) == testing_support::EntreeTache("SOC1", "-1", ' ').left(29);
        return n;
    }

    int invoices() const
    {
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(database);
        auto rs = db->OpenRecordset("SELECT COUNT(*) AS N FROM Facture");
        const int n = runtime::CLng(rs->Fields("N").Value());
        rs->Close();
        db->Close();
        return n;
    }

    QString integrity() const { return testing_support::IntegrityCheck(database); }
};

TEST_F(ReleaseTest, AStationPostingWhileAnotherReleasesOnASlowDiskMeetsNoLockError)
{
    startSlowServer();
    auto releasing = Object::CreateObject(NomBus, bus->Connect("client"));
    releasing->Let("AppClient_Dossier", Variant("soc1"));
    ASSERT_EQ(runtime::CStr(releasing->Call("AppClient_OuvreDossier")), "");
    ASSERT_EQ(postInvoice(*releasing, QStringLiteral("avant")), "");

    // This process is the station that goes on posting; its lock retries pause on its clock,
    // which counts them. Its waits for the task file, which the other station holds a moment
    // while it writes its claims, meet no lock error: they run on the steady clock, as the
    // server's do, and are not counted.
    ASSERT_TRUE(integration_server::OrvInit(etat));
    integration_server::ParametresPostes parametres =
        integration_server::ParametresPostesServeur(etat);
    parametres.Horloge = nullptr;
    parametres.Attente = nullptr;
    QString erreur;
    auto station = integration_server::Poste::PosteDuProcessus(parametres, erreur);
    ASSERT_FALSE(station->LettrePoste().isEmpty()) << qPrintable(erreur);
    auto posting = ClsProjet::Cree(etat, erreur);
    ASSERT_TRUE(posting) << qPrintable(erreur);
    posting->AppClient_Dossier(QStringLiteral("SOC1"));
    ASSERT_EQ(runtime::CStr(posting->AppClient_OuvreDossier()), "");
    ASSERT_EQ(postInvoice(*posting, QStringLiteral("pendant 0")), "");
    ASSERT_TRUE(claimedBy('A'));
    ASSERT_TRUE(claimedBy('B'));
    clock.sleeps = 0;

    // From now on every sync of the database in the releasing station is slow.
    QFile flag(slowFlag());
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    releasing.reset();
    int posted = 1;
    // Posting goes on all through the release: the close and the second after it, until the
    // releasing station's claim on the company is gone.
    while (claimedBy('A') && posted < 400) {
        ASSERT_EQ(postInvoice(*posting, QStringLiteral("pendant %1").arg(posted)), "");
        ++posted;
    }
    EXPECT_FALSE(claimedBy('A'));
    EXPECT_EQ(clock.sleeps, 0) << "a write met a lock error and paused before trying again";

    QFile::remove(slowFlag());
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(20000));
    EXPECT_EQ(server.exitCode(), 0);
    posting.reset();
    station.reset();
    // The last one out leaves one whole file holding every invoice.
    for (const char *suffix : {"-wal", "-journal", "-shm"})
        EXPECT_FALSE(QFile::exists(database + suffix)) << suffix;
    EXPECT_EQ(integrity().toStdString(), "ok");
    EXPECT_EQ(invoices(), 1 + posted);
}

/// True while another process holds the database file to itself (SQLite's exclusive lock).
bool fileHeldByAnother(const QString &database)
{
    const int fd = ::open(QFile::encodeName(database).constData(), O_RDONLY | O_CLOEXEC);
    flock fl{};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x40000002; // the range SQLite's readers share and its exclusive lock takes
    fl.l_len = 510;
    const bool held = fd >= 0 && fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

/// True while another process holds the lock file to itself, as the last one out does.
bool lockFileHeldByAnother(const QString &database)
{
    const int fd =
        ::open(QFile::encodeName(dao::LockFilePath(database)).constData(), O_RDONLY | O_CLOEXEC);
    flock fl{};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    const bool held = fd >= 0 && fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    if (fd >= 0)
        ::close(fd);
    return held;
}

// The other station is the last one out: its close makes the file whole on a slow disk, holding
// it to itself meanwhile. A station opening at any moment of that close waits it out, and is seen
// in the company once it is over.
TEST_F(ReleaseTest, AStationOpeningDuringAnotherStationsSlowLastCloseOpensAndIsSeenInUse)
{
    startSlowServer();
    const QString ldb = dao::LockFilePath(database);
    enum Moment { AtTheRelease, HoldingTheFile, HoldingTheLockFile };
    for (const Moment moment : {AtTheRelease, HoldingTheFile, HoldingTheLockFile}) {
        SCOPED_TRACE(int(moment));
        auto releasing =
            Object::CreateObject(NomBus, bus->Connect(QStringLiteral("client%1").arg(moment)));
        releasing->Let("AppClient_Dossier", Variant("soc1"));
        ASSERT_EQ(runtime::CStr(releasing->Call("AppClient_OuvreDossier")), "");
        ASSERT_EQ(postInvoice(*releasing, QStringLiteral("avant %1").arg(moment)), "");
        QFile flag(slowFlag());
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
        flag.close();
        releasing.reset();
        if (moment == HoldingTheFile) {
            ASSERT_TRUE(
                testing_support::WaitUntil([&] { return fileHeldByAnother(database); }, 30000));
        } else if (moment == HoldingTheLockFile) {
            ASSERT_TRUE(
                testing_support::WaitUntil([&] { return lockFileHeldByAnother(database); }, 30000));
        }

        QString erreur;
        auto opening = ClsProjet::Cree(etat, erreur);
        ASSERT_TRUE(opening) << qPrintable(erreur);
        opening->AppClient_Dossier(QStringLiteral("SOC1"));
        EXPECT_EQ(runtime::CStr(opening->AppClient_OuvreDossier()).toStdString(), "");
        // The other station's close is over once its claim is gone: this station's is left.
        EXPECT_TRUE(testing_support::WaitUntil([&] { return companyClaims() == 1; }, 60000));
        QFile::remove(slowFlag());
        EXPECT_TRUE(dao::LockFileInUse(ldb));
        EXPECT_TRUE(dao::DatabaseInUse(ldb));
        EXPECT_EQ(postInvoice(*opening, QStringLiteral("après %1").arg(moment)).toStdString(), "");
        opening.reset();
        EXPECT_FALSE(dao::LockFileInUse(ldb));
    }
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(20000));
    for (const char *suffix : {"-wal", "-journal", "-shm"})
        EXPECT_FALSE(QFile::exists(database + suffix)) << suffix;
    EXPECT_EQ(integrity().toStdString(), "ok");
    EXPECT_EQ(invoices(), 6);
}

/// True while another process of the database holds its log's checkpoint lock, through `shm`,
/// the log's index kept open (closing it would drop this process's own locks on the index).
bool checkpointing(int shm)
{
    flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 121; // SQLite's checkpoint lock, after the write lock's byte
    fl.l_len = 1;
    return shm >= 0 && fcntl(shm, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// A station that has only read closes while the other station, which wrote, copies its log into
// the file on a slow disk as it closes: the last of the two out still makes the file whole.
TEST_F(ReleaseTest, AReaderClosingWhileTheWriterCopiesItsLogOnASlowDiskLeavesTheFileWhole)
{
    startSlowServer();
    auto releasing = Object::CreateObject(NomBus, bus->Connect("client"));
    releasing->Let("AppClient_Dossier", Variant("soc1"));
    ASSERT_EQ(runtime::CStr(releasing->Call("AppClient_OuvreDossier")).toStdString(), "");
    ASSERT_EQ(postInvoice(*releasing, QStringLiteral("avant")).toStdString(), "");
    QString erreur;
    auto reading = ClsProjet::Cree(etat, erreur);
    ASSERT_TRUE(reading) << qPrintable(erreur);
    reading->AppClient_Dossier(QStringLiteral("SOC1"));
    ASSERT_EQ(runtime::CStr(reading->AppClient_OuvreDossier()).toStdString(), "");
    QFile flag(slowFlag());
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    const int shm = ::open(QFile::encodeName(database + "-shm").constData(), O_RDONLY | O_CLOEXEC);
    releasing.reset();
    EXPECT_TRUE(testing_support::WaitUntil([&] { return checkpointing(shm); }, 30000));
    reading.reset();
    ::close(shm);
    EXPECT_TRUE(testing_support::WaitUntil([&] { return companyClaims() == 0; }, 60000));
    QFile::remove(slowFlag());
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(20000));
    for (const char *suffix : {"-wal", "-journal", "-shm"})
        EXPECT_FALSE(QFile::exists(database + suffix)) << suffix;
    EXPECT_FALSE(QFile::exists(dao::LockFilePath(database)));
    // Back on its rollback journal: the header's write and read versions are 1 again.
    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(20).mid(18, 2).toHex().toStdString(), "0101");
    EXPECT_EQ(integrity().toStdString(), "ok");
    EXPECT_EQ(invoices(), 1);
}

// A station stopped inside its close holds the lock file as it was at that moment. Another
// station, opening the company or having it open, still ends within seconds when told to.
TEST_F(ReleaseTest, AStationStoppedInsideItsCloseKeepsNoOtherFromEndingWhenToldTo)
{
    for (const bool hadItOpen : {false, true}) {
        SCOPED_TRACE(hadItOpen ? "the company open" : "opening the company");
        startSlowServer();
        auto station = Object::CreateObject(NomBus, bus->Connect("client"));
        station->SetTimeout(150000);
        station->Let("AppClient_Dossier", Variant("soc1"));
        std::unique_ptr<testing_support::OtherProcess> stopped;
        QString answer = QStringLiteral("none");
        std::thread opening;
        if (hadItOpen) {
            ASSERT_EQ(runtime::CStr(station->Call("AppClient_OuvreDossier")), "");
            ASSERT_EQ(postInvoice(*station, QStringLiteral("ouvert")), "");
            // Stopped right after it took its turn to close, the file still open.
            stopped = testing_support::ClosingStation(database, {2}, {0});
            ASSERT_TRUE(stopped->IsReady());
        } else {
            // Stopped while it makes the file whole, holding it to itself.
            stopped = testing_support::ClosingStation(database, {0, 2});
            ASSERT_TRUE(stopped->IsReady());
            opening = std::thread([&] {
                try {
                    answer = runtime::CStr(station->Call("AppClient_OuvreDossier"));
                } catch (const runtime::Error &e) {
                    answer = e.description();
                }
            });
            QThread::msleep(500); // most likely waiting by then; told to end either way
        }
        server.terminate();
        EXPECT_TRUE(server.waitForFinished(20000)) << "the station did not end";
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0);
        if (opening.joinable()) {
            opening.join();
            EXPECT_NE(answer, "") << "opened without its place in the lock file";
        }
        station.reset();
        EXPECT_EQ(stopped->Finish(), 0);
        EXPECT_FALSE(claimedBy('A'));
        // What the station posted is there; its log, left to the stopped one, goes into the
        // file at the next open.
        EXPECT_EQ(invoices(), hadItOpen ? 1 : 0);
        for (const char *suffix : {"-wal", "-journal", "-shm"})
            EXPECT_FALSE(QFile::exists(database + suffix)) << suffix;
        EXPECT_EQ(integrity().toStdString(), "ok");
    }
}

} // namespace
