// Speed of the integration server: one write-only member of ClsProjet called through the
// server's adaptor against a bare QtDBus method on the same private session bus, a 20-line
// invoice posted through the class against the same rows written straight through the engine,
// and the same invoice posted through D-Bus, every call of the protocol, against as many bare
// QtDBus calls on the same bus.
// Prints the ratio lines and the invoices posted per second through D-Bus at the end.
//
// The program serves itself: started with "--serve" it is the server process (the class on
// its bus name, the bare method on a second connection of its own).

#include "editions/company_files.h"
#include "integration_server/automation_object.h"
#include "integration_server/bus_name.h"
#include "integration_server/cls_projet.h"
#include "integration_server/cls_projet_adaptor.h"
#include "integration_server/configuration.h"
#include "integration_server/database_access.h"
#include "integration_server/server_state.h"
#include "platform/automation/automation_client.h"
#include "platform/automation/automation_server.h"
#include "platform/dao/dao.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "tests/support/invoice_company.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using runtime::Variant;

const QString BareName = QStringLiteral("KBRFORT.Bench");
const QString BarePath = QStringLiteral("/Bare");
constexpr int InvoiceLines = 20;

/// The bare method: what a QtDBus server does at least for a write-only member.
class BareObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "KBRFORT.Bench")

public slots:
    void Ligne_Quantite(double valeur) { value_ = valeur; }

private:
    double value_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The server process

int serve(QCoreApplication &app)
{
    using namespace integration_server;
    EtatServeur &etat = Serveur();
    etat.InitialiseDossiers();
    etat.Arguments = app.arguments().mid(2);
    etat.LargeurCode = 8;
    if (!OrvInit(etat))
        return 1;
    auto hote =
        std::make_unique<automation::Host>(NomBus, FabriqueClsProjet(etat, SessionBusClasses()));
    QString erreur;
    if (PublieClasse(*hote, QDBusConnection::sessionBus(), erreur) != ReservationBus::Reserve) {
        std::fprintf(stderr, "kbrfort_bench: %s\n", qPrintable(erreur));
        return 1;
    }
    QDBusConnection bare = QDBusConnection::connectToBus(
        qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("bare"));
    BareObject bareObject;
    if (!bare.registerObject(BarePath, &bareObject, QDBusConnection::ExportAllSlots) ||
        !bare.registerService(BareName))
        return 1;
    // Ends with the bench's bus.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (!QDBusConnection::sessionBus().isConnected())
            app.quit();
    });
    watch.start(200);
    const int code = app.exec();
    // The objects left go with the host; their companies' closes end before the process does.
    hote.reset();
    TermineFermetures();
    return code;
}

// ---------------------------------------------------------------------------------------------
// The bench's world: a data folder with three companies, its bus and its server

struct BenchData {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kbrfort-bench-XXXXXX")};
    QString dataFolder;
    QProcess daemon;
    QString address;
    QProcess server;
    QDBusConnection client{QString()};
    std::unique_ptr<automation::Object> busObject;
    std::unique_ptr<integration_server::ClsProjet> classObject;
    std::unique_ptr<dao::Database> engineDb;
    int engineSerial = 0;

    ~BenchData()
    {
        busObject.reset();
        classObject.reset();
        if (engineDb)
            engineDb->Close();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        daemon.kill();
        daemon.waitForFinished(5000);
        server.waitForFinished(10000);
    }
};

BenchData *data = nullptr;

bool waitForName(const QDBusConnection &bus, const QString &name)
{
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (bus.interface()->isServiceRegistered(name).value())
            return true;
        QThread::msleep(20);
    }
    return false;
}

