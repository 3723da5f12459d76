#include "conversions/fortem_qor/job_tasks.h"

#include "conversions/fortem_qor/contractor_steps.h"
#include "conversions/fortem_qor/job_sites.h"
#include "editions/company_files.h"
#include "fortem_qor_fixture.h"

#include <array>
#include <optional>

namespace
{

using namespace fortem_qor_test;
using dao::dbBoolean;
using dao::dbDouble;
using dao::dbInteger;
using dao::dbLong;
using dao::dbText;
using fortem_qor::CopieOrganisationChantiers;

constexpr qint16 Step = 30;
const Variant Null = Variant::null();

Variant text(const char *s)
{
    return Variant(QString::fromUtf8(s));
}

/// A section's planned times: labour, subcontracted labour, material, subcontracted material.
using Times = std::array<std::optional<double>, 4>;

/// The old jobs and their sections beside the task table of the new edition.
class CopieOrganisationChantiersTest : public ContractorRun
{
protected:
    /// Task durations may have to hold a value.
    bool durationRequired = false;

    void build()
    {
        createTable(src(), "Suivi",
                    {{"Code", dbText, 8, true, nullptr, true},
                     {"TypeSupport", dbText, 1, false, nullptr, true}},
                    {{"Code", "Code", true}});
        createTable(src(), "SuiviTranche",
                    {{"Code", dbText, 10, true, nullptr, true},
                     {"CodeSuivi", dbText, 8, true, nullptr, true},
                     {"Nom", dbText, 40, false, nullptr, true},
                     {"Niveau", dbInteger},
                     {"SsTraitee", dbBoolean},
                     {"TranchePere", dbText, 10, false, nullptr, true},
                     {"Quantite", dbDouble},
                     {"Unite", dbText, 3, false, nullptr, true},
                     {"IDNumBuf", dbLong},
                     {"Ordre", dbInteger},
                     {"CodeSupport", dbText, 8, false, nullptr, true},
                     {"PrevTpsMO", dbDouble},
                     {"PrevTpsMOSsTrait", dbDouble},
                     {"PrevTpsMat", dbDouble},
                     {"PrevTpsMatSsTrait", dbDouble}},
                    {{"SuiviTranche", "CodeSuivi;Code", true}});
        createTable(dst(), "TacheDef",
                    {{"Code", dbText, 10, true, nullptr, true},
                     {"CodeChantier", dbText, 8, true, nullptr, true},
                     {"Nom", dbText, 40, false, "\"\"", true},
                     {"Niveau", dbInteger, 0, false, "0"},
                     {"SsTraitee", dbBoolean, 0, false, "0"},
                     {"TachePere", dbText, 10, false, "\"\"", true},
                     {"Quantite", dbDouble, 0, false, "0"},
                     {"Unite", dbText, 3, false, "\"\"", true},
                     {"IDNumBuf", dbLong, 0, false, "0"},
                     {"Ordre", dbInteger, 0, false, "0"},
                     {"CodeDevis", dbText, 8, false, "\"\"", true},
                     {"Duree", dbDouble, 0, durationRequired},
                     {"Temps", dbDouble},
                     {"Avancement", dbDouble, 0, false, "0"}},
                    {{"Tache", "CodeChantier;Code", true}});
    }
    void job(const char *code, const Variant &kind)
    {
        auto rs = src().OpenRecordset("Suivi");
        rs->AddNew();
        rs->Fields("Code").SetValue(text(code));
        rs->Fields("TypeSupport").SetValue(kind);
        rs->Update();
    }
    void section(const char *job, const char *code, const Times &times = {1, 0, 0, 0})
    {
        auto rs = src().OpenRecordset("SuiviTranche");
        rs->AddNew();
        rs->Fields("Code").SetValue(text(code));
        rs->Fields("CodeSuivi").SetValue(text(job));
        rs->Fields("Nom").SetValue(Variant(QStringLiteral("Tranche ") + code));
        rs->Fields("Niveau").SetValue(Variant(qint16(2)));
        rs->Fields("SsTraitee").SetValue(Variant(true));
        rs->Fields("TranchePere").SetValue(text("T0"));
        rs->Fields("Quantite").SetValue(Variant(3.5));
        rs->Fields("Unite").SetValue(text("m2"));
        rs->Fields("IDNumBuf").SetValue(Variant(qint32(42)));
        rs->Fields("Ordre").SetValue(Variant(qint16(7)));
        rs->Fields("CodeSupport").SetValue(text("D0001"));
        const char *names[] = {"PrevTpsMO", "PrevTpsMOSsTrait", "PrevTpsMat", "PrevTpsMatSsTrait"};
        for (size_t k = 0; k < times.size(); ++k)
            rs->Fields(names[k]).SetValue(times[k] ? Variant(*times[k]) : Null);
        rs->Update();
    }
    bool run() { return CopieOrganisationChantiers(Step, src(), dst(), state); }
    /// The tasks as "job/task", in the key's order.
    QStringList tasks()
    {
        QStringList list;
        auto rs = dst().OpenRecordset(
            "SELECT CodeChantier, Code FROM TacheDef ORDER BY CodeChantier, Code");
        for (; !rs->EOF(); rs->MoveNext())
            list << runtime::CStr(rs->Fields("CodeChantier").Value()) + "/" +
                        runtime::CStr(rs->Fields("Code").Value());
        return list;
    }
    Variant task(const char *job, const char *code, const char *field)
    {
        auto rs = dst().OpenRecordset("TacheDef");
        rs->SetIndex("Tache");
        rs->Seek("=", {text(job), text(code)});
        return rs->NoMatch() ? text("<no task>") : rs->Fields(field).Value();
    }
};

TEST_F(CopieOrganisationChantiersTest, OnlySectionsOfJobsMadeFromAQuoteBecomeTasks)
{
    build();
    job("S1", text("D"));
    job("S2", text("F"));
    job("S3", Null);
    job("S4", text("A"));
    section("S1", "T1");
    section("S2", "T1");
    section("S9", "T1"); // no such job
    section("S3", "T1");
    section("S4", "T1");
    section("S1", "T2");
    openSourceReadOnly();
    state.TabEtapes[Step].NbTot = 6;

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();
    EXPECT_EQ(tasks(), QStringList({"S1/T1", "S1/T2", "S3/T1"}));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 3);
    EXPECT_EQ(menu.bar.front(), std::make_pair(0, 6));
    EXPECT_EQ(menu.bar.back(), std::make_pair(6, 6));
}

