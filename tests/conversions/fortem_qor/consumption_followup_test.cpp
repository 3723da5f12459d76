#include "conversions/fortem_qor/consumption_followup.h"

#include "editions/company_files.h"
#include "fortem_qor_fixture.h"

namespace
{

using namespace fortem_qor_test;
using fortem_qor::CodeElementSuivi;
using fortem_qor::CopieSuiviConsommations;
using fortem_qor::TitreSuiviConsommations;

constexpr qint16 Step = 31;

TEST(CodeElementSuivi, MarksCodesBetweenParentheses)
{
    const struct {
        const char *code;
        const char *expected;
    } cases[] = {
        {"(DIVERS)", "&DIVERS"}, {"()", "&"},        {"DIVERS", "DIVERS"}, {"(DIVERS", "(DIVERS"},
        {"DIVERS)", "DIVERS)"},  {"(", "("},         {")", ")"},           {"", ""},
        {"(A(B))", "&A(B)"},     {"A (B)", "A (B)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CodeElementSuivi(QString::fromUtf8(c.code)), QString::fromUtf8(c.expected))
            << c.code;
}

/// The old follow-up tables (each with its "Code" index leading with the job code) and the new
/// ones, with the jobs already converted into ChantierDef.
class ConsumptionFollowUp : public ContractorRun
{
protected:
    void SetUp() override
    {
        // CodeElem may be Null here, to see what a broken row does.
        createTable(src(), "SuiviConsoPrev",
                    {{"CodeSuivi", dao::dbText, 8, true},
                     {"CodeElem", dao::dbText, 20},
                     {"Tranche", dao::dbText, 10},
                     {"Quantite", dao::dbDouble},
                     {"Prix", dao::dbDouble}},
                    {{"Code", "CodeSuivi;CodeElem;Tranche"}});
        createTable(src(), "SuiviConso",
                    {{"CodeSuivi", dao::dbText, 8, true},
                     {"CodeElem", dao::dbText, 20},
                     {"Tranche", dao::dbText, 10},
                     {"Quantite", dao::dbDouble},
                     {"Prix", dao::dbDouble}},
                    {{"Code", "CodeSuivi;CodeElem;Tranche"}});
        createTable(src(), "SuiviConsoHisto",
                    {{"CodeSuivi", dao::dbText, 8, true},
                     {"CodeElem", dao::dbText, 20},
                     {"Tranche", dao::dbText, 10},
                     {"Date", dao::dbDate},
                     {"Quantite", dao::dbDouble},
                     {"Prix", dao::dbDouble},
                     {"Fg", dao::dbDouble}},
                    {{"Code", "CodeSuivi;Date"}});
        createTable(src(), "SuiviConsoLib",
                    {{"CodeSuivi", dao::dbText, 8, true},
                     {"CodeElem", dao::dbText, 20},
                     {"Libelle", dao::dbText, 60},
                     {"Prix", dao::dbDouble}},
                    {{"Code", "CodeSuivi;CodeElem"}});

        createTable(dst(), "ChantierDef",
                    {{"Code", dao::dbText, 8, true}, {"Nom", dao::dbText, 40}},
                    {{"Code", "Code", true}});
        createTable(dst(), "SuiviPrev",
                    {{"CodeChantier", dao::dbText, 8, true},
                     {"CodeElem", dao::dbText, 20, true, nullptr, true},
                     {"Tache", dao::dbText, 10},
                     {"Qte", dao::dbDouble},
                     {"Montant", dao::dbDouble}});
        // A unique index, so that a duplicate row can be refused.
        createTable(dst(), "SuiviConso",
                    {{"CodeChantier", dao::dbText, 8, true},
                     {"CodeElem", dao::dbText, 20, true, nullptr, true},
                     {"Tache", dao::dbText, 10},
                     {"Qte", dao::dbDouble}},
                    {{"Unique", "CodeChantier;CodeElem;Tache", false, true}});
        createTable(dst(), "SuiviHisto",
                    {{"CodeChantier", dao::dbText, 8, true},
                     {"CodeElem", dao::dbText, 20, true, nullptr, true},
                     {"Tache", dao::dbText, 10},
                     {"Date", dao::dbDate},
                     {"Qte", dao::dbDouble},
                     {"Prix", dao::dbDouble},
                     {"Fg", dao::dbDouble}});
        createTable(dst(), "SuiviLibelle",
                    {{"CodeChantier", dao::dbText, 8, true},
                     {"CodeElem", dao::dbText, 20, true, nullptr, true},
                     {"Libelle", dao::dbText, 60},
                     {"Prix", dao::dbDouble}});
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
    /// One row of an old table: the job, the element, then the table's own values.
    void row(const QString &table, const char *job, const Variant &element,
             std::vector<std::pair<const char *, Variant>> values = {})
    {
        auto rs = src().OpenRecordset(table);
        rs->AddNew();
        rs->Fields("CodeSuivi").SetValue(QString::fromUtf8(job));
        rs->Fields("CodeElem").SetValue(element);
        for (const auto &[field, value] : values)
            rs->Fields(field).SetValue(value);
        rs->Update();
    }
    /// "job/element" of every row of a new table, in stored order.
    QStringList written(const QString &table)
    {
        QStringList list;
        auto rs = dst().OpenRecordset(table);
        for (; !rs->EOF(); rs->MoveNext())
            list << runtime::CStr(rs->Fields("CodeChantier").Value()) + "/" +
                        runtime::CStr(rs->Fields("CodeElem").Value());
        return list;
    }
    bool run(qint32 nbTot, qint32 startCount = 0)
    {
        state.TabEtapes[Step].NbTot = nbTot;
        state.TabEtapes[Step].NbConv = startCount;
        return CopieSuiviConsommations(Step, src(), dst(), state);
    }
};

TEST_F(ConsumptionFollowUp, EveryFieldGoesUnderItsNewName)
{
    jobs({"J1"});
    row("SuiviConsoPrev", "J1", "(DIVERS)",
        {{"Tranche", "T1"}, {"Quantite", 3.0}, {"Prix", 12.345}});
    row("SuiviConso", "J1", "(DIVERS)", {{"Tranche", "T2"}, {"Quantite", 8.0}, {"Prix", 88.5}});
    row("SuiviConsoHisto", "J1", "(DIVERS)",
        {{"Tranche", "T3"},
         {"Date", runtime::DateSerial(2009, 2, 20)},
         {"Quantite", 2.0},
         {"Prix", 45.0},
         {"Fg", 10.0}});
    row("SuiviConsoLib", "J1", "(DIVERS)", {{"Libelle", "Fournitures diverses"}, {"Prix", 45.0}});
    row("SuiviConsoLib", "J1", "DIVERS", {{"Libelle", "Sans parenthèses"}});
    openSourceReadOnly();

    EXPECT_TRUE(run(1));
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();

    auto prev = dst().OpenRecordset("SuiviPrev");
    ASSERT_EQ(prev->RecordCount(), 1);
    EXPECT_EQ(prev->Fields("CodeChantier").Value(), Variant("J1"));
    EXPECT_EQ(prev->Fields("CodeElem").Value(), Variant("&DIVERS"));
    EXPECT_EQ(prev->Fields("Tache").Value(), Variant("T1"));
    EXPECT_EQ(prev->Fields("Qte").Value(), Variant(3.0));
    EXPECT_EQ(prev->Fields("Montant").Value(), Variant(37.04)); // 37.035 rounded

    auto conso = dst().OpenRecordset("SuiviConso");
    ASSERT_EQ(conso->RecordCount(), 1);
    EXPECT_EQ(conso->Fields("CodeElem").Value(), Variant("&DIVERS"));
    EXPECT_EQ(conso->Fields("Tache").Value(), Variant("T2"));
    EXPECT_EQ(conso->Fields("Qte").Value(), Variant(8.0));

    auto histo = dst().OpenRecordset("SuiviHisto");
    ASSERT_EQ(histo->RecordCount(), 1);
    EXPECT_EQ(histo->Fields("CodeElem").Value(), Variant("&DIVERS"));
    EXPECT_EQ(histo->Fields("Tache").Value(), Variant("T3"));
    EXPECT_EQ(histo->Fields("Date").Value(), Variant(runtime::DateSerial(2009, 2, 20)));
    EXPECT_EQ(histo->Fields("Qte").Value(), Variant(2.0));
    EXPECT_EQ(histo->Fields("Prix").Value(), Variant(45.0));
    EXPECT_EQ(histo->Fields("Fg").Value(), Variant(10.0));

    EXPECT_EQ(written("SuiviLibelle"), QStringList({"J1/&DIVERS", "J1/DIVERS"}));
    auto lib = dst().OpenRecordset("SuiviLibelle");
    EXPECT_EQ(lib->Fields("Libelle").Value(), Variant("Fournitures diverses"));
    EXPECT_EQ(lib->Fields("Prix").Value(), Variant(45.0));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 1);
}

TEST_F(ConsumptionFollowUp, RowsAreGroupedByJobWhateverTheirStoredOrder)
{
    // Stored order mixes the jobs; "J0" seeks onto J1's rows and "Z9" sorts after every row.
    jobs({"J2", "J0", "J1", "Z9"});
    row("SuiviConso", "J2", "A", {{"Quantite", 1.0}});
    row("SuiviConso", "J1", "B", {{"Quantite", 1.0}});
    row("SuiviConso", "J2", "C", {{"Quantite", 1.0}});
    row("SuiviConso", "J1", "D", {{"Quantite", 1.0}});
    row("SuiviConsoLib", "J1", "E");
    row("SuiviConsoLib", "J2", "F");
    openSourceReadOnly();

    EXPECT_TRUE(run(4));
    EXPECT_EQ(written("SuiviConso"), QStringList({"J2/A", "J2/C", "J1/B", "J1/D"}));
    EXPECT_EQ(written("SuiviLibelle"), QStringList({"J2/F", "J1/E"}));
    EXPECT_EQ(written("SuiviPrev"), QStringList());
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 4);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(ConsumptionFollowUp, CountsEveryJobFromTheStepsCountAndObeysTheStop)
{
    const struct {
        const char *name;
        QStringList jobs;
        qint32 startCount;
        std::optional<qint32> stopAt;
        QStringList expectedRows;
        qint32 expectedCount;
        std::pair<qint32, qint32> lastBar;
    } cases[] = {
        {"jobs without rows count too", {"J1", "J2", "J3"}, 0, {}, {"J1/A", "J3/C"}, 3, {3, 5}},
        {"on from the job sites' count", {"J1", "J2", "J3"}, 4, {}, {"J1/A", "J3/C"}, 7, {3, 5}},
        {"stop after the first job", {"J1", "J2", "J3"}, 0, 1, {"J1/A"}, 1, {1, 5}},
        {"no job clears the count", {}, 4, {}, {}, 0, {1, 1}},
    };
    row("SuiviConso", "J1", "A");
    row("SuiviConso", "J3", "C");
    openSourceReadOnly();
    for (const auto &c : cases) {
        dst().Execute("DELETE * FROM ChantierDef");
        dst().Execute("DELETE * FROM SuiviConso");
        jobs(c.jobs);
        state.ConversionInterrompue = false;
        menu.stopAt = c.stopAt;
        menu.bar.clear();

        EXPECT_TRUE(run(5, c.startCount)) << c.name;
        EXPECT_EQ(written("SuiviConso"), c.expectedRows) << c.name;
        EXPECT_EQ(state.TabEtapes[Step].NbConv, c.expectedCount) << c.name;
        ASSERT_FALSE(menu.bar.empty()) << c.name;
        EXPECT_EQ(menu.bar.front(), std::make_pair(0, 5)) << c.name;
        EXPECT_EQ(menu.bar.back(), c.lastBar) << c.name;
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(ConsumptionFollowUp, DuplicateRowAbandonsTheRestOfItsJobOnly)
{
    jobs({"J1", "J2"});
    row("SuiviConsoPrev", "J1", "P", {{"Quantite", 1.0}, {"Prix", 2.0}});
    row("SuiviConso", "J1", "A", {{"Tranche", "T"}});
    row("SuiviConso", "J1", "A", {{"Tranche", "T"}});
    row("SuiviConso", "J1", "B", {{"Tranche", "T"}});
    row("SuiviConsoHisto", "J1", "H");
    row("SuiviConsoLib", "J1", "L");
    row("SuiviConso", "J2", "A", {{"Tranche", "T"}});
    row("SuiviConsoHisto", "J2", "H");
    openSourceReadOnly();

    EXPECT_TRUE(run(2));
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();
    // The forecast comes before the consumption; what follows the refused row is not written.
    EXPECT_EQ(written("SuiviPrev"), QStringList({"J1/P"}));
    EXPECT_EQ(written("SuiviConso"), QStringList({"J1/A", "J2/A"}));
    EXPECT_EQ(written("SuiviHisto"), QStringList({"J2/H"}));
    EXPECT_EQ(written("SuiviLibelle"), QStringList());
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 2);
    EXPECT_EQ(menu.bar.back(), std::make_pair(2, 2));
}

TEST_F(ConsumptionFollowUp, RowsWithoutAFactorOrACodeAreCarried)
{
    // Each forecast lacks one factor, the label row its element code.
    jobs({"J1", "J2"});
    row("SuiviConsoPrev", "J1", "P", {{"Quantite", 2.0}, {"Prix", Variant::null()}});
    row("SuiviConsoPrev", "J1", "Q", {{"Quantite", Variant::null()}, {"Prix", 3.0}});
    row("SuiviConsoPrev", "J1", Variant::null(), {{"Quantite", 2.0}, {"Prix", 3.0}});
    row("SuiviConsoLib", "J1", Variant::null());
    row("SuiviConso", "J2", "A");

    EXPECT_TRUE(run(2));
    EXPECT_EQ(written("SuiviPrev"), (QStringList{"J1/", "J1/P", "J1/Q"}));
    EXPECT_EQ(written("SuiviLibelle"), QStringList{"J1/"});
    EXPECT_EQ(written("SuiviConso"), QStringList{"J2/A"});
    auto rs = dst().OpenRecordset("SELECT CodeElem, Montant FROM SuiviPrev ORDER BY CodeElem");
    for (double montant : {6.0, 0.0, 0.0}) {
        ASSERT_FALSE(rs->EOF());
        EXPECT_EQ(runtime::CDbl(rs->Fields("Montant").Value()), montant);
        rs->MoveNext();
    }
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 2);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(ConsumptionFollowUp, OtherErrorsAreShownAndEndTheConversion)
{
    // The table goes missing last: the other cases need it.
    const struct {
        const char *name;
        std::function<void()> breakIt;
        QStringList expectedRows;
        qint32 expectedCount;
    } cases[] = {
        {"old table missing", [&] { src().TableDefs().Delete("SuiviConsoHisto"); }, {}, 0},
    };
    jobs({"J1", "J2", "J3"});
    for (const auto &c : cases) {
        for (const char *table : {"SuiviConsoPrev", "SuiviConso", "SuiviConsoLib"})
            src().Execute(QStringLiteral("DELETE * FROM ") + table);
        for (const char *table : {"SuiviPrev", "SuiviConso", "SuiviHisto", "SuiviLibelle"})
            dst().Execute(QStringLiteral("DELETE * FROM ") + table);
        row("SuiviConso", "J1", "A");
        row("SuiviConso", "J3", "C");
        c.breakIt();
        box.shown.clear();

        EXPECT_FALSE(run(3)) << c.name;
        ASSERT_EQ(box.shown.size(), 1u) << c.name;
        EXPECT_EQ(box.shown[0].title, TitreSuiviConsommations) << c.name;
        EXPECT_TRUE(box.shown[0].text.startsWith("!#Erreur ")) << c.name;
        EXPECT_EQ(runtime::Err().Number, 0) << c.name;
        // What was written before the error stays; nothing after it is.
        EXPECT_EQ(written("SuiviConso"), c.expectedRows) << c.name;
        EXPECT_EQ(state.TabEtapes[Step].NbConv, c.expectedCount) << c.name;
    }
}

TEST_F(ConsumptionFollowUp, ConvertsTheSampleContractorFileIntoVantor)
{
    const auto file =
        editions::BuildCompanyFile(folder.file("Fort7"), editions::Edition::FortemanV7);
    const QString templates = folder.file("BaseQOR9");
    editions::BuildTemplate(templates, editions::Edition::VantorV9);
    auto source =
        dao::DBEngine().Workspaces(0).OpenDatabase(file.database, Variant(), Variant(true));
    auto destination = dao::DBEngine().Workspaces(0).OpenDatabase(
        QDir(templates).filePath(editions::DatabaseFileName(editions::Edition::VantorV9)));
    {
        auto suivi = source->OpenRecordset("SELECT Code FROM Suivi ORDER BY Code");
        auto chantiers = destination->OpenRecordset("ChantierDef");
        for (; !suivi->EOF(); suivi->MoveNext()) {
            chantiers->AddNew();
            chantiers->Fields("Code").SetValue(suivi->Fields("Code").Value());
            chantiers->Update();
        }
    }
    const qint32 nbJobs = count(*destination, "ChantierDef");
    ASSERT_GT(nbJobs, 0);
    state.TabEtapes[Step].NbTot = nbJobs;

    EXPECT_TRUE(CopieSuiviConsommations(Step, *source, *destination, state));
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();
    EXPECT_EQ(state.TabEtapes[Step].NbConv, nbJobs);
    const std::pair<const char *, const char *> pairs[] = {{"SuiviConsoPrev", "SuiviPrev"},
                                                           {"SuiviConso", "SuiviConso"},
                                                           {"SuiviConsoHisto", "SuiviHisto"},
                                                           {"SuiviConsoLib", "SuiviLibelle"}};
    for (const auto &[old, now] : pairs) {
        EXPECT_GT(count(*source, old), 0) << old;
        EXPECT_EQ(count(*destination, now), count(*source, old)) << now;
    }
    EXPECT_EQ(count(*destination, "SELECT * FROM SuiviLibelle WHERE CodeElem = '&DIVERS'"), 1);
    source->Close();
    destination->Close();
}

} // namespace
