// A contractor company file converted into Vantor V9 through the main window headless, against
// the generic table copy of the same tables without the window, in turns in the same run.
//
// The window's run is cut in two at the question "?#Confirmez-vous la conversion des données ?":
// before it the validation of the three fields, nearly all of which is the whole-file integrity
// check of the source (the source's validation, not its conversion, and work the copy does not
// do); after it the conversion. "ratio window_run ..." compares the conversion through the window
// against the table copy, from each side's best turn, with the ratio of their instructions
// beside it: what the window adds to the conversion. The validation has an info line of its own
// (its best turn's time, its instructions, its share of the window's run, and the instructions of
// the integrity check alone), and the whole run's ratios one more. Also printed: the records per
// second of both sides and the longest wait between two passes of the event loop during the
// window's run (what a stop question would wait for).
// MIGREL_BENCH_WINDOW_RECORDS sets the number of records (200,000 by default).
//
// The instructions are counted by callgrind (valgrind), in a run of this program of its own over
// the same company file, one pass of each side, cut by callgrind's client requests where the
// times are cut. The machine's load changes the times but not the instructions. Under callgrind
// the program runs tens of times slower, so the window's clock is slowed as much (by the table
// copy's time there against its best time here): the window then yields and paints as often for
// each record as it does at full speed. Without valgrind, or with MIGREL_BENCH_INSTRUCTIONS=0,
// the instructions are not counted.

#include "editions/company_files.h"
#include "editions/edition_table.h"
#include "framework/run_state.h"
#include "framework/services.h"
#include "platform/dao/dao.h"
#include "platform/runtime/errors.h"
#include "toolkit/table_copy.h"
#include "workbench/entry_validation.h"
#include "workbench/main_window.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
constexpr bool CallgrindRequests = true;
#else
constexpr bool CallgrindRequests = false;
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(label)
#endif

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What each side measures, the same code timed here and counted under callgrind, which finds
// these functions by name.
extern "C" __attribute__((noinline)) void window_bench_window_run(workbench::FrmMenu *menu)
{
    menu->Bouton()(1).click();
}

extern "C" __attribute__((noinline)) void
window_bench_copie_table(dao::Database *src, dao::Database *dst, framework::RunState *run);