TEST_F(CopieOrganisationChantiersTest, TasksTakeTheSectionsFieldsAndPlannedTimes)
{
    build();
    job("S1", text("D"));
    const struct {
        const char *code;
        Times times;
        Variant duration;
    } cases[] = {
        {"T1", {2, 1.5, 3, 0.5}, Variant(7.0)}, {"T2", {0, 0, 0, 0}, Variant(0.0)},
        {"T3", {std::nullopt, 1, 1, 1}, Null},  {"T4", {1, std::nullopt, 1, 1}, Null},
        {"T5", {1, 1, std::nullopt, 1}, Null},  {"T6", {1, 1, 1, std::nullopt}, Null},
    };
    for (const auto &c : cases)
        section("S1", c.code, c.times);
    openSourceReadOnly();

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();
    for (const auto &c : cases) {
        EXPECT_EQ(task("S1", c.code, "Duree"), c.duration) << c.code;
        EXPECT_EQ(task("S1", c.code, "Temps"), c.duration) << c.code;
    }
    const struct {
        const char *field;
        Variant expected;
    } fields[] = {
        {"Nom", text("Tranche T1")},       {"Niveau", Variant(qint16(2))},
        {"SsTraitee", Variant(true)},      {"TachePere", text("T0")},
        {"Quantite", Variant(3.5)},        {"Unite", text("m2")},
        {"IDNumBuf", Variant(qint32(42))}, {"Ordre", Variant(qint16(7))},
        {"CodeDevis", text("D0001")},      {"Avancement", Variant(0.0)}, // as a new task has it
    };
    for (const auto &f : fields)
        EXPECT_EQ(task("S1", "T1", f.field), f.expected) << f.field;
}