void prepare()
{
    const QString root = data->dir.path() + QLatin1Char('/');
    for (const char *folder : {"Programme", "Systeme", "Donnees"})
        QDir(root).mkpath(QString::fromLatin1(folder));
    data->dataFolder = root + QStringLiteral("Donnees/");
    qputenv("KBRFORT_HOME", (root + QStringLiteral("Programme/")).toUtf8());
    qputenv("KBRFORT_SYSTEM_DIR", (root + QStringLiteral("Systeme/")).toUtf8());
    qunsetenv("KBRFORT_CLASS_SERVER");
    ini::WritePrivateProfileString(QStringLiteral("ISAM"), QStringLiteral("Pause"),
                                   QStringLiteral("0.05"), data->dataFolder + "Fortem.ini");
    for (const char *code : {"BUS", "CLASSE", "MOTEUR"})
        testing_support::BuildInvoiceCompany(data->dataFolder + QString::fromLatin1(code));

    data->daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1"),
                        QStringLiteral("--address=unix:dir=") + data->dir.path()});
    if (!data->daemon.waitForStarted(5000) || !data->daemon.waitForReadyRead(5000))
        throw std::runtime_error("dbus-daemon did not start");
    data->address = QString::fromUtf8(data->daemon.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", data->address.toUtf8());

    data->server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    data->server.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--serve"), QStringLiteral("/CH:") + data->dataFolder,
                        QStringLiteral("/UT:bench")});
    data->client = QDBusConnection::connectToBus(data->address, QStringLiteral("client"));
    if (!data->server.waitForStarted(5000) ||
        !waitForName(data->client, integration_server::NomBus) ||
        !waitForName(data->client, BareName))
        throw std::runtime_error("the bench's server did not start");

    data->busObject = automation::Object::CreateObject(integration_server::NomBus, data->client);
    data->busObject->Let(QStringLiteral("AppClient_Dossier"), Variant(QStringLiteral("BUS")));
    const QString opened =
        runtime::CStr(data->busObject->Call(QStringLiteral("AppClient_OuvreDossier")));
    if (!opened.isEmpty())
        throw std::runtime_error("the server cannot open its company: " + opened.toStdString());

    using namespace integration_server;
    EtatServeur &etat = Serveur();
    etat.InitialiseDossiers();
    etat.Arguments = {QStringLiteral("/CH:") + data->dataFolder, QStringLiteral("/UT:bench")};
    QString erreur;
    data->classObject = ClsProjet::Cree(etat, erreur);
    if (!data->classObject)
        throw std::runtime_error("no object: " + erreur.toStdString());
    data->classObject->AppClient_Dossier(QStringLiteral("CLASSE"));
    const Variant classOpened = data->classObject->AppClient_OuvreDossier();
    if (!runtime::CStr(classOpened).isEmpty())
        throw std::runtime_error("the class cannot open its company: " +
                                 runtime::CStr(classOpened).toStdString());

    data->engineDb = dao::DBEngine().Workspaces(0).OpenDatabase(
        data->dataFolder + QStringLiteral("MOTEUR/Fortem.mdb"));
}

// ---------------------------------------------------------------------------------------------
// The invoice: the same values through every way

using integration_server::ClsProjet;

/// A property of the invoice and its value, reached through the class or by its name.
struct Text {
    const char *name;
    void (ClsProjet::*member)(const QString &);
    QString value;
};
struct Number {
    const char *name;
    void (ClsProjet::*member)(double);
    double value;
};

struct Line {
    QString libelle;
    double quantite;
    double pxVente;
};

Line invoiceLine(int n)
{
    return {QStringLiteral("Ligne %1").arg(n), 1.0 + n, 10.0 + n};
}

const std::vector<Text> &headerTexts()
{
    static const std::vector<Text> texts = {
        {"Entete_Client", &ClsProjet::Entete_Client, QStringLiteral("CLI1")},
        {"Entete_Civilite", &ClsProjet::Entete_Civilite, QStringLiteral("M.")},
        {"Entete_NomClient", &ClsProjet::Entete_NomClient, QStringLiteral("Dupont")},
        {"Entete_AdrClient", &ClsProjet::Entete_AdrClient, QStringLiteral("12 rue des Lilas")},
        {"Entete_Adr2Client", &ClsProjet::Entete_Adr2Client, QString()},
        {"Entete_CPClient", &ClsProjet::Entete_CPClient, QStringLiteral("69003")},
        {"Entete_VilleClient", &ClsProjet::Entete_VilleClient, QStringLiteral("Lyon")},
        {"Entete_TelClient", &ClsProjet::Entete_TelClient, QStringLiteral("0478000000")},
        {"Entete_FaxClient", &ClsProjet::Entete_FaxClient, QString()},
        {"Entete_CorresClient", &ClsProjet::Entete_CorresClient, QString()},
        {"Entete_ModRegClient", &ClsProjet::Entete_ModRegClient, QStringLiteral("3070")},
        {"Entete_Sujet", &ClsProjet::Entete_Sujet, QStringLiteral("Rénovation")},
    };
    return texts;
}

