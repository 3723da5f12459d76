#include "workbench/source_tables.h"

#include "platform/dao/dao_fixture.h"
#include "platform/runtime/errors.h"
#include "support/fake_services.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <optional>

namespace
{

using dao::Variant;
using dao_test::createTable;
using workbench::CompteTablesFortem;
using workbench::CompteTablesFortemPlenar;
using workbench::CompteTablesQor;

/// The source table of each step as the grid is built before a run.
const char *const DefaultTables[framework::NombreEtapes + 1] = {"",
                                                                "DefSte",
                                                                "Civilite",
                                                                "TVA",
                                                                "",
                                                                "FamilleArticle",
                                                                "FamilleOuvrage",
                                                                "MetreType",
                                                                "LettreType",
                                                                "CorresPaye",
                                                                "",
                                                                "ElementArt",
                                                                "ElementOuv",
                                                                "ElementTxtStd",
                                                                "Client",
                                                                "Fournisseur",
                                                                "ElementPrixAchat",
                                                                "Salarie",
                                                                "Devis",
                                                                "Commande",
                                                                "BLCli",
                                                                "Facture",
                                                                "Acompte",
                                                                "CmdFou",
                                                                "BonReception",
                                                                "FactureFour",
                                                                "ElementMvtStock",
                                                                "",
                                                                "",
                                                                "",
                                                                "SuiviTranche",
                                                                "Suivi",
                                                                "Grossiste",
                                                                "HistoCompte"};

/// Records what the counting shows on the grid.
class RecordingGrid final : public workbench::CountingGrid
{
public:
    explicit RecordingGrid(framework::RunState &state) : state_(state) {}

    void SetVerrouGrille(bool locked) override
    {
        verrou = locked;
        calls << (locked ? QStringLiteral("lock") : QStringLiteral("unlock"));
    }
    void AfficheExistants(qint16 step, qint32 count) override
    {
        calls << QStringLiteral("Existants(%1,%2)").arg(step).arg(count);
    }
    void AfficheConvertis(qint16 step, qint32 count) override
    {
        calls << QStringLiteral("Convertis(%1,%2)").arg(step).arg(count);
        lastRow = step;
    }
    void DoEvents() override
    {
        ++events;
        if (stopAfter && events == *stopAfter)
            state_.ConversionInterrompue = true;
    }
    void ParqueCurseur() override { calls << QStringLiteral("park"); }

    QStringList calls;
    bool verrou = false;
    int events = 0;
    qint16 lastRow = 0;
    std::optional<int> stopAfter;

private:
    framework::RunState &state_;
};

/// A source base whose tables hold a known number of records each, and a destination base.
class Counting : public ::testing::Test
{
protected:
    testing_support::TempFolder folder;
    std::unique_ptr<dao::Database> src =
        dao::DBEngine().Workspaces(0).CreateDatabase(folder.file(QStringLiteral("Fortem.mdb")));
    std::unique_ptr<dao::Database> dst =
        dao::DBEngine().Workspaces(0).CreateDatabase(folder.file(QStringLiteral("Tecmo.mdb")));
    framework::RunState state;
    testing_support::FakeProgress menu{state};
    testing_support::FakeMessageBox box;
    RecordingGrid grid{state};
    std::map<QString, qint32> sizes;

    Counting()
    {
        state.FrmMenu = &menu;
        for (int step = 1; step <= framework::NombreEtapes; ++step)
            state.TabEtapes[size_t(step)].NomTable = QString::fromLatin1(DefaultTables[step]);
    }
    ~Counting() override { runtime::Err().Clear(); }

    /// A table of `records` rows of a text Code (and Type), remembered for the expectations.
    void table(dao::Database &db, const QString &name, qint32 records,
               const QString &type = QString())
    {
        createTable(db, name, {{"Code", dao::dbText, 8}, {"Type", dao::dbText, 1}});
        auto rs = db.OpenRecordset(name);
        for (qint32 k = 0; k < records; ++k) {
            rs->AddNew();
            rs->Fields("Code").SetValue(QString::number(k));
            if (!type.isEmpty())
                rs->Fields("Type").SetValue(type);
            rs->Update();
        }
        if (&db == src.get())
            sizes[name] = records;
    }

    /// Every default table of a contractor file, step k's holding k + 1 records, the job-site
    /// follow-up apart.
    void contractorFile()
    {
        for (int step = 1; step <= framework::NombreEtapes; ++step) {
            const QString name = QString::fromLatin1(DefaultTables[step]);
            if (!name.isEmpty() && name != QLatin1String("Suivi"))
                table(*src, name, step + 1);
        }
        // Jobs A to D: A with consumption twice, B with consumption and labour, C with labour,
        // D with neither.
        createTable(*src, "Suivi", {{"Code", dao::dbText, 8}});
        createTable(*src, "SuiviConso", {{"CodeSuivi", dao::dbText, 8}});
        createTable(*src, "SuiviMo", {{"CodeSuivi", dao::dbText, 8}});
        for (const char *code : {"A", "B", "C", "D"})
            src->Execute(QStringLiteral("INSERT INTO Suivi (Code) VALUES ('%1')").arg(code));
        for (const char *code : {"A", "A", "B"})
            src->Execute(
                QStringLiteral("INSERT INTO SuiviConso (CodeSuivi) VALUES ('%1')").arg(code));
        for (const char *code : {"B", "C"})
            src->Execute(QStringLiteral("INSERT INTO SuiviMo (CodeSuivi) VALUES ('%1')").arg(code));
    }

