// Four server programs as four stations, each on a private session bus of its own, posting
// invoices into one company at once, each driven by a client that retries what the server asks
// it to try again later: with one object kept for every invoice, and with an object made,
// opened and released for each invoice on a slow disk. Two stations of a company linked to the
// financial module, one of whose modules holds its answer.
#include "editions/company_files.h"
#include "integration_server/bus_name.h"
#include "platform/automation/automation_client.h"
#include "platform/dao/dao.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "support/invoice_company.h"
#include "support/private_bus.h"
#include "support/slow_disk.h"
#include "support/temp_folder.h"
#include "task_table.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/file.h>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

using automation::Object;
using integration_server::NomBus;
using runtime::Variant;
using testing_support::PrivateBus;

namespace
{

constexpr int Stations = 4;
/// Beyond this the clients give up: the test is bounded even when the servers stall.
constexpr int ClientDeadlineMs = 420000;

/// One invoice as a client posts it; the subject tells the invoices apart.
struct Invoice {
    QString subject;
    double quantity[2];
    double price[2];

    static Invoice Of(int station, int n)
    {
        // Quarters and whole quantities: every amount, VAT and due-date share is exact in cents.
        const double base = 10 + station + 0.25 * (n % 4);
        return {QStringLiteral("P%1-%2").arg(station).arg(n, 3, 10, QLatin1Char('0')),
                {1.0 + n % 3, 2.0},
                {base, base + 1.5}};
    }
    double ht() const { return quantity[0] * price[0] + quantity[1] * price[1]; }
    double ttc() const { return ht() * 1.2; }
};

/// What a station's client did: the code of each invoice by its subject, or why it stopped.
struct ClientResult {
    std::map<QString, QString> codes;
    QString error;
};

/// A text the server answers when the client should post the invoice again: the code was
/// claimed by another station, or the server could not give one.
bool tryAgainLater(const QString &answer)
{
    return (answer.startsWith(QStringLiteral("Traitement non autorisé pour l'instant.")) &&
            answer.endsWith(QStringLiteral("(Err_TLF)"))) ||
           answer.startsWith(QStringLiteral("Le serveur est actuellement indisponible."));
}

QString postInvoice(Object &o, const Invoice &invoice, const QDeadlineTimer &deadline,
                    QString &code)
{
    const auto let = [&](const char *name, const Variant &v) {
        o.Let(QString::fromLatin1(name), v);
    };
    let("Entete_Client", Variant("CLI1"));
    let("Entete_NomClient", Variant("Dupont"));
    let("Entete_ModRegClient", Variant("3070"));
    let("Entete_Sujet", Variant(invoice.subject));
    let("Entete_EURO", Variant(qint16(1)));
    for (;;) {
        const QString r = runtime::CStr(o.Call("Traite_LaFacture", {Variant(false)}));
        if (r.isEmpty())
            break;
        if (!tryAgainLater(r) || deadline.hasExpired())
            return QStringLiteral("Traite_LaFacture: ") + r;
        // Lets go of a code the failed call may still hold before the next try.
        o.Get("Traite_RetourneCodeFac");
        QThread::msleep(5 + QRandomGenerator::global()->bounded(20));
    }
    for (int n = 0; n < 2; ++n) {
        let("Ligne_Code", Variant(""));
        let("Ligne_Libelle", Variant(QStringLiteral("L%1 ").arg(n + 1) + invoice.subject));
        let("Ligne_Quantite", Variant(invoice.quantity[n]));
        let("Ligne_PxVente", Variant(invoice.price[n]));
        let("Ligne_PxAchat", Variant(0.0));
        let("Ligne_Tva", Variant("1"));
        let("Ligne_Type", Variant("F"));
        let("Ligne_Compte", Variant("706000"));
        const QString r = runtime::CStr(o.Call("Traite_LaLigne", {Variant(qint16(n + 1))}));
        if (!r.isEmpty())
            return QStringLiteral("Traite_LaLigne: ") + r;
    }
    if (const QString r = runtime::CStr(o.Call("Traite_RecalculComplet")); !r.isEmpty())
        return QStringLiteral("Traite_RecalculComplet: ") + r;
    code = runtime::CStr(o.Get("Traite_RetourneCodeFac"));
    return code.isEmpty() ? QStringLiteral("Traite_RetourneCodeFac: no code") : QString();
}

/// Posts the station's invoices through `kept`, or, without it, through an object made for each
/// invoice on `bus` (made, the company opened, the invoice posted, the object released), as the
/// suite's clients may do.
void runClient(const QDBusConnection &bus, Object *kept, int invoices, int station,
               ClientResult &result)
{
    const QDeadlineTimer deadline(ClientDeadlineMs);
    try {
        for (int n = 0; n < invoices; ++n) {
            std::unique_ptr<Object> own;
            if (!kept) {
                own = Object::CreateObject(NomBus, bus);
                own->SetTimeout(150000);
                own->Let("AppClient_Dossier", Variant("load"));
                if (const QString r = runtime::CStr(own->Call("AppClient_OuvreDossier"));
                    !r.isEmpty()) {
                    result.error = QStringLiteral("AppClient_OuvreDossier: ") + r;
                    return;
                }
            }
            const Invoice invoice = Invoice::Of(station, n);
            QString code;
            const QString error = postInvoice(own ? *own : *kept, invoice, deadline, code);
            if (!error.isEmpty()) {
                result.error = invoice.subject + QStringLiteral(" ") + error;
                return;
            }
            result.codes[invoice.subject] = code;
        }
    } catch (const runtime::Error &e) {
        result.error = QStringLiteral("raised %1: ").arg(e.number()) + e.description();
    }
}

/// The stored rows of the invoices, read through the engine.
struct StoredLine {
    qint16 number;
    QString type;
    QString label;
    double quantity;
    double price; ///< in euro, the invoices' currency
};
struct StoredDue {
    qint16 number;
    double date;
    double amount;
};
struct StoredInvoice {
    QString code;
    double date = 0;
    double ht = 0;
    double ttc = 0;
    double netAPayer = 0;
    std::vector<StoredLine> lines;
    std::vector<StoredDue> dues;
};

double dateOf(const Variant &v)
{
    return runtime::CDate(v).serial;
}

/// How the clients keep their objects: one for every invoice, or one made for each invoice.
enum class Objects { Kept, OnePerInvoice };

struct Posting {
    Objects objects;
    int invoicesPerStation;
    /// How long every sync of the company's database takes in each station; 0 for the disk's own.
    int slowSyncMs = 0;
    /// The company's file as nobody has it open, on its rollback journal: no fifth program keeps
    /// it on its log through the run.
    bool freshFile = false;
};

class ServerLoadTest : public ::testing::Test
{
protected:
    testing_support::TempFolder folder;
    std::vector<std::unique_ptr<PrivateBus>> buses;
    std::vector<std::unique_ptr<QProcess>> servers;
    std::vector<std::unique_ptr<QProcess>> modules;
    QString database;

