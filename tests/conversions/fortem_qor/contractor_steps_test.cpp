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
        {7, "MetreType", "MetreType", 20005, nullptr},
        {8, "LettreType", "LettreType", 20005, nullptr},
        {16, "ElementPrixAchat", "ElementPrixAchat", 20005, nullptr},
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

TEST_F(ContractorSteps, OldPaymentModesKeepTheirTermsAsOneLine)
{
    createTable(src(), "ModeReglement",
                {{"Code", dao::dbText, 5, true},
                 {"Libelle", dao::dbText, 30},
                 {"NbJours", dao::dbInteger},
                 {"FinDeMois", dao::dbBoolean}},
                {{"Code", "Code", true}});
    codeTable(dst(), "FinancModeReg");
    createTable(dst(), "FinancModeRegLig",
                {{"Code", dao::dbText, 5, true},
                 {"NumLig", dao::dbInteger, 0, true},
                 {"Pour", dao::dbDouble},
                 {"ModeP", dao::dbText, 5},
                 {"NJ", dao::dbInteger},
                 {"Typep", dao::dbText, 1},
                 {"Jour", dao::dbInteger},
                 {"MoisEntier", dao::dbBoolean}},
                {{"CodeLig", "Code;NumLig", true}});
    src().Execute("INSERT INTO ModeReglement (Code, Libelle, NbJours, FinDeMois) VALUES ('CHQ', "
                  "'Chèque à 30 jours fin de mois', 30, True)");
    src().Execute("INSERT INTO ModeReglement (Code, Libelle, NbJours, FinDeMois) VALUES ('ESP', "
                  "'Comptant', Null, Null)");
    src().Execute("INSERT INTO ModeReglement (Code, Libelle, NbJours, FinDeMois) VALUES ('VIR', "
                  "'Virement à 45 jours', 45, False)");
    openSourceReadOnly();
    state.VersionOrigine = 12999;
    runStep(4, 3);
    EXPECT_EQ(codes(dst(), "FinancModeReg"), QStringList({"CHQ", "ESP", "VIR"}));
    auto rs = dst().OpenRecordset("SELECT Libelle FROM FinancModeReg WHERE Code = 'CHQ'");
    EXPECT_EQ(rs->Fields("Libelle").Value(),
              Variant(QStringLiteral("Chèque à 30 jours fin de mois")));
    // Days added one by one, then the end of that month ("F") or not ("N").
    QStringList lines;
    rs = dst().OpenRecordset("SELECT * FROM FinancModeRegLig ORDER BY Code");
    for (; !rs->EOF(); rs->MoveNext())
        lines << QStringList{runtime::CStr(rs->Fields("Code").Value()),
                             runtime::CStr(rs->Fields("NumLig").Value()),
                             runtime::CStr(rs->Fields("Pour").Value()),
                             runtime::CStr(rs->Fields("NJ").Value()),
                             runtime::CStr(rs->Fields("Typep").Value()),
                             runtime::CStr(rs->Fields("Jour").Value()),
                             runtime::CStr(rs->Fields("MoisEntier").Value())}
                     .join('/');
    EXPECT_EQ(lines, QStringList({"CHQ/1/100/30/F/0/Faux", "ESP/1/100/0/N/0/Faux",
                                  "VIR/1/100/45/N/0/Faux"}));
    EXPECT_EQ(state.TabEtapes[4].NbConv, 3);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(ContractorSteps, Step24ConvertsNothingWhateverTheSourceHolds)
{
    state.CodeOrigine = PlenarV9;
    state.VersionOrigine = 90000;
    state.TabEtapes[24].NomTable = QStringLiteral("T");
    runStep(24, 5);
    EXPECT_EQ(state.TabEtapes[24].NbConv, 0);
    EXPECT_EQ(state.TabEtapes[24].NbTot, 5);
    EXPECT_EQ(dst().TableDefs().Count(), 0);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(ContractorSteps, MissingDueDateTableCountsNothingSilently)
{
    codeTable(src(), "FinancEcheancier");
    addCodes(src(), "FinancEcheancier", {"A"});
    openSourceReadOnly();
    state.VersionOrigine = 70000;
    state.TabEtapes[27].NomTable = QStringLiteral("FinancEcheancier");
    runStep(27, 1);
    EXPECT_EQ(state.TabEtapes[27].NbConv, 0);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(ContractorSteps, OldDueDatesBecomeLinesOfTheSchedule)
{
    createTable(src(), "Echeance",
                {{"TypeDoc", dao::dbText, 2, true},
                 {"NumeroDoc", dao::dbText, 8, true},
                 {"NLigne", dao::dbInteger, 0, true},
                 {"DateEcheance", dao::dbDate},
                 {"Montant", dao::dbDouble},
                 {"ModeReglement", dao::dbText, 5}},
                {{"EcheanceDocument", "TypeDoc;NumeroDoc;NLigne", true}});
    createTable(src(), "Facture", {{"Code", dao::dbText, 8, true}, {"CodeClient", dao::dbText, 8}},
                {{"Code", "Code", true}});
    createTable(dst(), "FinancEcheancier",
                {{"TypeDoc", dao::dbText, 2, true},
                 {"NumeroDoc", dao::dbText, 8, true},
                 {"CodeTiers", dao::dbText, 8},
                 {"NLigne", dao::dbInteger, 0, true},
                 {"LibelleEcheance", dao::dbText, 40},
                 {"DateEcheance", dao::dbDate},
                 {"PourcentageEcheance", dao::dbDouble},
                 {"MontantEcheance", dao::dbCurrency},
                 {"ModeDeReglement", dao::dbText, 5},
                 {"EcheanceManuelle", dao::dbBoolean}},
                {{"EcheanceDocument", "TypeDoc;NumeroDoc;NLigne", true}});
    src().Execute("INSERT INTO Facture (Code, CodeClient) VALUES ('F0001', 'C001')");
    for (const char *line : {"'FC', 'F0001', 1, #2009-04-30#, 300, 'CHQ'",
                             "'FC', 'F0001', 2, #2009-05-31#, 100, '30FM'",
                             "'FC', 'F0009', 1, #2009-06-15#, 50, 'CHQ'",
                             "'DE', 'D0001', 1, Null, Null, Null"})
        src().Execute(QStringLiteral("INSERT INTO Echeance (TypeDoc, NumeroDoc, NLigne, "
                                     "DateEcheance, Montant, ModeReglement) VALUES (") +
                      QString::fromLatin1(line) + QLatin1Char(')'));
    openSourceReadOnly();
    state.VersionOrigine = 12005;
    state.TabEtapes[27].NomTable = QStringLiteral("Echeance");
    runStep(27, 4);

    // Each document's shares make its whole; the stored dates stay as they were, never
    // recomputed; the counterparty comes from the invoice where there is one.
    const struct {
        const char *document;
        int line;
        const char *tiers;
        const char *date;
        double share;
        const char *amount;
        const char *mode;
    } expected[] = {
        {"DE D0001", 1, "", "", 0, "", ""},
        {"FC F0001", 1, "C001", "30/04/2009", 75, "300", "CHQ"},
        {"FC F0001", 2, "C001", "31/05/2009", 25, "100", "30FM"},
        {"FC F0009", 1, "", "15/06/2009", 100, "50", "CHQ"},
    };
    auto rs = dst().OpenRecordset(
        "SELECT * FROM FinancEcheancier ORDER BY TypeDoc, NumeroDoc, NLigne", dao::dbOpenSnapshot);
    for (const auto &e : expected) {
        SCOPED_TRACE(e.document);
        ASSERT_FALSE(rs->EOF());
        const auto text = [&](const char *field) { return runtime::Format(rs->Fields(field).Value()); };
        EXPECT_EQ(text("TypeDoc") + ' ' + text("NumeroDoc"), QString::fromLatin1(e.document));
        EXPECT_EQ(rs->Fields("NLigne").Value(), Variant(qint16(e.line)));
        EXPECT_EQ(text("CodeTiers"), QString::fromLatin1(e.tiers));
        EXPECT_EQ(text("DateEcheance"), QString::fromLatin1(e.date));
        EXPECT_DOUBLE_EQ(runtime::CDbl(rs->Fields("PourcentageEcheance").Value()), e.share);
        EXPECT_EQ(text("MontantEcheance"), QString::fromLatin1(e.amount));
        EXPECT_EQ(text("ModeDeReglement"), QString::fromLatin1(e.mode));
        EXPECT_EQ(rs->Fields("EcheanceManuelle").Value(), Variant(true));
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->EOF());
    EXPECT_EQ(state.TabEtapes[27].NbConv, 4);
    EXPECT_TRUE(box.shown.empty());
}

} // namespace