struct LineProperties {
    std::vector<Text> texts;
    std::vector<Number> numbers;
};

/// The properties of line n (1 to InvoiceLines).
const LineProperties &lineProperties(int n)
{
    static const std::vector<LineProperties> lines = [] {
        std::vector<LineProperties> all;
        for (int i = 1; i <= InvoiceLines; ++i) {
            const Line l = invoiceLine(i);
            all.push_back(
                {{{"Ligne_Code", &ClsProjet::Ligne_Code, QString()},
                  {"Ligne_Libelle", &ClsProjet::Ligne_Libelle, l.libelle},
                  {"Ligne_Tva", &ClsProjet::Ligne_Tva, QStringLiteral("1")},
                  {"Ligne_Type", &ClsProjet::Ligne_Type, QStringLiteral("F")},
                  {"Ligne_Compte", &ClsProjet::Ligne_Compte, QStringLiteral("706000")},
                  {"Ligne_Info", &ClsProjet::Ligne_Info, QString()},
                  {"Ligne_Intervention", &ClsProjet::Ligne_Intervention, QStringLiteral("0")}},
                 {{"Ligne_Quantite", &ClsProjet::Ligne_Quantite, l.quantite},
                  {"Ligne_PxVente", &ClsProjet::Ligne_PxVente, l.pxVente},
                  {"Ligne_PxAchat", &ClsProjet::Ligne_PxAchat, 8.0}}});
        }
        return all;
    }();
    return lines[size_t(n - 1)];
}

/// Posts one invoice through the class in this process; the first failing step's text, else
/// empty.
QString postThroughClass(ClsProjet &o)
{
    for (const Text &t : headerTexts())
        (o.*t.member)(t.value);
    o.Entete_EURO(1);
    bool intervention = false;
    if (QString r = o.Traite_LaFacture(intervention); !r.isEmpty())
        return r;
    for (int n = 1; n <= InvoiceLines; ++n) {
        const LineProperties &p = lineProperties(n);
        for (const Text &t : p.texts)
            (o.*t.member)(t.value);
        for (const Number &v : p.numbers)
            (o.*v.member)(v.value);
        if (QString r = o.Traite_LaLigne(qint16(n)); !r.isEmpty())
            return r;
    }
    if (QString r = o.Traite_RecalculComplet(); !r.isEmpty())
        return r;
    return runtime::CStr(o.Traite_RetourneCodeFac()).isEmpty() ? QStringLiteral("no code")
                                                               : QString();
}

/// Posts one invoice through the server's object on the bus, as a client does.
QString postThroughBus(automation::Object &o)
{
    for (const Text &t : headerTexts())
        o.Let(QString::fromLatin1(t.name), Variant(t.value));
    o.Let(QStringLiteral("Entete_EURO"), Variant(qint16(1)));
    QString r = runtime::CStr(o.Call(QStringLiteral("Traite_LaFacture"), {Variant(false)}));
    if (!r.isEmpty())
        return r;
    for (int n = 1; n <= InvoiceLines; ++n) {
        const LineProperties &p = lineProperties(n);
        for (const Text &t : p.texts)
            o.Let(QString::fromLatin1(t.name), Variant(t.value));
        for (const Number &v : p.numbers)
            o.Let(QString::fromLatin1(v.name), Variant(v.value));
        r = runtime::CStr(o.Call(QStringLiteral("Traite_LaLigne"), {Variant(qint16(n))}));
        if (!r.isEmpty())
            return r;
    }
    r = runtime::CStr(o.Call(QStringLiteral("Traite_RecalculComplet")));
    if (!r.isEmpty())
        return r;
    return runtime::CStr(o.Get(QStringLiteral("Traite_RetourneCodeFac"))).isEmpty()
               ? QStringLiteral("no code")
               : QString();
}

/// How many member calls postThroughBus makes for one invoice.
int protocolCalls()
{
    int calls = int(headerTexts().size()) + 2; // the header, Entete_EURO, Traite_LaFacture
    for (int n = 1; n <= InvoiceLines; ++n)
        calls += int(lineProperties(n).texts.size() + lineProperties(n).numbers.size()) + 1;
    return calls + 2; // Traite_RecalculComplet, Traite_RetourneCodeFac
}