    QString nom(int step) const { return state.TabEtapes[size_t(step)].NomTable; }
    qint32 tot(int step) const { return state.TabEtapes[size_t(step)].NbTot; }
};

struct FortemCase {
    const char *name;
    qint32 version;
    bool paymentTables; // Journaux, Lien and Reglement in the source
    // The names the counting gives the steps that depend on the version.
    std::map<int, QString> names;
    bool tablesCreated; // BqRemise, Lien and Reglement made in the destination
};

void PrintTo(const FortemCase &c, std::ostream *os)
{
    *os << c.name << " (data version " << c.version << ")";
}

class CompteTablesFortemTest : public Counting, public testing::WithParamInterface<FortemCase>
{
};

TEST_P(CompteTablesFortemTest, NamesAndCountsTheStepsForTheDataVersion)
{
    const FortemCase &c = GetParam();
    contractorFile();
    const bool old = c.version < 13000;
    table(*src, old ? "ModeReglement" : "FinancModeReg", 40);
    table(*src, old ? "Echeance" : "FinancEcheancier", 41);
    if (c.paymentTables) {
        table(*src, "Journaux", 42);
        table(*src, "Lien", 43);
        table(*src, "Reglement", 44);
    }
    state.VersionOrigine = c.version;

    EXPECT_TRUE(CompteTablesFortem(state, *src, *dst, &grid));
    EXPECT_TRUE(box.shown.empty());

    std::map<int, QString> expected;
    for (int step = 1; step <= framework::NombreEtapes; ++step)
        expected[step] = QString::fromLatin1(DefaultTables[step]);
    for (const auto &[step, name] : c.names)
        expected[step] = name;
    for (int step = 1; step <= framework::NombreEtapes; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(nom(step), expected[step]);
        qint32 records = expected[step].isEmpty() ? 0 : sizes[expected[step]];
        if (step == 10 && !expected[step].isEmpty())
            records = sizes["Journaux"];
        if (step == 31)
            records = 2 + 2 + 1; // codes with consumption, codes with labour, jobs with neither
        EXPECT_EQ(tot(step), records);
        EXPECT_EQ(state.TabEtapes[size_t(step)].NbConv, 0);
        EXPECT_TRUE(grid.calls.contains(QStringLiteral("Existants(%1,%2)").arg(step).arg(records)));
    }
    for (const char *created : {"BqRemise", "Lien", "Reglement"})
        EXPECT_EQ(dst->TableDefs().Contains(created), c.tablesCreated) << created;
    EXPECT_EQ(grid.calls.mid(grid.calls.size() - 3), QStringList({"lock", "park", "unlock"}));
    EXPECT_EQ(menu.progress.back(), std::make_pair(33, 33));
}

INSTANTIATE_TEST_SUITE_P(
    Versions, CompteTablesFortemTest,
    testing::Values(FortemCase{"Old",
                               12005,
                               true,
                               {{4, "ModeReglement"},
                                {10, "BqRemise"},
                                {13, ""},
                                {19, ""},
                                {20, ""},
                                {22, ""},
                                {24, ""},
                                {27, "Echeance"},
                                {28, "Lien"},
                                {29, "Reglement"}},
                               true},
                    FortemCase{"V4WithoutPaymentTables",
                               45000,
                               false,
                               {{4, "FinancModeReg"}, {22, ""}, {24, ""}, {27, "FinancEcheancier"}},
                               false},
                    FortemCase{"V7WithPaymentTables",
                               70000,
                               true,
                               {{4, "FinancModeReg"},
                                {10, "BqRemise"},
                                {24, ""},
                                {27, "FinancEcheancier"},
                                {28, "Lien"},
                                {29, "Reglement"}},
                               true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Counting, AMissingTableIsShownUnderEstimationAndTheGridParked)
{
    contractorFile();
    table(*src, "ModeReglement", 1);
    table(*src, "Echeance", 1); // no Journaux: the old file names it all the same
    state.VersionOrigine = 12005;
    EXPECT_FALSE(CompteTablesFortem(state, *src, *dst, &grid));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Estimation"));
    EXPECT_EQ(tot(9), 10);
    EXPECT_EQ(tot(11), 0);
    EXPECT_EQ(grid.calls.mid(grid.calls.size() - 3), QStringList({"lock", "park", "unlock"}));
    EXPECT_EQ(runtime::Err().Number, 0);
}

TEST_F(Counting, AStopLeavesTheLaterRowsAsTheyWere)
{
    contractorFile();
    table(*src, "FinancModeReg", 1);
    table(*src, "FinancEcheancier", 1);
    state.VersionOrigine = 90000;
    grid.stopAfter = 5;
    EXPECT_TRUE(CompteTablesFortem(state, *src, *dst, &grid));
    EXPECT_EQ(tot(5), 6);
    EXPECT_EQ(tot(6), 0);
    EXPECT_FALSE(grid.calls.contains(QStringLiteral("Existants(6,7)")));
}

TEST_F(Counting, SmallBusinessCountsArticlesAndWorksApartAndAddsTheLabourFollowUp)
{
    table(*src, "DefSte", 1);
    table(*src, "ElementDef", 6, "A");
    src->Execute("INSERT INTO ElementDef (Code, Type) VALUES ('W1', 'O')");
    src->Execute("INSERT INTO ElementDef (Code, Type) VALUES ('W2', 'O')");
    src->Execute("INSERT INTO ElementDef (Code, Type) VALUES ('W3', 'O')");
    src->Execute("INSERT INTO ElementDef (Code, Type) VALUES ('W4', 'O')");
    table(*src, "ClientDef", 3);
    table(*src, "SuiviPrev", 2);
    table(*src, "SuiviConso", 5);
    table(*src, "SuiviMO", 4);
    table(*src, "Journaux", 2);
    table(*src, "FinancModeReg", 1);
    table(*src, "FinancEcheancier", 1);
    for (const char *name :
         {"Civilite", "TVA", "FamilleArticle", "FamilleOuvrage", "MetreType", "LettreType",
          "CorresPaye", "Fournisseur", "ElementPrixAchat", "Salarie", "Devis", "Facture", "CmdFou",
          "FactureFour", "ElementMvtStock", "Grossiste", "HistoCompte"})
        table(*src, name, 0);

    const struct {
        int step;
        QString name;
        qint32 count;
    } expected[] = {{10, "Journaux", 2},  {11, "ElementDef", 6}, {12, "ElementDef", 4}, {13, "", 0},
                    {14, "ClientDef", 3}, {19, "", 0},           {24, "", 0},           {28, "", 0},
                    {30, "SuiviPrev", 2}, {31, "SuiviConso", 9}};

    // The source into the Existants column, then the new file's into the Convertis column.
    EXPECT_TRUE(CompteTablesQor(state, *src, true, &grid));
    for (const auto &e : expected) {
        EXPECT_EQ(nom(e.step), e.name) << e.step;
        EXPECT_EQ(tot(e.step), e.count) << e.step;
    }
    EXPECT_TRUE(CompteTablesQor(state, *src, false, &grid));
    for (const auto &e : expected) {
        EXPECT_EQ(state.TabEtapes[size_t(e.step)].NbConv, e.count) << e.step;
        EXPECT_TRUE(
            grid.calls.contains(QStringLiteral("Convertis(%1,%2)").arg(e.step).arg(e.count)));
    }
    EXPECT_TRUE(box.shown.empty());
    EXPECT_FALSE(grid.verrou);
}

TEST_F(Counting, ContractorCopyNamesItsTablesAndLeavesTheGridToItsCaller)
{
    const QStringList tables = {"DefSte",        "Civilite",         "tva",
                                "FinancModeReg", "FamilleArticle",   "FamilleOuvrage",
                                "MetreType",     "LettreType",       "RubriquePaye",
                                "ElementArt",    "ElementOuv",       "Client",
                                "Fournisseur",   "ElementPrixAchat", "Salarie",
                                "Devis",         "Facture",          "CmdFou",
                                "FactureFour",   "ElementMvtStock",  "FinancEcheancier",
                                "Suivi",         "Grossiste",        "HistoCompte",
                                "BLCli"};
    for (const QString &name : tables)
        table(*src, name, 2);
    EXPECT_TRUE(CompteTablesFortemPlenar(state, *src, true, &grid));
    EXPECT_TRUE(box.shown.empty());
    const struct {
        int step;
        QString name;
    } expected[] = {{3, "tva"},   {9, "RubriquePaye"},
                    {10, ""},     {13, ""},
                    {19, ""},     {20, "BLCli"},
                    {24, ""},     {28, ""},
                    {29, ""},     {30, ""},
                    {31, "Suivi"}};
    for (const auto &e : expected)
        EXPECT_EQ(nom(e.step), e.name) << e.step;
    EXPECT_EQ(tot(20), 2);
    EXPECT_EQ(tot(30), 0);
    // Released by the copy driver once it has shown its own counts.
    EXPECT_TRUE(grid.verrou);
    EXPECT_FALSE(grid.calls.contains(QStringLiteral("park")));
}

TEST(TableExiste, AnswersWithoutAWordOrAnError)
{
    testing_support::TempFolder folder;
    testing_support::FakeMessageBox box;
    auto db = dao::DBEngine().Workspaces(0).CreateDatabase(folder.file("Tecmo.mdb"));
    createTable(*db, "Lien", {{"Code", dao::dbText, 8}});
    EXPECT_TRUE(workbench::TableExiste(*db, "LIEN"));
    EXPECT_FALSE(workbench::TableExiste(*db, "Reglement"));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(runtime::Err().Number, 0);
}

} // namespace