TEST_F(CopieOrganisationChantiersTest, WalksWithCountsDuplicatesAndStop)
{
    const struct {
        const char *name;
        QStringList alreadyThere; // "job/task"
        qint32 startCount;
        std::optional<qint32> stopAt;
        QStringList expected;
        qint32 expectedCount;
        std::pair<qint32, qint32> lastBar;
    } cases[] = {
        {"every section", {}, 0, {}, {"S1/T1", "S1/T2", "S1/T3"}, 3, {3, 3}},
        {"duplicate skipped, next converted",
         {"S1/T2"},
         0,
         {},
         {"S1/T1", "S1/T2", "S1/T3"},
         2,
         {3, 3}},
        {"count goes on from the step's", {}, 4, {}, {"S1/T1", "S1/T2", "S1/T3"}, 7, {3, 3}},
        {"stop keeps what was written", {}, 0, 2, {"S1/T1", "S1/T2"}, 2, {2, 3}},
    };
    build();
    job("S1", text("D"));
    for (const char *code : {"T1", "T2", "T3"})
        section("S1", code);
    openSourceReadOnly();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dst().Execute("DELETE * FROM TacheDef");
        for (const QString &key : c.alreadyThere)
            dst().Execute("INSERT INTO TacheDef (CodeChantier, Code) VALUES ('" +
                          key.section('/', 0, 0) + "', '" + key.section('/', 1, 1) + "')");
        state.ConversionInterrompue = false;
        state.TabEtapes[Step].NbTot = 3;
        state.TabEtapes[Step].NbConv = c.startCount;
        menu.stopAt = c.stopAt;
        menu.bar.clear();

        EXPECT_TRUE(run());
        EXPECT_EQ(tasks(), c.expected);
        EXPECT_EQ(state.TabEtapes[Step].NbConv, c.expectedCount);
        EXPECT_EQ(menu.bar.back(), c.lastBar);
    }
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();
}

TEST_F(CopieOrganisationChantiersTest, AnEmptySourceClearsTheCountAndWritesNothing)
{
    build();
    job("S1", text("D"));
    openSourceReadOnly();
    state.TabEtapes[Step].NbTot = 0;
    state.TabEtapes[Step].NbConv = 5;
    EXPECT_TRUE(run());
    EXPECT_EQ(count(dst(), "TacheDef"), 0);
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 0);
    EXPECT_EQ(menu.bar, (std::vector<std::pair<qint32, qint32>>{{0, 0}, {1, 1}}));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(CopieOrganisationChantiersTest, AnErrorIsShownAndKeepsTheTasksSavedBefore)
{
    durationRequired = true; // a section without all its times cannot be stored
    build();
    job("S1", text("D"));
    section("S1", "T1");
    section("S1", "T2", {1, std::nullopt, 1, 1});
    section("S1", "T3");
    openSourceReadOnly();
    EXPECT_FALSE(run());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, fortem_qor::TitreOrganisationChantiers);
    EXPECT_EQ(tasks(), QStringList({"S1/T1"}));
}

TEST_F(CopieOrganisationChantiersTest, AMissingTaskTableIsShownUnderTheTitle)
{
    build();
    dst().TableDefs().Delete("TacheDef");
    job("S1", text("D"));
    section("S1", "T1");
    openSourceReadOnly();
    EXPECT_FALSE(run());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, fortem_qor::TitreOrganisationChantiers);
}

TEST_F(CopieOrganisationChantiersTest, StepThirtyRunsTheConversion)
{
    build();
    job("S1", text("D"));
    section("S1", "T1");
    openSourceReadOnly();
    state.TabEtapes[Step].NbTot = 1;
    fortem_qor::ExecuteEtape(Step, state);
    EXPECT_EQ(tasks(), QStringList({"S1/T1"}));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 1);
}

/// A Forteman V7 company file and the Vantor V9 template, with the sample rows of the contractor
/// family: the jobs and their sections convert on the editions' own tables.
TEST(JobsOnTheEditionSchemas, JobSitesAndTasksConvert)
{
    testing_support::TempFolder folder;
    testing_support::FakeMessageBox box;
    framework::RunState state;
    StepProgress menu(state);
    state.FrmMenu = &menu;
    const auto file =
        editions::BuildCompanyFile(folder.file("Source"), editions::Edition::FortemanV7);
    editions::BuildTemplate(folder.file("BaseQOR"), editions::Edition::VantorV9);
    auto source =
        dao::DBEngine().Workspaces(0).OpenDatabase(file.database, Variant(), Variant(true));
    auto destination = dao::DBEngine().Workspaces(0).OpenDatabase(folder.file("BaseQOR/Tecmo.mdb"));
    state.VersionOrigine = file.version;

    EXPECT_TRUE(CopieOrganisationChantiers(30, *source, *destination, state));
    EXPECT_TRUE(fortem_qor::CopieChantiers(31, *source, *destination, state));
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();
    EXPECT_EQ(dao_test::codes(*destination, "ChantierDef"),
              QStringList({"S0001", "S0002", "S0003"}));
    EXPECT_EQ(state.TabEtapes[30].NbConv, destination->OpenRecordset("TacheDef")->RecordCount());
    EXPECT_GT(state.TabEtapes[30].NbConv, 0);
    source->Close();
    destination->Close();
}

} // namespace
