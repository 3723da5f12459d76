// Speed of the database engine against SQLite's C API doing the same work, side by side.
// Prints one "ratio ..." line per goal at the end. MIGREL_BENCH_RECORDS sets the number of
// records (100,000 by default; smaller for profiling); MIGREL_BENCH_APPEND_RECORDS the number
// appended from another file (1,000,000 by default).

#include "platform/dao/dao.h"
#include "platform/runtime/errors.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using dao::Variant;

const QString TableName = QStringLiteral("Client");

struct BenchData {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/migrel-bench-XXXXXX")};
    int records = 100000;
    QString source;
    QStringList fieldNames;             // in the table's order
    std::vector<std::string> schemaSql; // the source's CREATE TABLE then CREATE INDEX
    std::vector<Variant> seekKeys;      // random but fixed order
    std::vector<QByteArray> seekKeysUtf8;
    int fileSerial = 0;
    int appendRecords = 1000000;
    QString appendSource;              // made by the first append benchmark that runs
    qint64 appendedRows[2] = {-1, -1}; // engine, SQLite: counted once
};

BenchData *data = nullptr;

// ---------------------------------------------------------------------------------------------
// SQLite helpers

[[noreturn]] void sqliteFailure(sqlite3 *db, const char *what)
{
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

sqlite3 *openRaw(const QString &path, int flags)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK)
        sqliteFailure(db, "open");
    return db;
}

void execRaw(sqlite3 *db, const std::string &sql)
{
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        sqliteFailure(db, sql.c_str());
}

sqlite3_stmt *prepareRaw(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        sqliteFailure(db, sql.c_str());
    return st;
}

std::string quotedTable()
{
    return (QLatin1Char('"') + TableName + QLatin1Char('"')).toStdString();
}

std::string columnList()
{
    QStringList quoted;
    for (const QString &name : data->fieldNames)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    return quoted.join(QLatin1Char(',')).toStdString();
}