    void SetUp() override
    {
        QDir(folder.path()).mkpath("Programme");
        QDir(folder.path()).mkpath("Donnees");
        const QString mainIni = dataFolder() + "Fortem.ini";
        ini::WritePrivateProfileString("ISAM", "Pause", "0.05", mainIni);
        // Four stations of the suite's registry, each with its own identifier file.
        for (int s = 0; s < Stations; ++s) {
            const QString name = QStringLiteral("POSTE%1").arg(s + 1);
            ini::WritePrivateProfileString("Réseau", QStringLiteral("0%1").arg(s + 1), name,
                                           mainIni);
            QDir(folder.path()).mkpath(systemFolder(s));
            QFile id(systemFolder(s) + "Fortem.dat");
            ASSERT_TRUE(id.open(QIODevice::WriteOnly));
            id.write(name.toLatin1() + "\r\n");
        }
        database = testing_support::BuildInvoiceCompany(dataFolder() + "LOAD").database;
    }

    void TearDown() override
    {
        for (auto &p : servers) {
            p->terminate();
            p->waitForFinished(20000);
        }
        servers.clear();
        for (auto &p : modules) {
            p->kill();
            p->waitForFinished(20000);
        }
        modules.clear();
        buses.clear();
    }

    QString dataFolder() const { return folder.file("Donnees/"); }
    QString systemFolder(int station) const
    {
        return folder.file(QStringLiteral("Systeme%1/").arg(station + 1));
    }

