// A contractor company file converted into Vantor V9 through the main window headless, against
// the generic table copy of the same tables without the window, in turns in the same run. Prints
// the records per second of both, "ratio window_run ..." and the longest wait between two passes
// of the event loop during the window's run (what a stop question would wait for).
// MIGREL_BENCH_WINDOW_RECORDS sets the number of records (200,000 by default).

#include "editions/company_files.h"
#include "framework/run_state.h"
#include "framework/services.h"
#include "platform/dao/dao.h"
#include "platform/runtime/errors.h"
#include "toolkit/table_copy.h"
#include "workbench/main_window.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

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

/// Answers every question "&Oui" (the conversion goes on) and keeps the texts shown.
class AnsweringBox final : public framework::MessageBox
{
public:
    AnsweringBox() { framework::SetMessageBox(this); }
    ~AnsweringBox() override { framework::SetMessageBox(nullptr); }
    AnsweringBox(const AnsweringBox &) = delete;
    AnsweringBox &operator=(const AnsweringBox &) = delete;
    int Message(const QString &text, const QString &, const QString &, int) override
    {
        texts << text;
        return 1;
    }
    QStringList texts;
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
    int records = 200000;
    QString programme;
    QString source; // the company folder
    QString database;
    QString donnees;
    int runs = 0;
    int staged = 0; // staged copies made, over every turn
    double longestGapMs = 0;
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

void prepare()
{
    const QString root = data->dir.path() + QLatin1Char('/');
    data->programme = root + QStringLiteral("Programme/");
    data->donnees = root + QStringLiteral("Données 2010");
    const QString anciennes = root + QStringLiteral("Données d'avant");
    data->source = anciennes + QStringLiteral("/SOC1");
    QDir().mkpath(data->programme);
    QDir().mkpath(anciennes);
    QDir().mkpath(data->donnees);
    editions::BuildTemplate(data->programme + QStringLiteral("BaseQOR"),
                            editions::Edition::VantorV9);
    editions::WriteInstalledVersionFile(data->donnees, editions::Edition::VantorV9);
    data->database =
        editions::BuildCompanyFile(data->source, editions::Edition::FortemanV7).database;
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

void BM_WindowRun(benchmark::State &state)
{
    try {
        AnsweringBox box;
        workbench::FrmMenu menu{QString()};
        menu.Show();
        QApplication::processEvents();
        for (auto _ : state) {
            state.PauseTiming();
            const QString code = QStringLiteral("NOUV%1").arg(++data->runs);
            menu.Saisie()(0).SetValue(data->source);
            menu.Saisie()(1).SetValue(data->donnees);
            menu.Saisie()(2).SetValue(code);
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
            state.ResumeTiming();

            clock.start();
            tick.start(10);
            menu.Bouton()(1).click();
            tick.stop();

            state.PauseTiming();
            data->longestGapMs = std::max(data->longestGapMs, double(longest) / 1e6);
            if (!box.texts.contains(
                    QStringLiteral("?#Confirmez-vous la conversion des données ?")) ||
                std::none_of(box.texts.begin(), box.texts.end(),
                             [](const QString &t) { return t.startsWith(Termine); })) {
                state.SkipWithError(("the window did not convert: " +
                                     box.texts.join(QLatin1Char('|')).toStdString())
                                        .c_str());
                break;
            }
            qint64 converted = 0;
            for (const Table &t : Tables)
                converted += menu.State().TabEtapes[size_t(t.step)].NbConv;
            if (converted != data->records) {
                state.SkipWithError(
                    ("the window converted " + std::to_string(converted) + " generic-copy records")
                        .c_str());
                break;
            }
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
            // A fresh staged copy of the template, as the window's run stages one.
            const QString staged =
                data->dir.filePath(QStringLiteral("staged-%1.mdb").arg(++data->staged));
            if (!QFile::copy(data->programme + QStringLiteral("BaseQOR/Tecmo.mdb"), staged))
                throw std::runtime_error("the template cannot be staged");
            auto dst = ws.OpenDatabase(staged);
            framework::RunState run;
            PlainProgress progress(run);
            run.FrmMenu = &progress;
            state.ResumeTiming();

            for (const Table &t : Tables)
                if (!toolkit::CopieTable(QString::fromLatin1(t.name), t.step, *src, *dst, run))
                    throw std::runtime_error(std::string("CopieTable failed on ") + t.name);
            dst->Close();

            state.PauseTiming();
            qint64 converted = 0;
            for (const Table &t : Tables)
                converted += run.TabEtapes[size_t(t.step)].NbConv;
            if (converted != data->records) {
                state.SkipWithError(
                    ("CopieTable converted " + std::to_string(converted) + " records").c_str());
                break;
            }
            QFile::remove(staged);
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * data->records);
        src->Close();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}


} // namespace

int main(int argc, char **argv)
{
    // Headless, and in a world of its own: the program folder, the instance lock's runtime
    // folder and the home folder all lie in the bench's temporary folder.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchData bench;
    data = &bench;
    if (!bench.dir.isValid()) {
        std::fprintf(stderr, "window_bench: cannot create a temporary folder\n");
        return 1;
    }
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
    if (const char *n = std::getenv("MIGREL_BENCH_WINDOW_RECORDS"); n && std::atoi(n) > 0)
        bench.records = std::atoi(n);
    try {
        prepare();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "window_bench: preparing the company file failed: %s\n", e.what());
        return 1;
    }

    // The two in turns, so that the load of the machine weighs on both sides alike; the
    // reporter adds up the turns of each name.
    const auto tune = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
    };
    for (int turn = 0; turn < 3; ++turn) {
        tune(benchmark::RegisterBenchmark("window_run", BM_WindowRun));
        tune(benchmark::RegisterBenchmark("copie_table", BM_CopieTable));
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);

    const double window = reporter.seconds("window_run");
    const double copie = reporter.seconds("copie_table");
    if (window > 0)
        std::printf("info window_records_per_second %.0f\n", bench.records / window);
    if (copie > 0)
        std::printf("info copie_table_records_per_second %.0f\n", bench.records / copie);
    if (window > 0 && copie > 0)
        std::printf("ratio window_run %.2f goal 1.3\n", window / copie);
    if (window > 0)
        std::printf("info window_longest_gap_ms %.1f\n", bench.longestGapMs);
    return 0;
}
