#include "conversions/fortem_qor/contractor_steps.h"

#include "fortem_qor_fixture.h"

namespace
{

using namespace fortem_qor_test;
using fortem_qor::EtapeApplicable;
using fortem_qor::ExecuteEtape;
using fortem_qor::ProceduresEtape;

// The contractor editions on the converter's scale.
constexpr qint16 FortemanV1 = 2, FortemanV2 = 5, FortemanV4 = 8, FortemanV5 = 10, FortemanV6 = 12,
                 FortemanV7 = 14, PlenarV8 = 19, PlenarV9 = 22;

TEST(EtapeApplicable, FollowsTheEditionAndTheCountedTables)
{
    const qint16 editions[] = {FortemanV1, FortemanV2, FortemanV4, FortemanV5,
                               FortemanV6, FortemanV7, PlenarV8,   PlenarV9};
    for (qint16 code : editions) {
        for (bool named : {false, true}) {
            framework::RunState state;
            state.CodeOrigine = code;
            for (int step = 1; step <= framework::NombreEtapes; ++step)
                state.TabEtapes[size_t(step)].NomTable = named ? QStringLiteral("T") : QString();
            for (qint16 step = 1; step <= framework::NombreEtapes; ++step) {
                bool expected = true;
                switch (step) {
                case 13:
                case 19:
                case 20: expected = code >= FortemanV4; break;
                case 22: expected = code >= FortemanV5; break;
                case 10:
                case 28:
                case 29: expected = named; break;
                case 24: expected = false; break;
                }
                EXPECT_EQ(EtapeApplicable(step, state), expected)
                    << "edition " << code << ", step " << step << ", named " << named;
            }
        }
    }
    framework::RunState state;
    EXPECT_FALSE(EtapeApplicable(0, state));
    EXPECT_FALSE(EtapeApplicable(34, state));
}

TEST(ProceduresEtape, RunsTwoProceduresForSteps31And32Only)
{
    for (qint16 step = 1; step <= framework::NombreEtapes; ++step)
        EXPECT_EQ(ProceduresEtape(step).size(), step == 31 || step == 32 ? 2u : 1u) << step;
    EXPECT_EQ(ProceduresEtape(24).front(), &fortem_qor::EtapeVide);
    EXPECT_EQ(ProceduresEtape(32).back(), &fortem_qor::EtapeVide);
    EXPECT_EQ(ProceduresEtape(31).front(), &fortem_qor::EtapeChantiers);
    EXPECT_EQ(ProceduresEtape(31).back(), &fortem_qor::EtapeSuiviMainOeuvre);
    EXPECT_TRUE(ProceduresEtape(0).empty());
    EXPECT_TRUE(ProceduresEtape(34).empty());
}

class ContractorSteps : public ContractorRun
{
protected:
    /// Runs one step as the driver does: the step's converted count starts at 0.
    void runStep(qint16 step, qint32 existing)
    {
        state.TabEtapes[size_t(step)].NbTot = existing;
        state.TabEtapes[size_t(step)].NbConv = 0;
        ExecuteEtape(step, state);
    }
};

TEST_F(ContractorSteps, CopyWholeTablesWhereTheDestinationHasTheSameFields)
{
    const struct {
        qint16 step;
        const char *source;
        const char *destination;
        qint32 version;
        const char *nomTable; // the counting's name for the step, when it reads it
    } cases[] = {
        {2, "Civilite", "Civilite", 20005, nullptr},
        {4, "ModeReglement", "FinancModeReg", 12005, nullptr},
        {7, "MetreType", "MetreType", 20005, nullptr},
        {8, "LettreType", "LettreType", 20005, nullptr},
        {16, "ElementPrixAchat", "ElementPrixAchat", 20005, nullptr},
        {27, "Echeance", "Echeance", 12005, "Echeance"},
        {27, "FinancEcheancier", "FinancEcheancier", 70000, "FinancEcheancier"},
        {32, "Grossiste", "Grossiste", 20005, nullptr},
        {33, "HistoCompte", "HistoCompte", 20005, nullptr},
    };
    for (const auto &c : cases) {
        codeTable(src(), c.source);
        codeTable(dst(), c.destination);
        addCodes(src(), c.source, {"A", "B", "C"});
    }
    openSourceReadOnly();
    for (const auto &c : cases) {
        dst().Execute(QStringLiteral("DELETE * FROM ") + c.destination);
        state.VersionOrigine = c.version;
        if (c.nomTable)
            state.TabEtapes[size_t(c.step)].NomTable = QString::fromLatin1(c.nomTable);
        runStep(c.step, 3);
        EXPECT_EQ(codes(dst(), c.destination), QStringList({"A", "B", "C"})) << c.source;
        EXPECT_EQ(state.TabEtapes[size_t(c.step)].NbConv, 3) << c.source;
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(ContractorSteps, OldPaymentModesKeepTheirCodeAndLabel)
{
    createTable(src(), "ModeReglement",
                {{"Code", dao::dbText, 5, true},
                 {"Libelle", dao::dbText, 30},
                 {"NbJours", dao::dbInteger},
                 {"FinDeMois", dao::dbBoolean}},
                {{"Code", "Code", true}});
    codeTable(dst(), "FinancModeReg");
    src().Execute("INSERT INTO ModeReglement (Code, Libelle, NbJours, FinDeMois) VALUES ('CHQ', "
                  "'Chèque à 30 jours', 30, True)");
    openSourceReadOnly();
    state.VersionOrigine = 12999;
    runStep(4, 1);
    auto rs = dst().OpenRecordset("FinancModeReg");
    ASSERT_FALSE(rs->EOF());
    EXPECT_EQ(rs->Fields("Code").Value(), Variant(QStringLiteral("CHQ")));
    EXPECT_EQ(rs->Fields("Libelle").Value(), Variant(QStringLiteral("Chèque à 30 jours")));
    EXPECT_EQ(state.TabEtapes[4].NbConv, 1);
}

TEST_F(ContractorSteps, StepsWithoutTheirConversionReportNothingConverted)
{
    // Every step but those served by the whole-table copy and the company settings, with a
    // source that has records: the row must keep showing nothing converted.
    const qint16 notBuilt[] = {3,  4,  5,  6,  9,  10, 11, 12, 13, 14, 15, 17, 18,
                               19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30, 31};
    state.CodeOrigine = PlenarV9;
    state.VersionOrigine = 90000; // step 4 then waits for its own conversion
    for (qint16 step : notBuilt) {
        state.TabEtapes[size_t(step)].NomTable = QStringLiteral("T");
        runStep(step, 5);
        EXPECT_EQ(state.TabEtapes[size_t(step)].NbConv, 0) << step;
        EXPECT_EQ(state.TabEtapes[size_t(step)].NbTot, 5) << step;
    }
    EXPECT_EQ(dst().TableDefs().Count(), 0);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(ContractorSteps, MissingDueDateTableCountsNothingSilently)
{
    codeTable(src(), "Echeance");
    addCodes(src(), "Echeance", {"A"});
    openSourceReadOnly();
    state.TabEtapes[27].NomTable = QStringLiteral("Echeance");
    runStep(27, 1);
    EXPECT_EQ(state.TabEtapes[27].NbConv, 0);
    EXPECT_TRUE(box.shown.empty());
}

} // namespace