    /// Where station s's slow disk notes each sync made holding the others' writes.
    QString slowDiskReportFile(int station) const
    {
        return folder.file(QStringLiteral("disque%1").arg(station + 1));
    }
    QByteArrayList slowDiskReport(int station) const
    {
        QFile file(slowDiskReportFile(station));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().split('\n');
    }

    /// Starts station s's server alone on its own bus and waits until it serves; on a slow
    /// disk, every sync of the company's database takes `slowSyncMs`.
    void startServer(int s, int slowSyncMs)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", buses[size_t(s)]->address());
        env.insert("KBRFORT_HOME", folder.file("Programme/"));
        env.insert("KBRFORT_SYSTEM_DIR", systemFolder(s));
        env.remove("KBRFORT_CLASS_SERVER");
        if (slowSyncMs > 0)
            testing_support::AddSlowDisk(env, slowSyncMs, QString(), slowDiskReportFile(s));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(KBRFORT_PROGRAM, {"/CH:" + dataFolder(), QStringLiteral("/UT:USER%1").arg(s + 1)});
        ASSERT_TRUE(p->waitForStarted());
        ASSERT_TRUE(PrivateBus::WaitForName(
            buses[size_t(s)]->Connect(QStringLiteral("watch%1").arg(s)), NomBus, true, 20000));
        servers.push_back(std::move(p));
    }

