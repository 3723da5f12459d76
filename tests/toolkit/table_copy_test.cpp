#include "toolkit/table_copy.h"

#include "toolkit_fixture.h"

#include <QProcess>

#include <cmath>

namespace
{

using namespace toolkit_test;
using dao::dbText;
using toolkit::CopieTable;

constexpr qint16 Step = 12;

/// The main window's progress members over the step table, recording every call in order; can
/// raise the stop flag from inside NbConvertis, as the stop question answered there does.
class RecordingProgress final : public framework::Progress
{
public:
    explicit RecordingProgress(framework::RunState &state) : state_(state) {}

    void SetProgress(qint32 value, qint32 total) override
    {
        calls << QStringLiteral("SetProgress(%1,%2)").arg(value).arg(total);
    }
    void NbConvertis(qint16 step, qint32 count) override
    {
        calls << QStringLiteral("NbConvertis(%1,%2)").arg(step).arg(count);
        state_.TabEtapes.at(size_t(step)).NbConv = count;
        if (stopAt && count == *stopAt)
            state_.ConversionInterrompue = true;
    }
    qint32 NbTot(qint16 step) override { return state_.TabEtapes.at(size_t(step)).NbTot; }
    qint32 NbConv(qint16 step) override { return state_.TabEtapes.at(size_t(step)).NbConv; }

    QStringList calls;
    std::optional<qint32> stopAt;

private:
    framework::RunState &state_;
};

class CopieTableTest : public TwoBases
{
protected:
    framework::RunState state;
    RecordingProgress menu{state};
    testing_support::FakeMessageBox box;