/// A new empty file in the bench folder with the source's table: the engine's own DDL, so
/// declared types, NOCASE collation and the unique index are the same. WAL and
/// synchronous=NORMAL are what the engine switches to at its first write, so both sides pay the
/// same journaling cost.
sqlite3 *createRawDestination(const QString &path)
{
    sqlite3 *db = openRaw(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    execRaw(db, "PRAGMA journal_mode=WAL");
    execRaw(db, "PRAGMA synchronous=NORMAL");
    for (const std::string &sql : data->schemaSql)
        execRaw(db, sql);
    return db;
}

QString freshPath(const char *prefix)
{
    return data->dir.filePath(
        QStringLiteral("%1-%2.mdb").arg(QLatin1String(prefix)).arg(++data->fileSerial));
}

void removeDatabase(const QString &path)
{
    QFile::remove(path);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    QFile::remove(dao::LockFilePath(path));
}

/// Empty when the copy holds the source's rows in the same order with the same stored values.
std::string compareWithSource(const QString &copyPath)
{
    sqlite3 *a = openRaw(data->source, SQLITE_OPEN_READONLY);
    sqlite3 *b = openRaw(copyPath, SQLITE_OPEN_READONLY);
    const std::string sql =
        std::string("SELECT ") + columnList() + " FROM " + quotedTable() + " ORDER BY rowid";
    sqlite3_stmt *sa = prepareRaw(a, sql);
    sqlite3_stmt *sb = prepareRaw(b, sql);
    std::string problem;
    long row = 0;
    for (;; ++row) {
        const int ra = sqlite3_step(sa), rb = sqlite3_step(sb);
        if (ra != rb) {
            problem = "row counts differ at row " + std::to_string(row);
            break;
        }
        if (ra != SQLITE_ROW)
            break;
        for (int c = 0; c < sqlite3_column_count(sa) && problem.empty(); ++c) {
            const int ta = sqlite3_column_type(sa, c), tb = sqlite3_column_type(sb, c);
            bool same = ta == tb;
            if (same && ta == SQLITE_INTEGER)
                same = sqlite3_column_int64(sa, c) == sqlite3_column_int64(sb, c);
            else if (same && ta == SQLITE_FLOAT)
                same = sqlite3_column_double(sa, c) == sqlite3_column_double(sb, c);
            else if (same && ta != SQLITE_NULL) {
                const int n = sqlite3_column_bytes(sa, c);
                same = n == sqlite3_column_bytes(sb, c) &&
                       std::memcmp(sqlite3_column_blob(sa, c), sqlite3_column_blob(sb, c),
                                   size_t(n)) == 0;
            }
            if (!same)
                problem =
                    "row " + std::to_string(row) + " column " + std::to_string(c) + " differs";
        }
        if (!problem.empty())
            break;
    }
    if (problem.empty() && row != data->records)
        problem = "copied " + std::to_string(row) + " rows";
    sqlite3_finalize(sa);
    sqlite3_finalize(sb);
    sqlite3_close(a);
    sqlite3_close(b);
    return problem;
}

// ---------------------------------------------------------------------------------------------
// Source data, made once per process through the engine

void defineTable(dao::Database &db)
{
    auto t = db.CreateTableDef(TableName);
    const std::vector<std::pair<const char *, std::pair<int, int>>> fields = {
        {"Code", {dao::dbText, 20}},     {"Num", {dao::dbLong, 0}},
        {"Montant", {dao::dbDouble, 0}}, {"Creation", {dao::dbDate, 0}},
        {"Actif", {dao::dbBoolean, 0}},  {"Solde", {dao::dbCurrency, 0}},
        {"Notes", {dao::dbMemo, 0}},
    };
    for (const auto &[name, type] : fields)
        t->Fields().Append(t->CreateField(QString::fromUtf8(name), type.first, type.second));
    auto idx = t->CreateIndex(QStringLiteral("Code"));
    idx->SetFields(QStringLiteral("Code"));
    idx->SetUnique(true);
    t->Indexes().Append(std::move(idx));
    db.TableDefs().Append(std::move(t));
}

QString codeOf(int n)
{
    return QStringLiteral("CL%1").arg(n, 8, 10, QLatin1Char('0'));
}

void prepareSource()
{
    data->source = data->dir.filePath(QStringLiteral("source.mdb"));
    const int n = data->records;
    // Codes arrive in random order, so the unique index is filled out of order as in real files.
    std::vector<int> codes(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        codes[size_t(i)] = i;
    std::mt19937 rng(20240601);
    std::shuffle(codes.begin(), codes.end(), rng);

    auto db = dao::DBEngine().Workspaces(0).CreateDatabase(data->source);
    defineTable(*db);
    {
        auto rs = db->OpenRecordset(TableName);
        for (int i = 0; i < n; ++i) {
            rs->AddNew();
            rs->Fields("Code").SetValue(codeOf(codes[size_t(i)]));
            rs->Fields("Num").SetValue(qint32(i * 7));
            rs->Fields("Montant").SetValue(i * 0.37 + 1.5);
            rs->Fields("Creation")
                .SetValue(runtime::Date{36526.0 + i % 7000 + double((i * 37) % 86400) / 86400.0});
            rs->Fields("Actif").SetValue(i % 3 == 0);
            rs->Fields("Solde").SetValue(
                runtime::Currency::fromScaled(qint64(i) * 1234567 % 10000000000LL));
            rs->Fields("Notes").SetValue(
                QStringLiteral("Fiche %1 : adresse, contacts et conditions de paiement.")
                    .arg(i, 6, 10, QLatin1Char('0')));
            rs->Update();
        }
        auto &fields = db->TableDefs()(TableName).Fields();
        for (int i = 0; i < fields.Count(); ++i)
            data->fieldNames << fields[i].Name();
    }
    db->Close();

    sqlite3 *raw = openRaw(data->source, SQLITE_OPEN_READONLY);
    sqlite3_stmt *st =
        prepareRaw(raw, std::string("SELECT sql FROM sqlite_master WHERE tbl_name = '") +
                            TableName.toStdString() +
                            "' COLLATE NOCASE AND sql IS NOT NULL ORDER BY type = 'index'");
    while (sqlite3_step(st) == SQLITE_ROW)
        data->schemaSql.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(raw);

    std::shuffle(codes.begin(), codes.end(), rng);
    for (int c : codes) {
        data->seekKeys.emplace_back(codeOf(c));
        data->seekKeysUtf8.push_back(codeOf(c).toUtf8());
    }
}

// ---------------------------------------------------------------------------------------------
// Copy record by record

void copyThroughEngine(dao::Database &src, dao::Database &dst)
{
    auto in = src.OpenRecordset(TableName);
    auto out = dst.OpenRecordset(TableName);
    for (; !in->EOF(); in->MoveNext()) {
        out->AddNew();
        for (const QString &name : data->fieldNames)
            out->Fields(name).SetValue(in->Fields(name).Value());
        out->Update();
    }
}

void copyThroughSqlite(sqlite3 *src, sqlite3 *dst)
{
    const std::string table = quotedTable();
    const std::string cols = columnList();
    std::string marks;
    for (int i = 1; i <= int(data->fieldNames.size()); ++i)
        marks += (i > 1 ? ",?" : "?") + std::to_string(i);
    sqlite3_stmt *sel = prepareRaw(src, "SELECT " + cols + " FROM " + table);
    sqlite3_stmt *ins =
        prepareRaw(dst, "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")");
    const int n = sqlite3_column_count(sel);
    execRaw(dst, "BEGIN");
    while (sqlite3_step(sel) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c)
            sqlite3_bind_value(ins, c + 1, sqlite3_column_value(sel, c));
        if (sqlite3_step(ins) != SQLITE_DONE)
            sqliteFailure(dst, "insert");
        sqlite3_reset(ins);
    }
    execRaw(dst, "COMMIT");
    sqlite3_finalize(sel);
    sqlite3_finalize(ins);
}

void BM_CopyEngine(benchmark::State &state)
{
    try {
        auto &ws = dao::DBEngine().Workspaces(0);
        auto src = ws.OpenDatabase(data->source, Variant(false), Variant(true));
        bool checked = false;
        for (auto _ : state) {
            state.PauseTiming();
            const QString path = freshPath("engine");
            auto dst = ws.CreateDatabase(path);
            defineTable(*dst);
            state.ResumeTiming();
            copyThroughEngine(*src, *dst);
            // Commits the grouped writes, like the baseline's COMMIT; closing (a WAL
            // checkpoint on both sides) stays out of the timing.
            dao::DBEngine().Idle(dao::dbFreeLocks);
            state.PauseTiming();
            dst->Close();
            if (!checked) {
                checked = true;
                if (const std::string problem = compareWithSource(path); !problem.empty())
                    state.SkipWithError(("engine copy: " + problem).c_str());
            }
            removeDatabase(path);
            state.ResumeTiming();
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void BM_CopySqlite(benchmark::State &state)
{
    sqlite3 *src = openRaw(data->source, SQLITE_OPEN_READONLY);
    try {
        bool checked = false;
        for (auto _ : state) {
            state.PauseTiming();
            const QString path = freshPath("sqlite");
            sqlite3 *dst = createRawDestination(path);
            state.ResumeTiming();
            copyThroughSqlite(src, dst);
            state.PauseTiming();
            sqlite3_close(dst);
            if (!checked) {
                checked = true;
                if (const std::string problem = compareWithSource(path); !problem.empty())
                    state.SkipWithError(("sqlite copy: " + problem).c_str());
            }
            removeDatabase(path);
            state.ResumeTiming();
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
    sqlite3_close(src);
}

void BM_CopyInsertSelect(benchmark::State &state)
{
    try {
        const std::string table = quotedTable();
        for (auto _ : state) {
            state.PauseTiming();
            const QString path = freshPath("attach");
            sqlite3 *dst = createRawDestination(path);
            sqlite3_stmt *attach = prepareRaw(dst, "ATTACH ?1 AS src");
            const QByteArray source = data->source.toUtf8();
            sqlite3_bind_text(attach, 1, source.constData(), int(source.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(attach) != SQLITE_DONE)
                sqliteFailure(dst, "attach");
            sqlite3_finalize(attach);
            state.ResumeTiming();
            execRaw(dst, "INSERT INTO main." + table + " SELECT * FROM src." + table);
            state.PauseTiming();
            execRaw(dst, "DETACH src");
            sqlite3_close(dst);
            removeDatabase(path);
            state.ResumeTiming();
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// ---------------------------------------------------------------------------------------------
// Seek by key

void BM_SeekEngine(benchmark::State &state)
{
    try {
        auto db =
            dao::DBEngine().Workspaces(0).OpenDatabase(data->source, Variant(false), Variant(true));
        auto rs = db->OpenRecordset(TableName);
        rs->SetIndex(QStringLiteral("Code"));
        for (auto _ : state) {
            for (const Variant &key : data->seekKeys) {
                rs->Seek("=", {key});
                if (rs->NoMatch())
                    throw std::runtime_error("engine seek: key not found");
                benchmark::DoNotOptimize(rs->Fields("Num").Value());
            }
        }
        state.SetItemsProcessed(state.iterations() * qint64(data->seekKeys.size()));
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

/// In one read transaction (the fastest: the file is locked once), or one statement at a time
/// as the engine reads (each lookup takes and releases the file's shared lock).
void BM_SeekSqlite(benchmark::State &state, bool oneTransaction)
{
    sqlite3 *db = openRaw(data->source, SQLITE_OPEN_READONLY);
    try {
        sqlite3_stmt *st = prepareRaw(db, std::string("SELECT ") + columnList() + " FROM " +
                                              quotedTable() + " WHERE \"Code\" = ?1");
        const int n = sqlite3_column_count(st);
        for (auto _ : state) {
            if (oneTransaction)
                execRaw(db, "BEGIN");
            for (const QByteArray &key : data->seekKeysUtf8) {
                sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_STATIC);
                if (sqlite3_step(st) != SQLITE_ROW)
                    throw std::runtime_error("sqlite seek: key not found");
                // Every column read, as the engine loads the whole record.
                for (int c = 0; c < n; ++c) {
                    switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER:
                        benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                        break;
                    case SQLITE_FLOAT:
                        benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                        break;
                    case SQLITE_TEXT:
                        benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                        benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
                        break;
                    default: break;
                    }
                }
                sqlite3_reset(st);
            }
            if (oneTransaction)
                execRaw(db, "COMMIT");
        }
        sqlite3_finalize(st);
        state.SetItemsProcessed(state.iterations() * qint64(data->seekKeysUtf8.size()));
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
    sqlite3_close(db);
}

// ---------------------------------------------------------------------------------------------
// Append every row of a table of another file

/// The append source: the table made by the engine, then filled with SQLite directly in one
/// transaction (much faster than record by record), with values stored as the engine stores
/// them: dates as ISO text, Booleans as 0/-1, whole currency amounts as integers.
void prepareAppendSource()
{
    if (!data->appendSource.isEmpty())
        return;
    const QString path = data->dir.filePath(QStringLiteral("append-source.mdb"));
    {
        auto db = dao::DBEngine().Workspaces(0).CreateDatabase(path);
        defineTable(*db);
        db->Close();
    }
    const int n = data->appendRecords;
    std::vector<int> codes(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        codes[size_t(i)] = i;
    std::mt19937 rng(20240602);
    std::shuffle(codes.begin(), codes.end(), rng);
    std::vector<std::string> days;
    for (int d = 0; d < 7000; ++d)
        days.push_back(
            QDate(2000, 1, 1).addDays(d).toString(QStringLiteral("yyyy-MM-dd")).toStdString());

    sqlite3 *db = openRaw(path, SQLITE_OPEN_READWRITE);
    try {
        // Codes come in random order: with the default small cache every index insert would
        // spill and reread pages, making the untimed setup many seconds longer.
        execRaw(db, "PRAGMA cache_size=-262144");
        sqlite3_stmt *ins = prepareRaw(
            db, "INSERT INTO " + quotedTable() +
                    " (\"Code\",\"Num\",\"Montant\",\"Creation\",\"Actif\",\"Solde\",\"Notes\")"
                    " VALUES (?1,?2,?3,?4,?5,?6,?7)");
        execRaw(db, "BEGIN");
        char text[96];
        for (int i = 0; i < n; ++i) {
            std::snprintf(text, sizeof text, "CL%08d", codes[size_t(i)]);
            sqlite3_bind_text(ins, 1, text, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(ins, 2, qint64(i) * 7);
            sqlite3_bind_double(ins, 3, i * 0.37 + 1.5);
            const int secs = int(qint64(i) * 37 % 86400);
            std::snprintf(text, sizeof text, "%s %02d:%02d:%02d", days[size_t(i % 7000)].c_str(),
                          secs / 3600, secs / 60 % 60, secs % 60);
            sqlite3_bind_text(ins, 4, text, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(ins, 5, i % 3 == 0 ? -1 : 0);
            const qint64 scaled = qint64(i) * 1234567 % 10000000000LL;
            if (scaled % runtime::Currency::Scale == 0)
                sqlite3_bind_int64(ins, 6, scaled / runtime::Currency::Scale);
            else
                sqlite3_bind_double(ins, 6, runtime::Currency::fromScaled(scaled).toDouble());
            std::snprintf(text, sizeof text,
                          "Fiche %06d : adresse, contacts et conditions de paiement.", i);
            sqlite3_bind_text(ins, 7, text, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(ins) != SQLITE_DONE)
                sqliteFailure(db, "insert");
            sqlite3_reset(ins);
        }
        execRaw(db, "COMMIT");
        sqlite3_finalize(ins);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    data->appendSource = path;
}

/// Empty when the destination holds every appended row and as many as the other side's.
std::string checkAppended(const QString &path, int side)
{
    sqlite3 *db = openRaw(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt *st = prepareRaw(db, "SELECT count(*) FROM " + quotedTable());
    const qint64 rows = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    data->appendedRows[side] = rows;
    const qint64 other = data->appendedRows[1 - side];
    if (rows != data->appendRecords || (other >= 0 && other != rows))
        return "appended " + std::to_string(rows) + " rows, the other side " +
               std::to_string(other) + ", expected " + std::to_string(data->appendRecords);
    return {};
}

void BM_AppendEngine(benchmark::State &state)
{
    try {
        prepareAppendSource();
        auto &ws = dao::DBEngine().Workspaces(0);
        QString source = data->appendSource;
        source.replace(QLatin1Char('\''), QLatin1String("''"));
        const QString sql =
            QStringLiteral("INSERT INTO %1 SELECT * FROM %1 IN '%2'").arg(TableName, source);
        bool checked = false;
        for (auto _ : state) {
            state.PauseTiming();
            const QString path = freshPath("append-engine");
            auto dst = ws.CreateDatabase(path);
            defineTable(*dst);
            // The table's creation is committed here, so the timing holds the append alone.
            dao::DBEngine().Idle(dao::dbFreeLocks);
            state.ResumeTiming();
            dst->Execute(sql);
            state.PauseTiming();
            dst->Close();
            if (!checked) {
                checked = true;
                if (const std::string problem = checkAppended(path, 0); !problem.empty())
                    state.SkipWithError(("engine append: " + problem).c_str());
            }
            removeDatabase(path);
            state.ResumeTiming();
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void BM_AppendSqlite(benchmark::State &state)
{
    try {
        prepareAppendSource();
        auto &ws = dao::DBEngine().Workspaces(0);
        const std::string table = quotedTable();
        const QByteArray source = data->appendSource.toUtf8();
        bool checked = false;
        for (auto _ : state) {
            state.PauseTiming();
            const QString path = freshPath("append-sqlite");
            {
                auto made = ws.CreateDatabase(path);
                defineTable(*made);
                made->Close();
            }
            sqlite3 *dst = openRaw(path, SQLITE_OPEN_READWRITE);
            // The engine writes in WAL with synchronous=NORMAL; the same here so both sides
            // pay the same journaling and syncing.
            execRaw(dst, "PRAGMA journal_mode=WAL");
            execRaw(dst, "PRAGMA synchronous=NORMAL");
            sqlite3_stmt *attach = prepareRaw(dst, "ATTACH ?1 AS src");
            sqlite3_bind_text(attach, 1, source.constData(), int(source.size()), SQLITE_STATIC);
            if (sqlite3_step(attach) != SQLITE_DONE)
                sqliteFailure(dst, "attach");
            sqlite3_finalize(attach);
            state.ResumeTiming();
            execRaw(dst, "BEGIN");
            execRaw(dst, "INSERT INTO main." + table + " SELECT * FROM src." + table);
            execRaw(dst, "COMMIT");
            state.PauseTiming();
            execRaw(dst, "DETACH src");
            sqlite3_close(dst);
            if (!checked) {
                checked = true;
                if (const std::string problem = checkAppended(path, 1); !problem.empty())
                    state.SkipWithError(("sqlite append: " + problem).c_str());
            }
            removeDatabase(path);
            state.ResumeTiming();
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// ---------------------------------------------------------------------------------------------
// Ratios


void printRatio(const RatioReporter &r, const char *label, const char *num, const char *den,
                const char *goal)
{
    const double a = r.seconds(num), b = r.seconds(den);
    if (a <= 0 || b <= 0)
        return;
    if (goal)
        std::printf("ratio %s %.2f goal %s\n", label, a / b, goal);
    else
        std::printf("ratio %s %.2f\n", label, a / b);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    BenchData bench;
    data = &bench;
    if (!bench.dir.isValid()) {
        std::fprintf(stderr, "dao_bench: cannot create a temporary folder\n");
        return 1;
    }
    if (const char *n = std::getenv("MIGREL_BENCH_RECORDS"); n && std::atoi(n) > 0)
        bench.records = std::atoi(n);
    if (const char *n = std::getenv("MIGREL_BENCH_APPEND_RECORDS"); n && std::atoi(n) > 0)
        bench.appendRecords = std::atoi(n);
    try {
        prepareSource();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dao_bench: preparing the source failed: %s\n", e.what());
        return 1;
    }

    const auto tune = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    };
    tune(benchmark::RegisterBenchmark("copy_engine", BM_CopyEngine));
    tune(benchmark::RegisterBenchmark("copy_sqlite", BM_CopySqlite));
    tune(benchmark::RegisterBenchmark("copy_insert_select", BM_CopyInsertSelect));
    tune(benchmark::RegisterBenchmark("append_engine", BM_AppendEngine));
    tune(benchmark::RegisterBenchmark("append_sqlite", BM_AppendSqlite));
    tune(benchmark::RegisterBenchmark("seek_engine", BM_SeekEngine));
    tune(benchmark::RegisterBenchmark("seek_sqlite", BM_SeekSqlite, true));
    tune(benchmark::RegisterBenchmark("seek_sqlite_autocommit", BM_SeekSqlite, false));

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);

    printRatio(reporter, "copy_record_by_record", "copy_engine", "copy_sqlite", "1.5");
    printRatio(reporter, "seek_by_key", "seek_engine", "seek_sqlite", "2");
    printRatio(reporter, "external_append", "append_engine", "append_sqlite", "1.3");
    printRatio(reporter, "copy_vs_insert_select", "copy_engine", "copy_insert_select", nullptr);
    printRatio(reporter, "seek_vs_autocommit_select", "seek_engine", "seek_sqlite_autocommit",
               nullptr);
    return 0;
}