/// The same invoice's rows written straight through the engine: its header with its totals,
/// the section title and the 20 lines, and the two due dates of its payment terms.
void postThroughEngine(dao::Database &db)
{
    const QString code = QStringLiteral("%1").arg(++data->engineSerial, 8, 10, QLatin1Char('0'));
    const QDate today = QDate::currentDate();
    double ht = 0;
    for (int n = 1; n <= InvoiceLines; ++n)
        ht += invoiceLine(n).quantite * invoiceLine(n).pxVente;
    const double tva = ht * 0.2;
    const double ttc = ht + tva;

    auto header = db.OpenRecordset(QStringLiteral("Facture"), dao::dbOpenTable);
    header->AddNew();
    const std::pair<const char *, Variant> headerValues[] = {
        {"Code", Variant(code)},
        {"CodeClient", Variant(QStringLiteral("CLI1"))},
        {"Nom", Variant(QStringLiteral("Dupont"))},
        {"Adr", Variant(QStringLiteral("12 rue des Lilas"))},
        {"AdrSuite", Variant(QString())},
        {"Civilite", Variant(QStringLiteral("M."))},
        {"Interloc", Variant(QString())},
        {"CP", Variant(QStringLiteral("69003"))},
        {"Ville", Variant(QStringLiteral("Lyon"))},
        {"CalculEuro", Variant(true)},
        {"Fax", Variant(QString())},
        {"ModReg", Variant(QStringLiteral("3070"))},
        {"Sujet", Variant(QStringLiteral("Rénovation"))},
        {"Tel", Variant(QStringLiteral("0478000000"))},
        {"Taux1", Variant(20.0)},
        {"TotalDeb", Variant(8.0 * InvoiceLines)},
        {"TotalPR", Variant(ht)},
        {"TotalPv", Variant(ht)},
        {"TotalHT", Variant(ht)},
        {"TotalHTNet", Variant(ht)},
        {"TotalTva", Variant(tva)},
        {"TvaReelle", Variant(tva)},
        {"TotalTTC", Variant(ttc)},
        {"NetAPayer", Variant(ttc)},
        {"HT1", Variant(ht)},
        {"HTNet1", Variant(ht)},
        {"TVA1", Variant(tva)},
        {"EcheanceCreeDansFinanc", Variant(false)},
    };
    for (const auto &[name, value] : headerValues)
        header->Fields(name).SetValue(value);
    header->Update();
    header->Close();

    auto lines = db.OpenRecordset(QStringLiteral("FactureLigne"), dao::dbOpenTable);
    for (int n = 0; n <= InvoiceLines; ++n) {
        const bool title = n == 0;
        const Line l = title ? Line{QStringLiteral("<Hors Tranche>"), 1, ht} : invoiceLine(n);
        lines->AddNew();
        const std::pair<const char *, Variant> values[] = {
            {"Code", Variant(code)},
            {"NumLig", Variant(qint16(n))},
            {"NumBuf", Variant(qint32(n))},
            {"IdTranche", Variant(QStringLiteral("00"))},
            {"IdSsTotal", Variant(QString())},
            {"Type", Variant(title ? QStringLiteral("T") : QStringLiteral("F"))},
            {"NivTr", Variant(quint8(title ? 1 : 0))},
            {"NivOuv", Variant(quint8(0))},
            {"Tva", Variant(quint8(title ? 0 : 1))},
            {"Numerotation", Variant(QString::number(n))},
            {"CodeElem", Variant(QString())},
            {"NonEdit", Variant(false)},
            {"SautLigne", Variant(false)},
            {"SautPage", Variant(false)},
            {"Variante", Variant(false)},
            {"Qte", Variant(l.quantite)},
            {"Deb", Variant(title ? 8.0 * InvoiceLines : 8.0)},
            {"FgF", Variant(0.0)},
            {"FgMO", Variant(0.0)},
            {"FgMat", Variant(0.0)},
            {"Fg", Variant(0.0)},
            {"Pr", Variant(l.pxVente)},
            {"Ben", Variant(0.0)},
            {"Coef", Variant(1.0)},
            {"PV", Variant(l.pxVente)},
            {"PvEuro", Variant(l.pxVente)},
            {"PvNet", Variant(l.pxVente)},
            {"PvNetEuro", Variant(l.pxVente)},
            {"Temps", Variant(0.0)},
            {"QteOrig", Variant(0.0)},
            {"PvOrig", Variant(0.0)},
            {"Avt", Variant(100.0)},
            {"Compte", Variant(title ? QString() : QStringLiteral("706000"))},
            {"Unite", Variant(QString())},
            {"FourSsTrait", Variant(QString())},
            {"Libelle", Variant(l.libelle)},
            {"Info", Variant(QString())},
            {"FormuleMetre", Variant(QString())},
            {"ResultatMetre", Variant(QString())},
        };
        for (const auto &[name, value] : values)
            lines->Fields(name).SetValue(value);
        lines->Update();
    }
    lines->Close();

    auto dues = db.OpenRecordset(QStringLiteral("FinancEcheancier"), dao::dbOpenTable);
    const double first = ttc * 0.3;
    for (int n = 1; n <= 2; ++n) {
        const QDate date = n == 1 ? today : today.addDays(30);
        dues->AddNew();
        const std::pair<const char *, Variant> values[] = {
            {"TypeDoc", Variant(QStringLiteral("FC"))},
            {"NumeroDoc", Variant(code)},
            {"CodeTiers", Variant(QStringLiteral("CLI1"))},
            {"NLigne", Variant(qint16(n))},
            {"LibelleEcheance",
             Variant(QStringLiteral("Echéance du ") + date.toString(QStringLiteral("dd/MM/yy")) +
                     QStringLiteral(" Facture ") + code)},
            {"CodeDevise", Variant(QStringLiteral("E"))},
            {"DateEcheance", Variant(runtime::DateSerial(date.year(), date.month(), date.day()))},
            {"PourcentageEcheance", Variant(n == 1 ? 30.0 : 70.0)},
            {"MontantEcheance",
             Variant(runtime::Currency::fromDouble(n == 1 ? first : ttc - first))},
            {"ModeDeReglement", Variant(n == 1 ? QStringLiteral("CHQ") : QStringLiteral("VIR"))},
            {"EcheanceManuelle", Variant(false)},
            {"flRG", Variant(false)},
            {"NbJour", Variant(qint16(n == 1 ? 0 : 30))},
            {"TypeEffet", Variant(n == 1 ? QStringLiteral("C") : QStringLiteral("N"))},
            {"Le", Variant(qint16(0))},
            {"MoisEntier", Variant(false)},
        };
        for (const auto &[name, value] : values)
            dues->Fields(name).SetValue(value);
        dues->Update();
    }
    dues->Close();
}