namespace
{

/// The generic-copy tables of the contractor steps, their step and their share of the records.
struct Table {
    const char *name;
    qint16 step;
    int perMille;
};
const Table Tables[] = {
    {"Civilite", 2, 50},           {"MetreType", 7, 100},  {"LettreType", 8, 100},
    {"ElementPrixAchat", 16, 250}, {"Grossiste", 32, 150}, {"HistoCompte", 33, 350},
};

const QString Termine = QStringLiteral("i#La conversion est terminée.");

/// Answers every question "&Oui" (the conversion goes on) and keeps the texts shown; `asked`
/// runs when the conversion's question is asked, the validation being over.
class AnsweringBox final : public framework::MessageBox
{
public:
    AnsweringBox() { framework::SetMessageBox(this); }
    ~AnsweringBox() override { framework::SetMessageBox(nullptr); }
    AnsweringBox(const AnsweringBox &) = delete;
    AnsweringBox &operator=(const AnsweringBox &) = delete;
    int Message(const QString &text, const QString &, const QString &, int) override
    {
        if (text == workbench::TexteQuestionConversion && asked)
            asked();
        texts << text;
        return 1;
    }
    QStringList texts;
    std::function<void()> asked;
};

/// The progress members as the window keeps them, without a window.
class PlainProgress final : public framework::Progress
{
public:
    explicit PlainProgress(framework::RunState &state) : state_(state) {}
    void SetProgress(qint32, qint32) override {}
    void NbConvertis(qint16 step, qint32 count) override
    {
        state_.TabEtapes[size_t(step)].NbConv = count;
    }
    qint32 NbTot(qint16 step) override { return state_.TabEtapes[size_t(step)].NbTot; }
    qint32 NbConv(qint16 step) override { return state_.TabEtapes[size_t(step)].NbConv; }

private:
    framework::RunState &state_;
};

struct BenchData {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/migrel-window-bench-XXXXXX")};
    QString root; // the folder everything lies in, with its final "/"
    int records = 200000;
    QString programme;
    QString source; // the company folder
    QString database;
    QString donnees;
    int runs = 0;
    int staged = 0; // staged copies made, over every turn
    double longestGapMs = 0;
    // The window's turns cut at the conversion's question: seconds of the best turn of each
    // part and their sums over the turns.
    double bestValidation = -1;
    double bestConversion = -1;
    double validationSeconds = 0;
    double conversionSeconds = 0;
    int windowTurns = 0;
};

BenchData *data = nullptr;

int countOf(const Table &t)
{
    // The last table takes what the rounding left.
    if (&t == &Tables[std::size(Tables) - 1]) {
        int others = 0;
        for (const Table &o : Tables)
            if (&o != &t)
                others += data->records * o.perMille / 1000;
        return data->records - others;
    }
    return data->records * t.perMille / 1000;
}

/// Replaces the sample rows of the generic-copy tables by the bench's records, through the
/// engine's recordsets in one opening.
void fillTables(const QString &path)
{
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(path);
    for (const Table &t : Tables)
        db->Execute(QStringLiteral("DELETE * FROM ") + QString::fromLatin1(t.name));
    const auto text = [](const char *prefix, int i, int width) {
        return QString::fromLatin1(prefix) +
               QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
    };
    for (const Table &t : Tables) {
        const QString name = QString::fromLatin1(t.name);
        const int n = countOf(t);
        auto rs = db->OpenRecordset(name);
        for (int i = 0; i < n; ++i) {
            rs->AddNew();
            if (name == QLatin1String("Civilite")) {
                rs->Fields("Code").SetValue(text("C", i, 4));
                rs->Fields("Libelle").SetValue(text("Civilité ", i, 5));
            } else if (name == QLatin1String("MetreType") || name == QLatin1String("LettreType")) {
                rs->Fields("Code").SetValue(text("T", i, 9));
                rs->Fields("Libelle").SetValue(text("Modèle ", i, 6));
                rs->Fields(name == QLatin1String("MetreType") ? "Formule" : "Texte")
                    .SetValue(QStringLiteral("Longueur x largeur x hauteur, modèle %1").arg(i));
            } else if (name == QLatin1String("ElementPrixAchat")) {
                rs->Fields("NumPA").SetValue(qint16(i % 1000));
                rs->Fields("CodeElem").SetValue(text("EL", i, 8));
                rs->Fields("CodeFour").SetValue(text("F", i % 500, 5));
                rs->Fields("PA").SetValue(i * 0.25 + 1.0);
                rs->Fields("Remise").SetValue(double(i % 20));
                rs->Fields("DateTarif").SetValue(runtime::Date{36526.0 + i % 7000});
            } else if (name == QLatin1String("Grossiste")) {
                rs->Fields("Code").SetValue(text("G", i, 7));
                rs->Fields("Nom").SetValue(text("Grossiste ", i, 6));
                rs->Fields("Remise").SetValue(double(i % 15));
            } else {
                rs->Fields("Date").SetValue(runtime::Date{36526.0 + i % 7000});
                rs->Fields("Journal").SetValue(QStringLiteral("VT"));
                rs->Fields("Piece").SetValue(text("P", i, 7));
                rs->Fields("Compte").SetValue(text("411", i % 100000, 6));
                rs->Fields("Montant").SetValue(i * 1.5);
                rs->Fields("Libelle").SetValue(text("Écriture ", i, 6));
            }
            rs->Update();
        }
    }
    db->Close();
}

/// The folders under data->root.
void nameFolders()
{
    data->programme = data->root + QStringLiteral("Programme/");
    data->donnees = data->root + QStringLiteral("Données 2010");
    data->source = data->root + QStringLiteral("Données d'avant/SOC1");
    data->database =
        data->source + QLatin1Char('/') + editions::DatabaseFileName(editions::Edition::FortemanV7);
}

void prepare()
{
    nameFolders();
    const QString anciennes = data->root + QStringLiteral("Données d'avant");
    QDir().mkpath(data->programme);
    QDir().mkpath(anciennes);
    QDir().mkpath(data->donnees);
    editions::BuildTemplate(data->programme + QStringLiteral("BaseQOR"),
                            editions::Edition::VantorV9);
    editions::WriteInstalledVersionFile(data->donnees, editions::Edition::VantorV9);
    editions::BuildCompanyFile(data->source, editions::Edition::FortemanV7);
    fillTables(data->database);

    // The editions chosen as a user left them at the last run.
    QFile ini(data->programme + QStringLiteral("Migrel.Ini"));
    if (!ini.open(QIODevice::WriteOnly))
        throw std::runtime_error("Migrel.Ini cannot be written");
    ini.write("[Logiciel]\nOrigine=Tecmora FORTEMAN V7.xx\nDestination=Tecmora Vantor V9.xx\n");
}

/// Removes a delivered company folder, so that the next run creates it again.
void removeDelivered(const QString &code)
{
    QDir(data->donnees + QLatin1Char('/') + code).removeRecursively();
}

/// Fills the three fields for a new company code, as a user does before Valider.
QString nextRun(workbench::FrmMenu &menu)
{
    const QString code = QStringLiteral("NOUV%1").arg(++data->runs);
    menu.Saisie()(0).SetValue(data->source);
    menu.Saisie()(1).SetValue(data->donnees);
    menu.Saisie()(2).SetValue(code);
    return code;
}

/// Why the window's run just made did not convert every record, "" when it did.
std::string windowFailure(workbench::FrmMenu &menu, const QStringList &texts)
{
    if (!texts.contains(workbench::TexteQuestionConversion) ||
        std::none_of(texts.begin(), texts.end(),
                     [](const QString &t) { return t.startsWith(Termine); }))
        return "the window did not convert: " + texts.join(QLatin1Char('|')).toStdString();
    qint64 converted = 0;
    for (const Table &t : Tables)
        converted += menu.State().TabEtapes[size_t(t.step)].NbConv;
    if (converted != data->records)
        return "the window converted " + std::to_string(converted) + " generic-copy records";
    return {};
}

/// A fresh staged copy of the template, as the window's run stages one, open.
std::unique_ptr<dao::Database> stagedBase()
{
    const QString staged = data->dir.filePath(QStringLiteral("staged-%1.mdb").arg(++data->staged));
    if (!QFile::copy(data->programme + QStringLiteral("BaseQOR/Tecmo.mdb"), staged))
        throw std::runtime_error("the template cannot be staged");
    return dao::DBEngine().Workspaces(0).OpenDatabase(staged);
}

/// Why the table copy just made did not copy every record, "" when it did; removes its base.
std::string copyFailure(const framework::RunState &run, const QString &staged)
{
    qint64 converted = 0;
    for (const Table &t : Tables)
        converted += run.TabEtapes[size_t(t.step)].NbConv;
    QFile::remove(staged);
    if (converted != data->records)
        return "CopieTable converted " + std::to_string(converted) + " records";
    return {};
}

void BM_WindowRun(benchmark::State &state)
{
    try {
        AnsweringBox box;
        workbench::FrmMenu menu{QString()};
        menu.Show();
        QApplication::processEvents();
        for (auto _ : state) {
            state.PauseTiming();
            const QString code = nextRun(menu);
            box.texts.clear();
            // A timer due every 10 ms: the longest wait between two of its firings is the
            // longest the window leaves its input unserved.
            QElapsedTimer clock;
            qint64 last = -1;
            qint64 longest = 0;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, [&] {
                const qint64 now = clock.nsecsElapsed();
                if (last >= 0)
                    longest = std::max(longest, now - last);
                last = now;
            });
            qint64 validated = -1;
            box.asked = [&] { validated = clock.nsecsElapsed(); };
            state.ResumeTiming();

            clock.start();
            tick.start(10);
            window_bench_window_run(&menu);
            tick.stop();
            const qint64 total = clock.nsecsElapsed();

            state.PauseTiming();
            box.asked = nullptr;
            data->longestGapMs = std::max(data->longestGapMs, double(longest) / 1e6);
            if (const std::string failure = windowFailure(menu, box.texts); !failure.empty()) {
                state.SkipWithError(failure.c_str());
                break;
            }
            const double validation = double(validated) / 1e9;
            const double conversion = double(total - validated) / 1e9;
            if (data->bestValidation < 0 || validation < data->bestValidation)
                data->bestValidation = validation;
            if (data->bestConversion < 0 || conversion < data->bestConversion)
                data->bestConversion = conversion;
            data->validationSeconds += validation;
            data->conversionSeconds += conversion;
            ++data->windowTurns;
            removeDelivered(code);
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * data->records);
        menu.Unload();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void BM_CopieTable(benchmark::State &state)
{
    try {
        auto &ws = dao::DBEngine().Workspaces(0);
        auto src = ws.OpenDatabase(data->database, runtime::Variant(false), runtime::Variant(true));
        for (auto _ : state) {
            state.PauseTiming();
            auto dst = stagedBase();
            const QString staged = dst->Name();
            framework::RunState run;
            PlainProgress progress(run);
            run.FrmMenu = &progress;
            state.ResumeTiming();

            window_bench_copie_table(src.get(), dst.get(), &run);

            state.PauseTiming();
            if (const std::string failure = copyFailure(run, staged); !failure.empty()) {
                state.SkipWithError(failure.c_str());
                break;
            }
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * data->records);
        src->Close();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// ---- Instructions, counted under callgrind

/// How many times slower than at full speed the program runs under callgrind.
double slowdown = 1;

/// The window's clock under callgrind: the coarse monotonic clock slowed to the program's pace.
qint64 slowedClock()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return qint64(double(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000) / slowdown);
}

/// What callgrind counts, each part in a dump of its own named by its client request.
const char *const CountedParts[] = {"copie_table", "window_validation", "window_conversion",
                                    "integrity_check"};

/// The run of this program that callgrind counts, over the company file of the run that started
/// it: one table copy; one window's run, dumped at the conversion's question and at its end; then
/// the whole-file integrity check alone, of the files the window's validation checks. Prints
/// nothing but errors; 0 when both sides converted everything.
int countedPasses(double fullSpeedCopySeconds)
{
    auto &ws = dao::DBEngine().Workspaces(0);
    {
        auto src = ws.OpenDatabase(data->database, runtime::Variant(false), runtime::Variant(true));
        auto dst = stagedBase();
        const QString staged = dst->Name();
        framework::RunState run;
        PlainProgress progress(run);
        run.FrmMenu = &progress;
        QElapsedTimer clock;
        clock.start();
        CALLGRIND_ZERO_STATS;
        window_bench_copie_table(src.get(), dst.get(), &run);
        CALLGRIND_DUMP_STATS_AT("copie_table");
        slowdown = std::max(1.0, double(clock.nsecsElapsed()) / 1e9 / fullSpeedCopySeconds);
        src->Close();
        if (const std::string failure = copyFailure(run, staged); !failure.empty()) {
            std::fprintf(stderr, "window_bench: %s\n", failure.c_str());
            return 1;
        }
    }
    {
        AnsweringBox box;
        workbench::FrmMenu menu{QString()};
        menu.Show();
        QApplication::processEvents();
        menu.SetHorloge(&slowedClock);
        const QString code = nextRun(menu);
        box.asked = [] { CALLGRIND_DUMP_STATS_AT("window_validation"); };
        CALLGRIND_ZERO_STATS;
        window_bench_window_run(&menu);
        CALLGRIND_DUMP_STATS_AT("window_conversion");
        box.asked = nullptr;
        const std::string failure = windowFailure(menu, box.texts);
        removeDelivered(code);
        menu.Unload();
        if (!failure.empty()) {
            std::fprintf(stderr, "window_bench: %s\n", failure.c_str());
            return 1;
        }
    }
    // The source's files as the window's validation names them for this pair of editions.
    const auto bases = workbench::BasesLuesParLaConversion(qint16(editions::Edition::FortemanV7),
                                                           qint16(editions::Edition::VantorV9));
    CALLGRIND_ZERO_STATS;
    for (const QString &base : bases)
        if (!dao::DatabaseIsWhole(data->source + QLatin1Char('/') + base))
            throw std::runtime_error("the source is not whole: " + base.toStdString());
    CALLGRIND_DUMP_STATS_AT("integrity_check");
    return 0;
}

/// The instructions callgrind counted in a dump of its own, from its "summary:" or "totals:"
/// line; nullopt when the file has none.
std::optional<double> countedIn(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QRegularExpression line(QStringLiteral("^(?:summary|totals):\\s*(\\d+)"),
                                         QRegularExpression::MultilineOption);
    const auto m = line.match(QString::fromLatin1(f.readAll()));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble();
}

/// The dump callgrind wrote at the client request `label`.
QString dumpAt(const QString &prefix, const char *label)
{
    const QFileInfo base(prefix);
    const QByteArray trigger = QByteArray("Client Request: ") + label + '\n';
    for (const QFileInfo &f :
         QDir(base.path()).entryInfoList({base.fileName() + QStringLiteral(".*")})) {
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly) && file.read(4096).contains(trigger))
            return f.filePath();
    }
    return {};
}

/// Runs this program under callgrind over the same company file and gives the instructions of
/// each of CountedParts by name; nullopt with the reason printed when it cannot.
std::optional<std::map<std::string, double>> countInstructions(const QString &self,
                                                               double fullSpeedCopySeconds)
{
    if (qgetenv("MIGREL_BENCH_INSTRUCTIONS") == "0")
        return std::nullopt;
    if (!CallgrindRequests) {
        std::printf("info window_run_instructions not counted: built without valgrind's "
                    "callgrind.h\n");
        return std::nullopt;
    }
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        std::printf("info window_run_instructions not counted: valgrind is not installed\n");
        return std::nullopt;
    }
    const QString prefix = data->dir.filePath(QStringLiteral("callgrind.out"));
    QProcess counted;
    counted.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    counted.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIGREL_BENCH_COUNTED_ROOT"), data->root);
    env.insert(QStringLiteral("MIGREL_BENCH_WINDOW_RECORDS"), QString::number(data->records));
    env.insert(QStringLiteral("MIGREL_BENCH_FULL_SPEED_COPY"),
               QString::number(fullSpeedCopySeconds, 'g', 9));
    counted.setProcessEnvironment(env);
    counted.start(valgrind, {QStringLiteral("--tool=callgrind"),
                             QStringLiteral("--callgrind-out-file=") + prefix, self});
    // Tens of times the passes' full-speed time, with room to spare.
    if (!counted.waitForFinished(60 * 60 * 1000)) {
        counted.kill();
        counted.waitForFinished(10000);
        std::printf("info window_run_instructions not counted: callgrind did not end\n");
        return std::nullopt;
    }
    std::map<std::string, double> parts;
    for (const char *part : CountedParts)
        if (const auto n = countedIn(dumpAt(prefix, part)))
            parts[part] = *n;
    if (counted.exitStatus() != QProcess::NormalExit || counted.exitCode() != 0 ||
        parts.size() != std::size(CountedParts)) {
        std::printf("info window_run_instructions not counted: the run under callgrind failed\n");
        return std::nullopt;
    }
    return parts;
}

} // namespace