    void SetUp() override
    {
        state.FrmMenu = &menu;
        for (dao::Database *db : {src.get(), dst.get()})
            createTable(*db, "Civilite", {{"Code", dbText, 5, true}, {"Libelle", dbText, 30}},
                        {{"Code", "Code", true, true}});
    }
    framework::InfoEtape &step() { return state.TabEtapes[Step]; }
    bool copy(const QString &table = QStringLiteral("Civilite"))
    {
        return CopieTable(table, Step, *src, *dst, state);
    }
};

TEST_F(CopieTableTest, ReportsEveryRecordThroughTheProgressMembers)
{
    addCodes(*src, "Civilite", {"M", "MME", "MLLE"});
    step().NbTot = 3;
    EXPECT_TRUE(copy());
    EXPECT_EQ(menu.calls, QStringList({"SetProgress(0,3)", "NbConvertis(12,1)", "SetProgress(1,3)",
                                       "NbConvertis(12,2)", "SetProgress(2,3)", "NbConvertis(12,3)",
                                       "SetProgress(3,3)"}));
    EXPECT_EQ(codes(*dst, "Civilite"), QStringList({"M", "MLLE", "MME"}));
    auto rs = dst->OpenRecordset("Civilite");
    EXPECT_EQ(rs->Fields("Libelle").Value(), Variant(QStringLiteral("Libellé M")));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(CopieTableTest, CountsFromTheStepSkipsDuplicatesAndObeysTheStopFlag)
{
    const QStringList ten = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    const struct {
        const char *what;
        QStringList source;
        QStringList already; // in the destination before the copy
        qint32 startCount;
        std::optional<qint32> stopAt;
        QStringList expectedCodes;
        qint32 expectedCount;
        QString lastProgress;
    } cases[] = {
        {"all copied",
         {"A", "B", "C", "D", "E"},
         {},
         0,
         {},
         {"A", "B", "C", "D", "E"},
         5,
         "SetProgress(5,10)"},
        {"adds to the step's count",
         {"A", "B", "C"},
         {},
         5,
         {},
         {"A", "B", "C"},
         8,
         "SetProgress(3,10)"},
        {"duplicates skipped", ten, {"C", "H"}, 0, {}, ten, 8, "SetProgress(10,10)"},
        {"stopped during the third count", ten, {}, 0, 3, {"A", "B", "C"}, 3, "SetProgress(3,10)"},
        {"stopped after a skipped duplicate",
         ten,
         {"B"},
         0,
         2,
         {"A", "B", "C"},
         2,
         "SetProgress(3,10)"},
    };
    for (const auto &c : cases) {
        src->Execute("DELETE * FROM Civilite");
        dst->Execute("DELETE * FROM Civilite");
        addCodes(*src, "Civilite", c.source);
        addCodes(*dst, "Civilite", c.already);
        step().NbTot = 10;
        step().NbConv = c.startCount;
        state.ConversionInterrompue = false;
        menu.calls.clear();
        menu.stopAt = c.stopAt;

        EXPECT_TRUE(copy()) << c.what;
        EXPECT_EQ(codes(*dst, "Civilite"), c.expectedCodes) << c.what;
        EXPECT_EQ(step().NbConv, c.expectedCount) << c.what;
        EXPECT_EQ(menu.calls.value(menu.calls.size() - 1), c.lastProgress) << c.what;
        EXPECT_TRUE(box.shown.empty()) << c.what;
    }
}

TEST_F(CopieTableTest, EmptySourceFillsTheBarAndSetsTheCountToZero)
{
    step().NbTot = 4;
    step().NbConv = 7;
    EXPECT_TRUE(copy());
    EXPECT_EQ(menu.calls,
              QStringList({"SetProgress(0,4)", "SetProgress(1,1)", "NbConvertis(12,0)"}));
    EXPECT_EQ(step().NbConv, 0);
}

TEST_F(CopieTableTest, CopiesIntoATableOfAnotherName)
{
    createTable(*dst, "Titre", {{"Code", dbText, 5}, {"Libelle", dbText, 30}});
    addCodes(*src, "Civilite", {"M", "MME"});
    EXPECT_TRUE(
        CopieTable(QStringLiteral("Civilite"), Step, *src, *dst, QStringLiteral("Titre"), state));
    EXPECT_EQ(codes(*dst, "Titre"), QStringList({"M", "MME"}));
    EXPECT_TRUE(codes(*dst, "Civilite").isEmpty());
}

TEST_F(CopieTableTest, EmptyNameOrMissingTableTouchesNothing)
{
    addCodes(*src, "Civilite", {"M"});
    const struct {
        const char *table;
        std::optional<QString> dest;
        bool result;
    } cases[] = {
        {"", std::nullopt, true},
        {"Absente", std::nullopt, false},
        {"Civilite", "Absente", false},
    };
    for (const auto &c : cases) {
        step().NbTot = 3;
        step().NbConv = 2;
        EXPECT_EQ(CopieTable(QString::fromLatin1(c.table), Step, *src, *dst, c.dest, state),
                  c.result)
            << c.table;
        EXPECT_TRUE(menu.calls.isEmpty()) << c.table;
        EXPECT_EQ(step().NbConv, 2) << c.table;
        EXPECT_TRUE(box.shown.empty()) << c.table;
        EXPECT_EQ(runtime::Err().Number, 0) << c.table;
    }
}

TEST_F(CopieTableTest, ARefusedSaveEndsTheCopyWithoutAMessage)
{
    // The destination requires a value the source does not have.
    createTable(*dst, "Exige",
                {{"Code", dbText, 5, true}, {"Libelle", dbText, 30}, {"Ville", dbText, 30, true}});
    addCodes(*src, "Civilite", {"M", "MME"});
    step().NbTot = 2;
    EXPECT_FALSE(
        CopieTable(QStringLiteral("Civilite"), Step, *src, *dst, QStringLiteral("Exige"), state));
    EXPECT_EQ(menu.calls, QStringList({"SetProgress(0,2)"}));
    EXPECT_TRUE(codes(*dst, "Exige").isEmpty());
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(CopieTableTest, InfinitiesWrittenByAnotherProgramAreCopiedAsTheyAre)
{
    using dao::dbCurrency;
    using dao::dbDouble;
    using dao::dbSingle;
    createTable(*src, "Tarif",
                {{"Code", dbText, 5, true}, {"Prix", dbDouble}, {"Coef", dbDouble},
                 {"Montant", dbDouble}, {"Le", dao::dbDate}});
    createTable(*dst, "Tarif",
                {{"Code", dbText, 5, true}, {"Prix", dbDouble}, {"Coef", dbSingle},
                 {"Montant", dbCurrency}, {"Le", dao::dbDate}});
    // The sqlite3 shell writes 1e999 as an infinity, in a date column too, and keeps the NaN of
    // inf - inf as NULL.
    const QString path = src->Name();
    src.reset();
    const char *inserts = "INSERT INTO Tarif VALUES ('INF', 1e999, 1e999, 1e999, 1e999);"
                          "INSERT INTO Tarif VALUES ('MINF', -1e999, -1e999, -1e999, 1e300);"
                          "INSERT INTO Tarif VALUES ('NAN', 1e999 - 1e999, 0, NULL, NULL);"
                          "INSERT INTO Tarif VALUES ('UN', 1.5, 0.5, 1.5, 40000.5);";
    ASSERT_EQ(QProcess::execute("sqlite3", {path, inserts}), 0);
    src = dao::DBEngine().Workspaces(0).OpenDatabase(path);
    step().NbTot = 4;
    ASSERT_TRUE(copy(QStringLiteral("Tarif")));
    EXPECT_EQ(codes(*dst, "Tarif"), QStringList({"INF", "MINF", "NAN", "UN"}));
    EXPECT_TRUE(box.shown.empty());

    const double inf = HUGE_VAL;
    const struct {
        const char *code;
        Variant prix, coef, montant, le;
    } rows[] = {
        // An infinity goes into a Double or a Single field unchanged, and a date no date text
        // holds stays the number it was; a Currency cannot hold an infinity.
        {"INF", inf, float(inf), Variant::null(), runtime::Date{inf}},
        {"MINF", -inf, float(-inf), Variant::null(), runtime::Date{1e300}},
        {"NAN", Variant::null(), 0.0f, Variant::null(), Variant::null()},
        {"UN", 1.5, 0.5f, runtime::Currency::fromScaled(15000), runtime::Date{40000.5}},
    };
    for (dao::Database *db : {src.get(), dst.get()}) {
        auto rs = db->OpenRecordset("SELECT * FROM Tarif ORDER BY Code");
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(row.code) + (db == src.get() ? " read" : " copied"));
            ASSERT_FALSE(rs->EOF());
            EXPECT_EQ(rs->Fields("Prix").Value(), row.prix);
            EXPECT_EQ(rs->Fields("Le").Value(), row.le);
            if (db == dst.get()) {
                EXPECT_EQ(rs->Fields("Coef").Value(), row.coef);
                EXPECT_EQ(rs->Fields("Montant").Value(), row.montant);
            }
            rs->MoveNext();
        }
    }
}

TEST_F(CopieTableTest, WithoutProgressMembersTheCopyFails)
{
    addCodes(*src, "Civilite", {"M"});
    state.FrmMenu = nullptr;
    EXPECT_FALSE(copy());
    EXPECT_TRUE(codes(*dst, "Civilite").isEmpty());
}

} // namespace
