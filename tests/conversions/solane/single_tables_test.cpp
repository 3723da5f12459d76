#include "conversions/solane/single_tables.h"

#include "copy_run_fixture.h"

namespace
{

using namespace solane_test;
using Bar = std::vector<std::pair<qint32, qint32>>;

constexpr qint16 StepTexts = 13;
constexpr qint16 StepCustomers = 14;
constexpr qint16 StepDownPayments = 22;

const QStringList TextFields = {"Code", "Libelle", "CalculEuro", "Montant"};
const QStringList LineFields = {"Code", "NumLig", "Texte"};
const QStringList CriteriaFields = {"Code", "Doc1", "Doc2", "Doc6", "Doc7"};
const QStringList DocumentFields = {"CodeAcompte", "TypeDoc", "CodeDoc", "Montant"};

void insert(dao::Database &db, const QString &sql)
{
    db.Execute(sql);
}

TEST(CopieTextesStdSol, CopiesTheTextsThenTheirLinesAndCriteriaWhole)
{
    for (const Edition to : {Edition::PlenarV9, Edition::VantorV9}) {
        SCOPED_TRACE(int(to));
        CopyScene s(Edition::SolaneV7, to);
        const QStringList texts = s.rows(s.src(), "ElementTxtStd", TextFields);
        const QStringList lines = s.rows(s.src(), "ElementTxtStdLig", LineFields);
        const QStringList criteria = s.rows(s.src(), "ElementTxtStdCrit", CriteriaFields);
        ASSERT_EQ(texts.size(), 2);

        EXPECT_TRUE(s.run(solane::CopieTextesStdSol, StepTexts, 2));
        EXPECT_TRUE(s.box.shown.empty());
        // Copied as they are: these editions keep the text's own currency flag.
        EXPECT_EQ(s.rows(s.dst(), "ElementTxtStd", TextFields), texts);
        EXPECT_EQ(s.rows(s.dst(), "ElementTxtStdLig", LineFields), lines);
        EXPECT_EQ(s.rows(s.dst(), "ElementTxtStdCrit", CriteriaFields), criteria);
        EXPECT_EQ(s.converted(StepTexts), 2);
        EXPECT_EQ(s.menu.bar, (Bar{{0, 2}, {1, 2}, {2, 2}}));
    }
}

TEST(CopieTextesStdSol, AStopStillCarriesEveryLineAndCriterion)
{
    CopyScene s(Edition::EditionSolaneV8, Edition::PlenarV9);
    s.menu.stopAt = 1;
    EXPECT_TRUE(s.run(solane::CopieTextesStdSol, StepTexts, 2));
    EXPECT_EQ(s.column(s.dst(), "ElementTxtStd", "Code"), QStringList({"T01"}));
    // The closing statements copy whole tables: the rows of the text not reached come too.
    EXPECT_EQ(s.column(s.dst(), "ElementTxtStdLig", "Code"), QStringList({"T01", "T02"}));
    EXPECT_EQ(s.column(s.dst(), "ElementTxtStdCrit", "Code"), QStringList({"T01", "T02"}));
    EXPECT_EQ(s.menu.bar, (Bar{{0, 2}, {1, 2}}));
}

TEST(CopieTextesStdSol, AnEmptySourceCopiesNoLineNorCriterion)
{
    CopyScene s(Edition::SolaneV7, Edition::VantorV9);
    insert(s.src(), "DELETE * FROM ElementTxtStd");
    EXPECT_TRUE(s.run(solane::CopieTextesStdSol, StepTexts, 0));
    EXPECT_EQ(s.count(s.dst(), "ElementTxtStd"), 0);
    EXPECT_EQ(s.count(s.dst(), "ElementTxtStdLig"), 0);
    EXPECT_EQ(s.count(s.dst(), "ElementTxtStdCrit"), 0);
    EXPECT_EQ(s.converted(StepTexts), 0);
    EXPECT_EQ(s.menu.bar, (Bar{{0, 0}, {1, 1}}));
}

TEST(CopieTextesStdSolEuro, MarksEveryTextInEurosAndLeavesTheLinesToTheSequence)
{
    CopyScene s(Edition::SolaneV6, Edition::EditionSolaneV9);
    // Already in the new base: refused, not counted, yet the bar moves on.
    insert(s.dst(), "INSERT INTO ElementTxtStd (Code, Libelle) VALUES ('T01', 'Ancien')");

    EXPECT_TRUE(s.run(solane::CopieTextesStdSolEuro, StepTexts, 2));
    EXPECT_TRUE(s.box.shown.empty());
    EXPECT_EQ(s.column(s.dst(), "ElementTxtStd", "Libelle"), QStringList({"Ancien", "Garantie"}));
    EXPECT_EQ(s.column(s.dst(), "ElementTxtStd", "CalculEuro"), QStringList({"Faux", "Vrai"}));
    EXPECT_EQ(s.count(s.dst(), "ElementTxtStdLig"), 0);
    EXPECT_EQ(s.count(s.dst(), "ElementTxtStdCrit"), 0);
    EXPECT_EQ(s.converted(StepTexts), 1);
    EXPECT_EQ(s.menu.bar, (Bar{{0, 2}, {1, 2}, {2, 2}}));
}

TEST(CopieClientsSol, MarksCustomersInEurosAndGivesThemA411Account)
{
    for (const Edition to : {Edition::EditionSolaneV9, Edition::PlenarV9}) {
        SCOPED_TRACE(int(to));
        CopyScene s(Edition::SolaneV7, to);
        // Beside the rows of the sample (C001 with an empty account, C002 under 411, 12 with
        // none): a long code, an account that begins with 411, one of another class.
        insert(s.src(), "INSERT INTO Client (Code, Nom, Compte) VALUES ('ABCDEFGH', 'Long', '')");
        insert(s.src(),
               "INSERT INTO Client (Code, Nom, Compte) VALUES ('K''7', 'Quote', '4110005')");
        insert(s.src(), "INSERT INTO Client (Code, Nom, Compte) VALUES ('77', 'Autre', '401000')");

        EXPECT_TRUE(s.run(solane::CopieClientsSol, StepCustomers, 6));
        EXPECT_TRUE(s.box.shown.empty());
        EXPECT_EQ(s.column(s.dst(), "Client", "Code"),
                  QStringList({"12", "77", "ABCDEFGH", "C001", "C002", "K'7"}));
        EXPECT_EQ(
            s.column(s.dst(), "Client", "Compte"),
            QStringList({"Null", "411000077", "411CDEFGH", "41100C001", "411000002", "4110005"}));
        EXPECT_EQ(s.column(s.dst(), "Client", "CalculEuro"), QStringList(6, "Vrai"));
        const QStringList kept = {"Code", "Civilite", "Nom", "Adr", "Info", "Solde", "ModeReg"};
        EXPECT_EQ(s.rows(s.dst(), "Client", kept), s.rows(s.src(), "Client", kept));
        EXPECT_EQ(s.converted(StepCustomers), 6);
        EXPECT_EQ(s.menu.bar.back(), (std::pair<qint32, qint32>{6, 6}));
    }
}

TEST(CopieClientsSol, AnEmptySourceLeavesTheAccountsAlone)
{
    CopyScene s(Edition::SolaneV1, Edition::PlenarV9);
    insert(s.src(), "DELETE * FROM Client");
    insert(s.dst(), "INSERT INTO Client (Code, Nom, Compte) VALUES ('C9', 'Gardé', '401000')");
    EXPECT_TRUE(s.run(solane::CopieClientsSol, StepCustomers, 0));
    EXPECT_EQ(s.column(s.dst(), "Client", "Compte"), QStringList({"401000"}));
    EXPECT_EQ(s.converted(StepCustomers), 0);
    EXPECT_EQ(s.menu.bar, (Bar{{0, 0}, {1, 1}}));
}

TEST(CopieAcomptesSol, CopiesTheDownPaymentsThenTheirDocumentsWhole)
{
    for (const Edition to : {Edition::EditionSolaneV9, Edition::PlenarV9, Edition::VantorV9}) {
        SCOPED_TRACE(int(to));
        CopyScene s(Edition::EditionSolaneV8, to);
        const QStringList documents = s.rows(s.src(), "AcompteDocAsso", DocumentFields);
        ASSERT_FALSE(documents.isEmpty());

        EXPECT_TRUE(s.run(solane::CopieAcomptesSol, StepDownPayments, 1));
        EXPECT_TRUE(s.box.shown.empty());
        EXPECT_EQ(s.column(s.dst(), "Acompte", "Code"), QStringList({"AC001"}));
        EXPECT_EQ(s.rows(s.dst(), "AcompteDocAsso", DocumentFields), documents);
        EXPECT_EQ(s.converted(StepDownPayments), 1);
        EXPECT_EQ(s.menu.bar, (Bar{{0, 1}, {1, 1}}));
    }
}

TEST(CopieAcomptesSol, TheDocumentsComeEvenWithoutDownPaymentsOrAfterAStop)
{
    {
        CopyScene s(Edition::SolaneV7, Edition::PlenarV9);
        insert(s.src(), "DELETE * FROM Acompte");
        EXPECT_TRUE(s.run(solane::CopieAcomptesSol, StepDownPayments, 0));
        EXPECT_EQ(s.count(s.dst(), "Acompte"), 0);
        EXPECT_EQ(s.count(s.dst(), "AcompteDocAsso"), 1);
        EXPECT_EQ(s.converted(StepDownPayments), 0);
        EXPECT_EQ(s.menu.bar, (Bar{{0, 0}, {1, 1}}));
    }
    {
        CopyScene s(Edition::SolaneV7, Edition::VantorV9);
        insert(s.src(), "INSERT INTO Acompte (Code, Libelle) VALUES ('AC002', 'Second')");
        s.menu.stopAt = 1;
        EXPECT_TRUE(s.run(solane::CopieAcomptesSol, StepDownPayments, 2));
        EXPECT_EQ(s.column(s.dst(), "Acompte", "Code"), QStringList({"AC001"}));
        EXPECT_EQ(s.count(s.dst(), "AcompteDocAsso"), 1);
    }
}

TEST(CopieAcomptesSol, ARefusedDownPaymentNeitherCountsNorMovesTheBar)
{
    CopyScene s(Edition::SolaneV7, Edition::EditionSolaneV9);
    insert(s.src(), "INSERT INTO Acompte (Code, Libelle) VALUES ('AC002', 'Second')");
    insert(s.dst(), "INSERT INTO Acompte (Code, Libelle) VALUES ('AC001', 'Déjà là')");
    EXPECT_TRUE(s.run(solane::CopieAcomptesSol, StepDownPayments, 2));
    EXPECT_EQ(s.column(s.dst(), "Acompte", "Libelle"), QStringList({"Déjà là", "Second"}));
    EXPECT_EQ(s.converted(StepDownPayments), 1);
    EXPECT_EQ(s.menu.bar, (Bar{{0, 2}, {1, 2}}));
    EXPECT_EQ(s.count(s.dst(), "AcompteDocAsso"), 1);
}

TEST(SingleTableCopies, AFailureIsShownUnderTheTitleAndKeepsWhatWasCopied)
{
    struct Case {
        const char *name;
        solane::ConversionSolane conversion;
        qint16 step;
        Edition to;
        std::function<void(CopyScene &)> spoil;
        QString title;
        const char *table; // the main table
        qint32 kept;       // its records left in the new base
    };
    const Case cases[] = {
        {"a destination without criteria", solane::CopieTextesStdSol, StepTexts, Edition::PlenarV9,
         [](CopyScene &s) { s.dst().TableDefs().Delete("ElementTxtStdCrit"); },
         solane::TitreTextesStandards, "ElementTxtStd", 2},
        {"a source line column the destination lacks", solane::CopieTextesStdSol, StepTexts,
         Edition::VantorV9,
         [](CopyScene &s) {
             dao::TableDef &lines = s.src().TableDefs()("ElementTxtStdLig");
             lines.Fields().Append(lines.CreateField("Note", dao::dbText, 10));
         },
         solane::TitreTextesStandards, "ElementTxtStd", 2},
        {"a source without customers", solane::CopieClientsSol, StepCustomers,
         Edition::EditionSolaneV9, [](CopyScene &s) { s.src().TableDefs().Delete("Client"); },
         solane::TitreClients, "Client", 0},
        {"a destination without associated documents", solane::CopieAcomptesSol, StepDownPayments,
         Edition::PlenarV9, [](CopyScene &s) { s.dst().TableDefs().Delete("AcompteDocAsso"); },
         solane::TitreAcompte, "Acompte", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CopyScene s(Edition::SolaneV7, c.to);
        c.spoil(s);
        EXPECT_FALSE(s.run(c.conversion, c.step, 2));
        ASSERT_EQ(s.box.shown.size(), 1u);
        EXPECT_EQ(s.box.shown[0].title, c.title);
        EXPECT_TRUE(s.box.shown[0].text.contains(QStringLiteral("Erreur ")));
        EXPECT_EQ(s.count(s.dst(), c.table), c.kept);
    }
}

} // namespace