    /// Starts a stand-in of the financial module with `options` on station s's bus and waits
    /// until it serves.
    QProcess &startModule(int s, const QStringList &options)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", buses[size_t(s)]->address());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(FAKE_FINANCIAL_MODULE, options);
        EXPECT_TRUE(p->waitForStarted());
        EXPECT_TRUE(
            PrivateBus::WaitForName(buses[size_t(s)]->Connect(QStringLiteral("module%1").arg(s)),
                                    "ORVLFINE.ClsProjet", true, 20000));
        modules.push_back(std::move(p));
        return *modules.back();
    }

    QList<QByteArray> entries() const
    {
        return testing_support::EntreesUtilisees(dataFolder() + "TacheRes.Dat");
    }

    /// Every invoice of the company with its lines and due dates, by subject.
    std::map<QString, std::vector<StoredInvoice>> storedInvoices() const
    {
        std::map<QString, std::vector<StoredInvoice>> bySubject;
        std::map<QString, StoredInvoice *> byCode;
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(database);
        const auto field = [](dao::Recordset &rs, const char *name) {
            return rs.Fields(name).Value();
        };
        std::vector<std::pair<QString, StoredInvoice>> all;
        for (auto rs = db->OpenRecordset("Facture"); !rs->EOF(); rs->MoveNext()) {
            StoredInvoice i;
            i.code = runtime::CStr(field(*rs, "Code"));
            i.date = dateOf(field(*rs, "Date"));
            i.ht = runtime::CDbl(field(*rs, "TotalHT"));
            i.ttc = runtime::CDbl(field(*rs, "TotalTTC"));
            i.netAPayer = runtime::CDbl(field(*rs, "NetAPayer"));
            all.emplace_back(runtime::CStr(field(*rs, "Sujet")), std::move(i));
        }
        for (auto &[subject, invoice] : all)
            byCode[invoice.code] = &invoice;
        for (auto rs = db->OpenRecordset("FactureLigne"); !rs->EOF(); rs->MoveNext()) {
            StoredInvoice *i = byCode[runtime::CStr(field(*rs, "Code"))];
            if (!i)
                continue; // a line without its invoice: counted below through the line total
            i->lines.push_back(
                {runtime::CInt(field(*rs, "NumLig")), runtime::CStr(field(*rs, "Type")),
                 runtime::CStr(field(*rs, "Libelle")), runtime::CDbl(field(*rs, "Qte")),
                 runtime::CDbl(field(*rs, "PvEuro"))});
        }
        for (auto rs = db->OpenRecordset("FinancEcheancier"); !rs->EOF(); rs->MoveNext()) {
            StoredInvoice *i = byCode[runtime::CStr(field(*rs, "NumeroDoc"))];
            if (!i || runtime::CStr(field(*rs, "TypeDoc")) != "FC")
                continue;
            i->dues.push_back({runtime::CInt(field(*rs, "NLigne")),
                               dateOf(field(*rs, "DateEcheance")),
                               runtime::CDbl(field(*rs, "MontantEcheance"))});
        }
        db->Close();
        for (auto &[subject, invoice] : all)
            bySubject[subject].push_back(std::move(invoice));
        return bySubject;
    }

    static qint64 rowCount(dao::Database &db, const char *table)
    {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM ") +
                                   QString::fromLatin1(table));
        return runtime::CLng(rs->Fields("N").Value());
    }

    QString integrity() const { return testing_support::IntegrityCheck(database); }

    /// Every station's client posts its invoices at once, in threads; then every invoice, line,
    /// due date and the customer's balance are checked in the file the servers leave.
    void postFromEveryStation(const Posting &run)
    {
        const bool slowReleases =
            run.objects == Objects::OnePerInvoice && run.slowSyncMs > 0 && !run.freshFile;
        std::vector<QDBusConnection> connections;
        std::vector<std::unique_ptr<Object>> kept;
        // On the slow disk a fifth program keeps the company open with a write of its own, as
        // the suite's other programs do, so that every release closes beside another writer
        // (the journal switches of a first open and a last close stay out of the run).
        std::unique_ptr<dao::Database> fifth;
        if (slowReleases) {
            fifth = dao::DBEngine().Workspaces(0).OpenDatabase(database);
            fifth->Execute("UPDATE Client SET Solde = Solde WHERE Code = 'CLI1'");
            dao::DBEngine().Idle(dao::dbFreeLocks);
        }
        for (int s = 0; s < Stations; ++s) {
            buses.push_back(std::make_unique<PrivateBus>());
            ASSERT_TRUE(buses.back()->isValid());
            startServer(s, run.slowSyncMs);
            connections.push_back(buses.back()->Connect(QStringLiteral("client%1").arg(s)));
            if (run.objects == Objects::Kept) {
                kept.push_back(Object::CreateObject(NomBus, connections.back()));
                // Beyond the server's two-minute lock bound, well within the test's own.
                kept.back()->SetTimeout(150000);
                kept.back()->Let("AppClient_Dossier", Variant("load"));
                ASSERT_EQ(runtime::CStr(kept.back()->Call("AppClient_OuvreDossier")), "");
            }
        }
        if (run.objects == Objects::Kept) {
            // Four processes are four stations, each with its own claim on the company.
            QSet<char> letters;
            for (const QByteArray &e : entries())
                if (e.startsWith("LOAD") && e.mid(8, 21).trimmed() == "-1")
                    letters.insert(e.back());
            EXPECT_EQ(letters.size(), Stations);
        }

        std::vector<ClientResult> results(Stations);
        {
            std::vector<std::thread> threads;
            for (int s = 0; s < Stations; ++s)
                threads.emplace_back(runClient, std::cref(connections[size_t(s)]),
                                     kept.empty() ? nullptr : kept[size_t(s)].get(),
                                     run.invoicesPerStation, s, std::ref(results[size_t(s)]));
            for (std::thread &t : threads)
                t.join();
        }
        kept.clear();
        if (fifth)
            fifth->Close();
        for (int s = 0; s < Stations; ++s)
            EXPECT_TRUE(results[size_t(s)].error.isEmpty())
                << "station " << s + 1 << ": " << qPrintable(results[size_t(s)].error);
        if (slowReleases) {
            // A close while others write leaves the log to them: no station held the log's
            // write lock through a slow sync, which made the others' writes meet lock errors.
            for (int s = 0; s < Stations; ++s)
                EXPECT_EQ(slowDiskReport(s).count("held"), 0)
                    << "station " << s + 1 << " synced the database holding the others' writes";
        }
        checkStored(run, results);
    }

    void checkStored(const Posting &run, const std::vector<ClientResult> &results)
    {
        // Each release frees its claims; each server ends cleanly and leaves the file whole.
        EXPECT_TRUE(testing_support::WaitUntil([&] { return entries().isEmpty(); }, 30000))
            << entries().size() << " task entries left";
        for (auto &p : servers) {
            p->terminate();
            EXPECT_TRUE(p->waitForFinished(30000));
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);
        }
        servers.clear();
        EXPECT_TRUE(entries().isEmpty());
        for (const char *suffix : {"-wal", "-journal", "-shm"})
            EXPECT_FALSE(QFile::exists(database + suffix)) << suffix;
        EXPECT_EQ(integrity().toStdString(), "ok");

        const auto stored = storedInvoices();
        QSet<QString> codes;
        int checked = 0;
        for (int s = 0; s < Stations; ++s) {
            for (const auto &[subject, code] : results[size_t(s)].codes) {
                SCOPED_TRACE(qPrintable(subject + " " + code));
                codes.insert(code);
                const auto found = stored.find(subject);
                ASSERT_NE(found, stored.end());
                ASSERT_EQ(found->second.size(), 1u) << "written once";
                const StoredInvoice &i = found->second.front();
                EXPECT_EQ(i.code.toStdString(), code.toStdString());
                const Invoice posted = Invoice::Of(s, subject.mid(3).toInt());
                EXPECT_NEAR(i.ht, posted.ht(), 0.001);
                EXPECT_NEAR(i.ttc, posted.ttc(), 0.001);
                EXPECT_NEAR(i.netAPayer, posted.ttc(), 0.001);

                ASSERT_EQ(i.lines.size(), 3u) << "the section title and two lines";
                std::vector<StoredLine> lines = i.lines;
                std::sort(lines.begin(), lines.end(), [](const StoredLine &a, const StoredLine &b) {
                    return a.number < b.number;
                });
                EXPECT_EQ(lines[0].number, 0);
                EXPECT_EQ(lines[0].type.toStdString(), "T");
                for (int n = 0; n < 2; ++n) {
                    const StoredLine &l = lines[size_t(n + 1)];
                    EXPECT_EQ(l.number, n + 1);
                    EXPECT_EQ(l.label.toStdString(),
                              (QStringLiteral("L%1 ").arg(n + 1) + subject).toStdString());
                    EXPECT_DOUBLE_EQ(l.quantity, posted.quantity[n]);
                    EXPECT_DOUBLE_EQ(l.price, posted.price[n]);
                }

                ASSERT_EQ(i.dues.size(), 2u);
                std::vector<StoredDue> dues = i.dues;
                std::sort(dues.begin(), dues.end(), [](const StoredDue &a, const StoredDue &b) {
                    return a.number < b.number;
                });
                EXPECT_EQ(dues[0].date, i.date);
                EXPECT_EQ(dues[1].date, i.date + 30);
                EXPECT_NEAR(dues[0].amount, posted.ttc() * 0.3, 0.001);
                EXPECT_NEAR(dues[1].amount, posted.ttc() * 0.7, 0.001);
                ++checked;
            }
        }
        EXPECT_EQ(checked, Stations * run.invoicesPerStation);
        EXPECT_EQ(codes.size(), checked) << "every code distinct";
        // Nothing else was written: no invoice, line or due date beside those posted.
        size_t invoices = 0;
        for (const auto &[subject, list] : stored)
            invoices += list.size();
        EXPECT_EQ(invoices, size_t(Stations * run.invoicesPerStation));
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(database);
        EXPECT_EQ(rowCount(*db, "FactureLigne"), 3 * Stations * run.invoicesPerStation);
        EXPECT_EQ(rowCount(*db, "FinancEcheancier"), 2 * Stations * run.invoicesPerStation);
        // The customer's balance took every invoice: no update was lost between the stations.
        double total = 0;
        for (int s = 0; s < Stations; ++s)
            for (int n = 0; n < run.invoicesPerStation; ++n)
                total += Invoice::Of(s, n).ttc();
        auto customer = db->OpenRecordset("SELECT Solde, CA FROM Client WHERE Code = 'CLI1'");
        EXPECT_NEAR(runtime::CDbl(customer->Fields("Solde").Value()), total, 0.01);
        EXPECT_NEAR(runtime::CDbl(customer->Fields("CA").Value()), total, 0.01);
        customer->Close();
        db->Close();
    }
};