// ---------------------------------------------------------------------------------------------
// The benchmarks

void BM_DbusCallAdaptor(benchmark::State &state)
{
    try {
        for (auto _ : state)
            data->busObject->Let(QStringLiteral("Ligne_Quantite"), Variant(1.5));
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

/// One call of the bare method; false, the bench skipped with the error, when it failed.
bool callBare(benchmark::State &state)
{
    QDBusMessage m = QDBusMessage::createMethodCall(BareName, BarePath, BareName,
                                                    QStringLiteral("Ligne_Quantite"));
    m << 1.5;
    const QDBusMessage reply =
        data->client.call(m, QDBus::Block, automation::kDefaultCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    state.SkipWithError(reply.errorMessage().toStdString().c_str());
    return false;
}

void BM_DbusCallBare(benchmark::State &state)
{
    for (auto _ : state)
        if (!callBare(state))
            break;
}

/// As many bare calls as one invoice's protocol makes.
void BM_InvoiceBareCalls(benchmark::State &state)
{
    const int calls = protocolCalls();
    for (auto _ : state)
        for (int i = 0; i < calls; ++i)
            if (!callBare(state))
                return;
}

void BM_InvoiceClass(benchmark::State &state)
{
    try {
        for (auto _ : state) {
            const QString r = postThroughClass(*data->classObject);
            if (!r.isEmpty()) {
                state.SkipWithError(r.toStdString().c_str());
                break;
            }
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void BM_InvoiceEngine(benchmark::State &state)
{
    try {
        for (auto _ : state)
            postThroughEngine(*data->engineDb);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

/// The client that follows the calling order for each invoice: creates an object, opens the
/// company, posts, reads the code and releases the object.
void BM_InvoiceObjectPerInvoice(benchmark::State &state)
{
    try {
        for (auto _ : state) {
            auto o = automation::Object::CreateObject(integration_server::NomBus, data->client);
            o->Let(QStringLiteral("AppClient_Dossier"), Variant(QStringLiteral("BUS")));
            QString r = runtime::CStr(o->Call(QStringLiteral("AppClient_OuvreDossier")));
            if (r.isEmpty())
                r = postThroughBus(*o);
            if (!r.isEmpty()) {
                state.SkipWithError(r.toStdString().c_str());
                break;
            }
        }
        // Out of the timing: what the last release holds on the server is not the next
        // benchmark's.
        data->busObject->Let(QStringLiteral("Ligne_Quantite"), Variant(1.5));
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void BM_InvoiceDbus(benchmark::State &state)
{
    try {
        for (auto _ : state) {
            const QString r = postThroughBus(*data->busObject);
            if (!r.isEmpty()) {
                state.SkipWithError(r.toStdString().c_str());
                break;
            }
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--serve")
        return serve(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    BenchData bench;
    data = &bench;
    if (!bench.dir.isValid()) {
        std::fprintf(stderr, "kbrfort_bench: cannot create a temporary folder\n");
        return 1;
    }
    try {
        prepare();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kbrfort_bench: preparing failed: %s\n", e.what());
        return 1;
    }

    // Each pair in turns, so that the load of the machine weighs on both sides alike; the
    // reporter adds up the turns of each name.
    const auto tune = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
    };
    for (int turn = 0; turn < 4; ++turn) {
        tune(benchmark::RegisterBenchmark("dbus_call_adaptor", BM_DbusCallAdaptor));
        tune(benchmark::RegisterBenchmark("dbus_call_bare", BM_DbusCallBare));
    }
    for (int turn = 0; turn < 4; ++turn) {
        tune(benchmark::RegisterBenchmark("invoice_class", BM_InvoiceClass));
        tune(benchmark::RegisterBenchmark("invoice_engine", BM_InvoiceEngine));
    }
    for (int turn = 0; turn < 4; ++turn) {
        tune(benchmark::RegisterBenchmark("invoice_dbus", BM_InvoiceDbus));
        tune(benchmark::RegisterBenchmark("invoice_bare_calls", BM_InvoiceBareCalls));
    }
    // More turns: at tens of invoices a turn, one slow turn would weigh on the ratio alone.
    for (int turn = 0; turn < 8; ++turn) {
        tune(
            benchmark::RegisterBenchmark("invoice_object_per_invoice", BM_InvoiceObjectPerInvoice));
        tune(benchmark::RegisterBenchmark("invoice_object_kept", BM_InvoiceDbus));
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);

    const double adaptor = reporter.seconds("dbus_call_adaptor");
    const double bare = reporter.seconds("dbus_call_bare");
    const double viaClass = reporter.seconds("invoice_class");
    const double engine = reporter.seconds("invoice_engine");
    const double viaBus = reporter.seconds("invoice_dbus");
    const double bareCalls = reporter.seconds("invoice_bare_calls");
    if (adaptor > 0 && bare > 0)
        std::printf("ratio dbus_call %.2f goal 1.2\n", adaptor / bare);
    if (viaClass > 0 && engine > 0)
        std::printf("ratio invoice_post %.2f\n", viaClass / engine);
    if (viaBus > 0 && bareCalls > 0)
        std::printf("ratio invoice_dbus_vs_calls %.2f goal 1.2\n", viaBus / bareCalls);
    if (viaBus > 0)
        std::printf("info invoices_per_second_dbus %.1f\n", 1.0 / viaBus);
    const double perInvoice = reporter.seconds("invoice_object_per_invoice");
    const double kept = reporter.seconds("invoice_object_kept");
    if (perInvoice > 0 && kept > 0)
        std::printf("ratio invoice_object_per_invoice %.2f goal 1.2\n", perInvoice / kept);
    if (perInvoice > 0)
        std::printf("info invoices_per_second_object_per_invoice %.1f\n", 1.0 / perInvoice);
    return 0;
}

#include "kbrfort_bench.moc"
