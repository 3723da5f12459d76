#include "conversions/fortem_qor/labour_followup.h"

#include "conversions/fortem_qor/contractor_steps.h"
#include "editions/company_files.h"
#include "fortem_qor_fixture.h"

#include <QProcess>

#include <deque>
#include <map>
#include <string>

namespace
{

using namespace fortem_qor_test;
using fortem_qor::CopieSuiviMainOeuvre;
using fortem_qor::DebutSemaine;
using fortem_qor::TitreSuiviMainOeuvre;

constexpr qint16 Step = 31;

runtime::Date day(int y, int m, int d, int h = 0, int n = 0)
{
    return runtime::Date{runtime::DateSerial(y, m, d).serial + runtime::TimeSerial(h, n, 0).serial};
}

TEST(DebutSemaine, GivesTheMondayOrTheSundayOfTheWeek)
{
    const struct {
        runtime::Date d;
        bool endOfWeek;
        runtime::Date expected;
    } cases[] = {
        {day(2008, 3, 10), false, day(2008, 3, 10)},                 // a Monday is its own start
        {day(2008, 3, 16), false, day(2008, 3, 10)},                 // a Sunday ends the week
        {day(2008, 3, 15), false, day(2008, 3, 10)},                 // Saturday
        {day(2008, 3, 12, 14, 30), false, day(2008, 3, 10, 14, 30)}, // the time is kept
        {day(2009, 1, 1), false, day(2008, 12, 29)},                 // across the year
        {day(2008, 3, 12), true, day(2008, 3, 16)},
        {day(2008, 3, 16), true, day(2008, 3, 16)},
        {day(2008, 3, 17), true, day(2008, 3, 23)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DebutSemaine(c.d, c.endOfWeek), c.expected)
            << runtime::CStr(Variant(c.d)).toStdString() << " " << c.endOfWeek;
}

/// The old labour entries and their payroll history, the new labour rows and weekly hours, the
/// jobs already converted and the payroll correspondence that step 9 leaves.
class LabourFollowUp : public ContractorRun
{
protected:
    std::deque<std::string> names; // keeps the generated field names alive

    const char *name(const QString &n)
    {
        names.push_back(n.toStdString());
        return names.back().c_str();
    }

    void SetUp() override
    {
        createTable(src(), "SuiviMO",
                    {{"CodeSuivi", dao::dbText, 8, true},
                     {"CodeSalarie", dao::dbText, 8},
                     {"Date", dao::dbDate},
                     {"Tranche", dao::dbText, 10},
                     {"TransPaye", dao::dbBoolean},
                     {"CodeHisto", dao::dbLong}},
                    {{"SuiviDate", "CodeSuivi;Date;CodeSalarie"}});
        createTable(src(), "SuiviMOHisto",
                    {{"CodeHisto", dao::dbLong, 0, true},
                     {"CodeRub", dao::dbText, 10, false, nullptr, true},
                     {"Quantite", dao::dbDouble},
                     {"Valeur", dao::dbDouble}},
                    {{"HistoRub", "CodeHisto;CodeRub"}});
        createTable(src(), "SuiviConso",
                    {{"CodeSuivi", dao::dbText, 8, true}, {"CodeElem", dao::dbText, 20}},
                    {{"Code", "CodeSuivi;CodeElem"}});

        createTable(dst(), "ChantierDef", {{"Code", dao::dbText, 8, true}},
                    {{"Code", "Code", true}});
        std::vector<dao_test::FieldSpec> mo = {{"CodeChantier", dao::dbText, 8, true},
                                               {"CodeSalarie", dao::dbText, 8},
                                               {"Date", dao::dbDate},
                                               {"Tache", dao::dbText, 10},
                                               {"TransPaye", dao::dbBoolean}};
        for (int k = 0; k <= 22; ++k) {
            mo.push_back({name(QStringLiteral("NbH%1").arg(k)), dao::dbDouble, 0, false, "0"});
            mo.push_back({name(QStringLiteral("Val%1").arg(k)), dao::dbDouble, 0, false, "0"});
        }
        // Unique here, so that a duplicate entry can be refused.
        createTable(dst(), "SuiviMO", mo,
                    {{"Unique", "CodeChantier;Date;CodeSalarie", false, true}});
        std::vector<dao_test::FieldSpec> semaine = {
            {"CodeChantier", dao::dbText, 8, true, nullptr, true},
            {"CodeSalarie", dao::dbText, 8, true},
            {"DateFinSem", dao::dbDate, 0, true},
            {"TransPaye", dao::dbBoolean}};
        for (const char *f :
             {"CoutHeureNorm", "CoutHeureAbs", "CoutHeureIntemp", "HeureSup0", "HeureSup1",
              "HeureSup2", "HeureSup3", "HeureSup4", "HeureAbs", "HeureIntemp", "HeureTrav"})
            semaine.push_back({f, dao::dbDouble, 0, false, "0"});
        createTable(dst(), "SuiviHeureSup", semaine,
                    {{"ChSalDate", "CodeChantier;CodeSalarie;DateFinSem", false, true}});

        qint16 ordinal = 0;
        for (const char *codes : {"[HN]", "[HA]", "[HI]", "[HS1] [H25]", "[HS2] [H50]",
                                  "[HS3] [H75]", "[HS4] [H100]"}) {
            for (const QString &code : QString::fromLatin1(codes).split(' '))
                state.TabCorresPaye.Add(ordinal, code);
            ++ordinal;
        }
        state.TabCorresPaye.Add(7, "PRIME");
        state.TabCorresPaye.Add(26, "R20");
    }

    void jobs(const QStringList &codes)
    {
        auto rs = dst().OpenRecordset("ChantierDef");
        for (const QString &code : codes) {
            rs->AddNew();
            rs->Fields("Code").SetValue(code);
            rs->Update();
        }
    }
    void entry(const char *job, const char *employee, const Variant &date, qint32 histo,
               bool transPaye = false, const char *section = "T1")
    {
        auto rs = src().OpenRecordset("SuiviMO");
        rs->AddNew();
        rs->Fields("CodeSuivi").SetValue(job);
        rs->Fields("CodeSalarie").SetValue(employee);
        rs->Fields("Date").SetValue(date);
        rs->Fields("Tranche").SetValue(section);
        rs->Fields("TransPaye").SetValue(transPaye);
        rs->Fields("CodeHisto").SetValue(histo);
        rs->Update();
    }
    void history(qint32 histo, const char *item, const Variant &quantity, const Variant &value)
    {
        auto rs = src().OpenRecordset("SuiviMOHisto");
        rs->AddNew();
        rs->Fields("CodeHisto").SetValue(histo);
        rs->Fields("CodeRub").SetValue(item);
        rs->Fields("Quantite").SetValue(quantity);
        rs->Fields("Valeur").SetValue(value);
        rs->Update();
    }
    /// A consumption row of the job in the old base.
    void consumption(const char *job)
    {
        auto rs = src().OpenRecordset("SuiviConso");
        rs->AddNew();
        rs->Fields("CodeSuivi").SetValue(job);
        rs->Fields("CodeElem").SetValue("A001");
        rs->Update();
    }
    bool run(qint32 nbTot, qint32 startCount = 0)
    {
        state.TabEtapes[Step].NbTot = nbTot;
        state.TabEtapes[Step].NbConv = startCount;
        return CopieSuiviMainOeuvre(Step, src(), dst(), state);
    }
    /// The numeric fields of the first row of `sql` that are not 0.
    std::map<std::string, double> nonZero(const QString &sql)
    {
        std::map<std::string, double> values;
        auto rs = dst().OpenRecordset(sql);
        if (rs->EOF())
            return values;
        for (int k = 0; k < rs->Fields().Count(); ++k) {
            dao::Field &f = rs->Fields(k);
            if (f.Type() == dao::dbDouble && runtime::CDbl(f.Value()) != 0)
                values[f.Name().toStdString()] = runtime::CDbl(f.Value());
        }
        return values;
    }
    /// "job/employee/dd/mm/yyyy" of every labour row, or "employee/friday/TransPaye" of every
    /// weekly row, in stored order.
    QStringList entries()
    {
        QStringList list;
        auto rs = dst().OpenRecordset("SuiviMO");
        for (; !rs->EOF(); rs->MoveNext())
            list << runtime::CStr(rs->Fields("CodeChantier").Value()) + "/" +
                        runtime::CStr(rs->Fields("CodeSalarie").Value()) + "/" +
                        runtime::Format(rs->Fields("Date").Value(), "dd/mm/yyyy");
        return list;
    }
    QStringList weeks()
    {
        QStringList list;
        auto rs = dst().OpenRecordset("SuiviHeureSup");
        for (; !rs->EOF(); rs->MoveNext())
            list << runtime::CStr(rs->Fields("CodeChantier").Value()) + "/" +
                        runtime::CStr(rs->Fields("CodeSalarie").Value()) + "/" +
                        runtime::CStr(rs->Fields("DateFinSem").Value()) + "/" +
                        runtime::CStr(rs->Fields("TransPaye").Value());
        return list;
    }
};

TEST_F(LabourFollowUp, HistoryRowsFillTheirPayrollCategory)
{
    struct History {
        const char *item;
        Variant quantity;
        Variant value;
    };
    const struct {
        const char *name;
        std::vector<History> rows;
        std::map<std::string, double> entry;
        std::map<std::string, double> week;
    } cases[] = {
        {"normal hours",
         {{"[HN]", 7.0, 15.0}},
         {{"NbH0", 7}, {"Val0", 15}},
         {{"CoutHeureNorm", 15}, {"HeureSup0", 7}, {"HeureTrav", 7}}},
        {"absence hours",
         {{"[HA]", 4.0, 12.0}},
         {{"NbH1", 4}, {"Val1", 12}},
         {{"CoutHeureAbs", 12}, {"HeureAbs", 4}}},
        {"bad-weather hours",
         {{"[HI]", 2.0, 11.0}},
         {{"NbH2", 2}, {"Val2", 11}},
         {{"CoutHeureIntemp", 11}, {"HeureIntemp", 2}}},
        {"overtime band 2 by its rate",
         {{"[H50]", 3.0, 20.0}},
         {{"NbH0", 3}},
         {{"HeureSup2", 3}, {"HeureTrav", 3}}},
        {"overtime band 2 by its name",
         {{"[HS2]", 3.0, 20.0}},
         {{"NbH0", 3}},
         {{"HeureSup2", 3}, {"HeureTrav", 3}}},
        {"overtime bands 1 and 4",
         {{"[H25]", 2.0, 1.0}, {"[HS4]", 1.0, 1.0}},
         {{"NbH0", 3}},
         {{"HeureSup1", 2}, {"HeureSup4", 1}, {"HeureTrav", 3}}},
        {"payroll item 1", {{"PRIME", 2.0, 15.0}}, {{"NbH3", 2}, {"Val3", 15}}, {}},
        {"payroll item 20", {{"R20", 1.0, 5.0}}, {{"NbH22", 1}, {"Val22", 5}}, {}},
        {"normal and overtime hours",
         {{"[HN]", 7.0, 15.0}, {"[H50]", 3.0, 20.0}},
         {{"NbH0", 10}, {"Val0", 15}},
         {{"CoutHeureNorm", 15}, {"HeureSup0", 7}, {"HeureSup2", 3}, {"HeureTrav", 10}}},
        {"two rows of normal hours: sums and the last value",
         {{"[HN]", 7.0, 15.0}, {"[hn]", 1.0, 16.0}},
         {{"NbH0", 8}, {"Val0", 16}},
         {{"CoutHeureNorm", 16}, {"HeureSup0", 8}, {"HeureTrav", 8}}},
        {"a missing quantity adds nothing",
         {{"[HN]", 7.0, 15.0}, {"[HN]", Variant::null(), 15.0}},
         {{"NbH0", 7}, {"Val0", 15}},
         {{"CoutHeureNorm", 15}, {"HeureSup0", 7}, {"HeureTrav", 7}}},
        {"an item step 9 did not classify",
         {{"XX", 5.0, 5.0}, {"", 1.0, 1.0}, {nullptr, 1.0, 1.0}},
         {},
         {}},
    };
    jobs({"J1"});
    for (const auto &c : cases) {
        src().Execute("DELETE * FROM SuiviMO");
        src().Execute("DELETE * FROM SuiviMOHisto");
        dst().Execute("DELETE * FROM SuiviMO");
        dst().Execute("DELETE * FROM SuiviHeureSup");
        entry("J1", "S001", runtime::DateSerial(2008, 3, 12), 1);
        for (const History &h : c.rows) {
            auto rs = src().OpenRecordset("SuiviMOHisto");
            rs->AddNew();
            rs->Fields("CodeHisto").SetValue(qint32(1));
            rs->Fields("CodeRub").SetValue(h.item ? Variant(h.item) : Variant::null());
            rs->Fields("Quantite").SetValue(h.quantity);
            rs->Fields("Valeur").SetValue(h.value);
            rs->Update();
        }

        EXPECT_TRUE(run(1)) << c.name;
        EXPECT_EQ(nonZero("SuiviMO"), c.entry) << c.name;
        // The weekly row exists even when no history row reaches it.
        EXPECT_EQ(weeks(), QStringList({"/S001/14/03/2008/Faux"})) << c.name;
        EXPECT_EQ(nonZero("SuiviHeureSup"), c.week) << c.name;
    }
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();
}

TEST_F(LabourFollowUp, OneWeeklyRowPerEmployeeAndWeekOverAllJobs)
{
    jobs({"J1", "J2"});
    entry("J1", "S001", runtime::DateSerial(2008, 3, 10), 1, true);
    entry("J2", "S001", runtime::DateSerial(2008, 3, 15), 2, false); // Saturday
    entry("J2", "S001", Variant(day(2008, 3, 16, 10, 30)), 3);       // Sunday, with a time
    entry("J1", "S001", runtime::DateSerial(2008, 3, 17), 4);        // the next Monday
    entry("J1", "S002", runtime::DateSerial(2008, 3, 11), 5);
    history(1, "[HN]", 7.0, 15.0);
    history(2, "[HN]", 4.0, 15.0);
    history(3, "[H25]", 2.0, 18.0);
    history(4, "[HN]", 8.0, 15.0);
    history(5, "[HA]", 1.0, 10.0);
    openSourceReadOnly();

    EXPECT_TRUE(run(2));
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();
    // The first entry converted gives the week its TransPaye.
    EXPECT_EQ(weeks(), QStringList({"/S001/14/03/2008/Vrai", "/S002/14/03/2008/Faux",
                                    "/S001/21/03/2008/Faux"}));
    EXPECT_EQ(nonZero("SELECT * FROM SuiviHeureSup WHERE DateFinSem = #2008-03-14# AND "
                      "CodeSalarie = 'S001'"),
              (std::map<std::string, double>{
                  {"CoutHeureNorm", 15}, {"HeureSup0", 11}, {"HeureSup1", 2}, {"HeureTrav", 13}}));
    EXPECT_EQ(entries(),
              QStringList({"J1/S001/10/03/2008", "J1/S002/11/03/2008", "J1/S001/17/03/2008",
                           "J2/S001/15/03/2008", "J2/S001/16/03/2008"}));
    auto rs = dst().OpenRecordset("SuiviMO");
    EXPECT_EQ(rs->Fields("Tache").Value(), Variant("T1"));
    EXPECT_EQ(rs->Fields("TransPaye").Value(), Variant(true));
    EXPECT_FALSE(rs->Fields().Contains("CodeHisto"));
}

TEST_F(LabourFollowUp, EntryWithoutHistoryTouchesAWeekOnlyWhenTheSeekLandsOnAnother)
{
    jobs({"J1"});
    entry("J1", "S001", runtime::DateSerial(2008, 3, 10), 2); // lands on history 3
    entry("J1", "S002", runtime::DateSerial(2008, 3, 11), 9); // beyond every history row
    history(3, "[HN]", 7.0, 15.0);
    openSourceReadOnly();

    EXPECT_TRUE(run(1));
    EXPECT_EQ(entries(), QStringList({"J1/S001/10/03/2008", "J1/S002/11/03/2008"}));
    EXPECT_EQ(nonZero("SuiviMO"), (std::map<std::string, double>{}));
    EXPECT_EQ(weeks(), QStringList({"/S001/14/03/2008/Faux"}));
    EXPECT_EQ(nonZero("SuiviHeureSup"), (std::map<std::string, double>{}));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(LabourFollowUp, CountsTheJobsWithBothKindsOfFollowUpAndObeysTheStop)
{
    // J1 and J4 have entries and consumption rows, J2 consumption rows only, J3 entries only.
    const QStringList all = {"J1/S001/10/03/2008", "J1/S001/11/03/2008", "J3/S001/12/03/2008",
                             "J4/S001/13/03/2008"};
    const struct {
        const char *name;
        QStringList jobs;
        std::optional<qint32> stopAt;
        QStringList expectedEntries;
        qint32 expectedCount;
        std::pair<qint32, qint32> lastBar;
    } cases[] = {
        {"stop after the first job: the others are walked without writing",
         {"J1", "J2", "J3", "J4"},
         4,
         {"J1/S001/10/03/2008", "J1/S001/11/03/2008"},
         4,
         {4, 6}},
        {"every job converted", {"J1", "J2", "J3", "J4"}, {}, all, 5, {4, 6}},
        {"no job clears the count", {}, {}, {}, 0, {1, 1}},
    };
    entry("J1", "S001", runtime::DateSerial(2008, 3, 10), 1);
    entry("J1", "S001", runtime::DateSerial(2008, 3, 11), 2);
    entry("J3", "S001", runtime::DateSerial(2008, 3, 12), 3);
    entry("J4", "S001", runtime::DateSerial(2008, 3, 13), 3);
    history(1, "[HN]", 7.0, 15.0);
    history(2, "[HN]", 7.0, 15.0);
    history(3, "[HN]", 7.0, 15.0);
    for (const char *job : {"J1", "J2", "J4"})
        consumption(job);
    const auto reset = [&](const QStringList &codes) {
        dst().Execute("DELETE * FROM ChantierDef");
        dst().Execute("DELETE * FROM SuiviMO");
        dst().Execute("DELETE * FROM SuiviHeureSup");
        jobs(codes);
        state.ConversionInterrompue = false;
        menu.bar.clear();
    };
    for (const auto &c : cases) {
        reset(c.jobs);
        menu.stopAt = c.stopAt;

        EXPECT_TRUE(run(6, 3)) << c.name;
        EXPECT_EQ(entries(), c.expectedEntries) << c.name;
        EXPECT_EQ(state.TabEtapes[Step].NbConv, c.expectedCount) << c.name;
        ASSERT_FALSE(menu.bar.empty()) << c.name;
        EXPECT_EQ(menu.bar.front(), std::make_pair(0, 6)) << c.name;
        EXPECT_EQ(menu.bar.back(), c.lastBar) << c.name;
    }

    // Without the old consumption table the entries are still converted; no job adds.
    src().TableDefs().Delete("SuiviConso");
    reset({"J1", "J2", "J3", "J4"});
    menu.stopAt.reset();
    EXPECT_TRUE(run(6, 3));
    EXPECT_EQ(entries(), all);
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 3);
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();
}

TEST_F(LabourFollowUp, AnEntryWithoutADateKeepsItsHoursWithoutAWeeklyRow)
{
    jobs({"J1", "J2"});
    history(1, "[HN]", 7.0, 15.0);
    history(2, "[HN]", 3.0, 15.0);
    entry("J1", "S001", Variant::null(), 1);
    entry("J2", "S001", runtime::DateSerial(2008, 3, 12), 2);

    EXPECT_TRUE(run(2));
    EXPECT_EQ(entries(), (QStringList{"J1/S001/", "J2/S001/12/03/2008"}));
    EXPECT_EQ(nonZero("SELECT * FROM SuiviMO WHERE CodeChantier = 'J1'"),
              (std::map<std::string, double>{{"NbH0", 7.0}, {"Val0", 15.0}}));
    // The dated entry's week holds its own hours only.
    EXPECT_EQ(weeks(), QStringList{"/S001/14/03/2008/Faux"});
    EXPECT_EQ(nonZero("SELECT * FROM SuiviHeureSup")["HeureTrav"], 3.0);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(LabourFollowUp, ErrorsAreShownAndEndTheConversion)
{
    // The table goes missing last: the other cases need it.
    const struct {
        const char *name;
        std::function<void()> breakIt;
        QStringList expectedEntries;
        qint32 expectedCount;
    } cases[] = {
        {"a duplicate entry is an error here",
         [&] {
             entry("J2", "S001", runtime::DateSerial(2008, 3, 12), 1);
             entry("J2", "S001", runtime::DateSerial(2008, 3, 12), 1);
         },
         {"J1/S001/10/03/2008", "J2/S001/12/03/2008"},
         1},
        {"history table missing", [&] { src().TableDefs().Delete("SuiviMOHisto"); }, {}, 0},
    };
    jobs({"J1", "J2", "J3"});
    consumption("J1");
    for (const auto &c : cases) {
        src().Execute("DELETE * FROM SuiviMO");
        dst().Execute("DELETE * FROM SuiviMO");
        dst().Execute("DELETE * FROM SuiviHeureSup");
        if (src().TableDefs().Contains("SuiviMOHisto")) {
            src().Execute("DELETE * FROM SuiviMOHisto");
            history(1, "[HN]", 7.0, 15.0);
        }
        entry("J1", "S001", runtime::DateSerial(2008, 3, 10), 1);
        entry("J3", "S001", runtime::DateSerial(2008, 3, 11), 1);
        c.breakIt();
        box.shown.clear();

        EXPECT_FALSE(run(3)) << c.name;
        ASSERT_EQ(box.shown.size(), 1u) << c.name;
        EXPECT_EQ(box.shown[0].title, TitreSuiviMainOeuvre) << c.name;
        EXPECT_TRUE(box.shown[0].text.startsWith("!#Erreur ")) << c.name;
        EXPECT_EQ(runtime::Err().Number, 0) << c.name;
        EXPECT_EQ(entries(), c.expectedEntries) << c.name;
        EXPECT_EQ(state.TabEtapes[Step].NbConv, c.expectedCount) << c.name;
    }
}

TEST_F(LabourFollowUp, AnHourCountThatHoldsNoNumberIsShownNotCountedAsOneHour)
{
    jobs({"J1"});
    entry("J1", "S001", runtime::DateSerial(2008, 3, 10), 1);
    history(1, "[HN]", 7.0, 15.0);
    // Another program wrote an infinity as the hours, which read as text gave "1,#INF".
    state.BaseSource->Close();
    ASSERT_EQ(
        QProcess::execute("sqlite3", {sourcePath, "UPDATE SuiviMOHisto SET Quantite = 1e999"}), 0);
    state.BaseSource =
        dao::DBEngine().Workspaces(0).OpenDatabase(sourcePath, Variant(), Variant(true));

    EXPECT_FALSE(run(1));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, TitreSuiviMainOeuvre);
    EXPECT_TRUE(box.shown[0].text.startsWith("!#Erreur 3349")) << qPrintable(box.shown[0].text);
    EXPECT_EQ(nonZero("SELECT * FROM SuiviMO").count("NbH0"), 0u);
}

TEST_F(LabourFollowUp, Step31ConvertsTheSampleJobsAndTheirFollowUp)
{
    const auto file =
        editions::BuildCompanyFile(folder.file("Fort7"), editions::Edition::FortemanV7);
    const QString templates = folder.file("BaseQOR9");
    editions::BuildTemplate(templates, editions::Edition::VantorV9);
    state.BaseSource->Close();
    state.BaseCible->Close();
    state.BaseSource =
        dao::DBEngine().Workspaces(0).OpenDatabase(file.database, Variant(), Variant(true));
    state.BaseCible = dao::DBEngine().Workspaces(0).OpenDatabase(
        QDir(templates).filePath(editions::DatabaseFileName(editions::Edition::VantorV9)));
    state.CodeOrigine = 14;
    state.VersionOrigine = file.version;
    // As the grid counts it: S0001 with consumption rows, S0001 and S0002 with labour entries,
    // S0003 with neither.
    state.TabEtapes[Step].NbTot = 4;
    state.TabEtapes[Step].NbConv = 0;

    fortem_qor::ExecuteEtape(Step, state);
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();
    // Three jobs for the consumption, one more for the job that has labour entries too: the
    // step's total.
    EXPECT_EQ(count(dst(), "ChantierDef"), 3);
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 4);
    EXPECT_EQ(count(dst(), "SuiviMO"), count(src(), "SuiviMO"));
    EXPECT_EQ(count(dst(), "SuiviConso"), count(src(), "SuiviConso"));
    EXPECT_EQ(weeks(), QStringList({"/S001/14/03/2008/Faux"}));
    EXPECT_EQ(nonZero("SuiviHeureSup"),
              (std::map<std::string, double>{
                  {"CoutHeureNorm", 15}, {"HeureSup0", 15}, {"HeureSup2", 3}, {"HeureTrav", 18}}));
    EXPECT_EQ(nonZero("SELECT * FROM SuiviMO WHERE CodeChantier = 'S0001' AND Date = #2008-03-10#"),
              (std::map<std::string, double>{{"NbH0", 10}, {"Val0", 15}}));
}

} // namespace