TEST_F(ServerLoadTest, FourStationsPostingAtOnceWriteEveryInvoiceOnce)
{
    postFromEveryStation({Objects::Kept, 100});
}

// A release closes the company while the other stations write into it: on a slow disk it must
// hold none of their writes up to the engine's lock error, after which a station would pause
// before trying again, holding its invoice's claim meanwhile.
TEST_F(ServerLoadTest,
       FourStationsWithAnObjectPerInvoiceOnASlowDiskCloseWithoutHoldingTheOthersWrites)
{
    postFromEveryStation({Objects::OnePerInvoice, 50, 400});
}

// Four stations open the company, whose file the engine keeps on its rollback journal while
// nobody has it open, and post their first invoice, all at once: the first write switches the
// file to its log, holding it to itself through slow syncs. A read of another station that meets
// it waits it out, as a write does with its retries.
TEST_F(ServerLoadTest, FourStationsFirstPostsAtOnceOnAFreshCompanyOnASlowDiskAllGetTheirCodes)
{
    for (const char *suffix : {"-wal", "-journal"})
        ASSERT_FALSE(QFile::exists(database + suffix)) << suffix;
    postFromEveryStation({Objects::OnePerInvoice, 1, 300, true});
}

// A station's financial module may take minutes to answer: the station commits its due dates
// before each call, so that it holds none of the company's writes meanwhile. The first station's
// module holds its answer to the first due date until the test lets it go; the second station
// posts a whole invoice in the meantime.
TEST_F(ServerLoadTest, AStationWaitingForItsFinancialModuleHoldsNoOtherStationsInvoice)
{
    {
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(database);
        auto rs = db->OpenRecordset("DefSteFinancier");
        rs->Edit();
        rs->Fields("Lien").SetValue(Variant(true));
        rs->Fields("Dossier").SetValue(Variant("FIN"));
        rs->Update();
        rs->Close();
        db->Close();
    }
    QFile lock(folder.file("hold.lock"));
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(lock.handle(), LOCK_EX), 0);
    std::vector<QDBusConnection> connections;
    std::vector<std::unique_ptr<Object>> objects;
    for (int s = 0; s < 2; ++s) {
        buses.push_back(std::make_unique<PrivateBus>());
        ASSERT_TRUE(buses.back()->isValid());
        startModule(s, s == 0 ? QStringList{"--hold", "Cls_Ech.Ecrit", lock.fileName()}
                              : QStringList{});
        startServer(s, 0);
        connections.push_back(buses.back()->Connect(QStringLiteral("client%1").arg(s)));
        objects.push_back(Object::CreateObject(NomBus, connections.back()));
        objects.back()->SetTimeout(150000);
        objects.back()->Let("AppClient_Dossier", Variant("load"));
        ASSERT_EQ(runtime::CStr(objects.back()->Call("AppClient_OuvreDossier")), "");
    }

    ClientResult first;
    std::thread client(runClient, std::cref(connections[0]), objects[0].get(), 1, 0,
                       std::ref(first));
    QProcess &heldModule = *modules[0];
    QByteArray said;
    while (!said.contains("held\n") && heldModule.waitForReadyRead(150000))
        said += heldModule.readAllStandardOutput();
    QString second;
    QString code;
    if (said.contains("held\n")) {
        // Bounded below the server's two-minute lock bound: no retry after a wait for a lock.
        second = postInvoice(*objects[1], Invoice::Of(1, 0), QDeadlineTimer(60000), code);
    }
    ::flock(lock.handle(), LOCK_UN);
    client.join();

    ASSERT_TRUE(said.contains("held\n")) << "the first station never called its module";
    EXPECT_EQ(second.toStdString(), "")
        << "the other station was held by the one waiting for its module";
    EXPECT_EQ(first.error.toStdString(), "");
    objects.clear();
    const auto stored = storedInvoices();
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(database);
    for (const char *subject : {"P0-000", "P1-000"}) {
        SCOPED_TRACE(subject);
        const auto found = stored.find(QString::fromLatin1(subject));
        ASSERT_NE(found, stored.end());
        ASSERT_EQ(found->second.size(), 1u);
        const StoredInvoice &i = found->second.front();
        EXPECT_EQ(i.dues.size(), 2u);
        auto rs = db->OpenRecordset("SELECT EcheanceCreeDansFinanc FROM Facture WHERE Code = '" +
                                    i.code + "'");
        EXPECT_TRUE(runtime::CBool(rs->Fields("EcheanceCreeDansFinanc").Value()))
            << "the module took every due date";
        rs->Close();
    }
    db->Close();
}

} // namespace