extern "C" void window_bench_copie_table(dao::Database *src, dao::Database *dst,
                                         framework::RunState *run)
{
    for (const Table &t : Tables)
        if (!toolkit::CopieTable(QString::fromLatin1(t.name), t.step, *src, *dst, *run))
            throw std::runtime_error(std::string("CopieTable failed on ") + t.name);
    dst->Close();
}

int main(int argc, char **argv)
{
    // Headless, and in a world of its own: the program folder, the instance lock's runtime
    // folder and the home folder all lie in the bench's temporary folder.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchData bench;
    data = &bench;
    if (const char *n = std::getenv("MIGREL_BENCH_WINDOW_RECORDS"); n && std::atoi(n) > 0)
        bench.records = std::atoi(n);

    // The run that callgrind counts works in the folder of the run that started it.
    const QString countedRoot = qEnvironmentVariable("MIGREL_BENCH_COUNTED_ROOT");
    if (!countedRoot.isEmpty()) {
        bench.root = countedRoot;
        nameFolders();
        QApplication app(argc, argv);
        try {
            return countedPasses(qEnvironmentVariable("MIGREL_BENCH_FULL_SPEED_COPY").toDouble());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "window_bench: %s\n", e.what());
            return 1;
        }
    }

    // Headless, and in a world of its own: the program folder, the instance lock's runtime
    // folder and the home folder all lie in the bench's temporary folder.
    if (!bench.dir.isValid()) {
        std::fprintf(stderr, "window_bench: cannot create a temporary folder\n");
        return 1;
    }
    bench.root = bench.dir.path() + QLatin1Char('/');
    const QString runtimeDir = bench.dir.filePath(QStringLiteral("run"));
    const QString home = bench.dir.filePath(QStringLiteral("home"));
    QDir().mkpath(runtimeDir);
    QDir().mkpath(home);
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("MIGREL_HOME", (bench.dir.path() + QStringLiteral("/Programme/")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtimeDir.toUtf8());
    qputenv("HOME", home.toUtf8());

    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        prepare();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "window_bench: preparing the company file failed: %s\n", e.what());
        return 1;
    }

    // The two in turns, so that the load of the machine weighs on both sides alike; the
    // reporter keeps each side's best turn.
    const auto tune = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    };
    for (int turn = 0; turn < 6; ++turn) {
        tune(benchmark::RegisterBenchmark("window_run", BM_WindowRun));
        tune(benchmark::RegisterBenchmark("copie_table", BM_CopieTable));
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);

    const double window = reporter.best("window_run");
    const double copie = reporter.best("copie_table");
    if (window > 0)
        std::printf("info window_records_per_second %.0f\n", bench.records / window);
    if (copie > 0)
        std::printf("info copie_table_records_per_second %.0f\n", bench.records / copie);
    std::optional<std::map<std::string, double>> counted;
    if (window > 0 && copie > 0) {
        std::fflush(stdout);
        counted = countInstructions(QCoreApplication::applicationFilePath(), copie);
    }
    if (window > 0 && copie > 0 && bench.bestConversion > 0) {
        const double conversion = bench.bestConversion / copie;
        if (counted) {
            auto &n = *counted;
            const double validation = n["window_validation"];
            const double run = validation + n["window_conversion"];
            std::printf("ratio window_run %.2f goal 1.3 instructions %.2f\n", conversion,
                        n["window_conversion"] / n["copie_table"]);
            std::printf("info window_validation seconds %.3f instructions %.3g share %.2f "
                        "integrity_check_instructions %.3g\n",
                        bench.bestValidation, validation, validation / run, n["integrity_check"]);
            std::printf("info window_run_with_validation_ratio %.2f instructions %.2f\n",
                        window / copie, run / n["copie_table"]);
            std::printf("info window_conversion_instructions %.3g copie_table_instructions %.3g\n",
                        n["window_conversion"], n["copie_table"]);
        } else {
            std::printf("ratio window_run %.2f goal 1.3\n", conversion);
            std::printf("info window_validation seconds %.3f\n", bench.bestValidation);
            std::printf("info window_run_with_validation_ratio %.2f\n", window / copie);
        }
        std::printf("info window_run_mean_ratio %.2f\n",
                    bench.conversionSeconds / bench.windowTurns / reporter.seconds("copie_table"));
    }
    if (window > 0)
        std::printf("info window_longest_gap_ms %.1f\n", bench.longestGapMs);
    return 0;
}
