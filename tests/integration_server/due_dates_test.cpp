// The schedule of due dates of an invoice: the date rules, the split of the amount, and the
// generation through ClsProjet in a Plenar V9 company, without a financial module.
#include "due_dates_fixture.h"

#include "integration_server/due_dates.h"
#include "platform/runtime/conversions.h"

using namespace integration_server;
using runtime::Currency;
using runtime::DateSerial;
using runtime::Variant;

namespace
{

TEST(DueDateRules, ComputeEachRuleWithMonthEndsAndLeapYears)
{
    struct Case {
        const char *base;
        qint16 nbJour;
        const char *type;
        qint16 le;
        bool moisEntier;
        const char *expected;
    };
    const Case cases[] = {
        {"15/03/2024", 30, "C", 0, false, "15/03/2024"},
        // 10th, 20th or end of the month, then whole months.
        {"05/03/2024", 0, "D", 0, false, "10/03/2024"},
        {"15/03/2024", 45, "D", 0, false, "20/04/2024"},
        {"25/03/2024", 0, "D", 0, false, "31/03/2024"},
        {"25/01/2023", 30, "D", 0, false, "28/02/2023"},
        // Days, or whole months clipped to the month's end.
        {"15/01/2024", 45, "N", 0, false, "29/02/2024"},
        {"31/01/2024", 30, "N", 0, true, "29/02/2024"},
        {"31/01/2023", 30, "N", 0, true, "28/02/2023"},
        {"31/03/2024", 30, "N", 0, true, "30/04/2024"},
        // End of month: a whole month is one day short of the same day.
        {"31/01/2024", 30, "F", 0, true, "29/02/2024"},
        {"01/03/2024", 30, "F", 0, true, "31/03/2024"},
        {"02/03/2009", 60, "F", 0, true, "31/05/2009"},
        {"15/01/2023", 30, "F", 0, false, "28/02/2023"},
        {"31/12/2023", 30, "F", 0, false, "31/01/2024"},
        // The next given day of a month; a shorter month ends at its last day.
        {"05/03/2024", 0, "L", 10, false, "10/03/2024"},
        {"10/03/2024", 0, "L", 10, false, "10/04/2024"},
        {"05/04/2024", 0, "L", 31, false, "30/04/2024"},
        {"15/02/2023", 0, "L", 30, false, "28/02/2023"},
        {"15/02/2024", 0, "L", 30, false, "29/02/2024"},
        {"31/01/2024", 0, "L", 31, false, "29/02/2024"},
        {"20/12/2023", 0, "L", 15, false, "15/01/2024"},
        // End of month, then the given day of the following month.
        {"15/03/2024", 30, "M", 10, false, "10/05/2024"},
        {"15/01/2024", 0, "M", 31, false, "29/02/2024"},
        {"15/01/2024", 0, "M", 0, false, "31/01/2024"},
    };
    for (const Case &c : cases) {
        const runtime::Date base = runtime::CDate(Variant(QString::fromLatin1(c.base)));
        const runtime::Date d =
            CalculeDateEcheance(base, c.nbJour, QString::fromLatin1(c.type), c.le, c.moisEntier);
        EXPECT_EQ(runtime::CStr(Variant(d)), QString::fromLatin1(c.expected))
            << c.base << " " << c.nbJour << c.type << " le " << c.le << " whole " << c.moisEntier;
    }
}

TEST(DueDateRules, LinesSetByHandKeepTheirDate)
{
    Echeancier e(3);
    e[1].Condition = {Variant(), 30, QStringLiteral("N"), 0, false};
    e[2].Condition = e[1].Condition;
    e[2].EcheanceManuelle = true;
    e[2].DateEcheance = DateSerial(2024, 12, 25);
    RecalculeDatesEcheances(DateSerial(2024, 3, 1), e);
    EXPECT_EQ(e[1].DateEcheance, DateSerial(2024, 3, 31));
    EXPECT_EQ(runtime::CDate(e[1].Condition.DateBase), DateSerial(2024, 3, 1));
    EXPECT_EQ(e[2].DateEcheance, DateSerial(2024, 12, 25));
}

TEST(DueDateSplit, RoundsEachShareAndGivesTheRemainderToTheFirstNonZeroLine)
{
    struct Case {
        std::vector<double> shares;
        double amount;
        qint16 decimals;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {{30, 30, 40}, 100.01, 2, {30.01, 30, 40}},
        {{0, 30, 30, 40}, 100.01, 2, {0, 30.01, 30, 40}},
        {{33.33, 33.33, 33.34}, 100, 0, {34, 33, 33}},
        {{50, 50}, -119.6, 2, {-59.8, -59.8}},
        {{100}, 0, 2, {0}},
    };
    for (const Case &c : cases) {
        Echeancier e(c.shares.size() + 1);
        for (size_t i = 0; i < c.shares.size(); ++i)
            e[i + 1].PourcentageEcheance = c.shares[i];
        RepartitMontantEcheances(Currency::fromDouble(c.amount), e, c.decimals);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(e[i + 1].MontantEcheance, Currency::fromDouble(c.expected[i]))
                << c.amount << " line " << i + 1;
    }
}

using due_dates_test::DueDatesTest;

TEST_F(DueDatesTest, AnInvoiceGetsOneRowPerNonZeroLineAndLosesItsPreviousSchedule)
{
    addTerms("3L", {{30, "VIR", 30, "F", 0, true},
                    {0, "VIR", 0, "N", 0, false},
                    {30, "LCR", 45, "L", 10, false},
                    {40, "CHQ", 0, "D", 0, false}});
    addInvoice("FT000001", "C001", "3L", "15/01/2024", 150.01, 50);
    addScheduleRow("FC", "FT000001", 1);
    addScheduleRow("FC", "FT000001", 4);
    addScheduleRow("FC", "FT000002", 1);
    addScheduleRow("AC", "FT000001", 1);

    EXPECT_EQ(objet->Traite_Echeancier(), "");
    EXPECT_EQ(objet->donnees().TexteTraitement, "");
    EXPECT_EQ(schedule("FC", "FT000001"),
              (QStringList{"1|C001|30,01|30|29/02/2024|VIR|E|F30|Echéance du 29/02/24 Facture "
                           "FT000001",
                           "2|C001|30|30|10/03/2024|LCR|E|L45|Echéance du 10/03/24 Facture "
                           "FT000001",
                           "3|C001|40|40|20/01/2024|CHQ|E|D0|Echéance du 20/01/24 Facture "
                           "FT000001"}));
    EXPECT_EQ(schedule("FC", "FT000002").size(), 1) << "another invoice keeps its schedule";
    EXPECT_EQ(schedule("AC", "FT000001").size(), 1);
    EXPECT_FALSE(createdFlag("FT000001")) << "no due date reached a financial module";
    EXPECT_FALSE(objet->facture().TableFacture) << "the invoice table is closed at the end";

    // A second run finds the invoice again and writes the same schedule.
    EXPECT_EQ(objet->Traite_Echeancier(), "");
    EXPECT_EQ(schedule("FC", "FT000001").size(), 3);
}

TEST_F(DueDatesTest, ACreditNoteWithoutTheModuleWritesNothingAndSaysNothingWasCreated)
{
    addInvoice("AV000001", "C001", "CHQ", "10/03/2009", -119.6, 0, true);
    EXPECT_EQ(objet->Traite_Echeancier(), "");
    EXPECT_TRUE(schedule("AC", "AV000001").isEmpty());
    EXPECT_FALSE(createdFlag("AV000001"));
}

TEST_F(DueDatesTest, TermsComeFromTheInvoiceElseFromItsCustomer)
{
    addTerms("VIDE", {});
    addTerms("2M", {{50, "VIR", 30, "N", 0, true}, {50, "VIR", 60, "N", 0, true}});
    addCustomer("C100", "2M");
    struct Case {
        const char *modReg;
        const char *client;
        QString result;
        QStringList rows;
    };
    const Case cases[] = {
        {"VIDE", "C100", "", {"1|C100|100|100|31/01/2024|C|E|N0|Echéance du 31/01/24 Facture I"}},
        {"XXX",
         "C100",
         "",
         {"1|C100|50|50|29/02/2024|VIR|E|N30|Echéance du 29/02/24 Facture I",
          "2|C100|50|50|31/03/2024|VIR|E|N60|Echéance du 31/03/24 Facture I"}},
        {"",
         "C100",
         "",
         {"1|C100|50|50|29/02/2024|VIR|E|N30|Echéance du 29/02/24 Facture I",
          "2|C100|50|50|31/03/2024|VIR|E|N60|Echéance du 31/03/24 Facture I"}},
        {"XXX", "C999", "Le client C999 n'existe plus.(Err_TE)", {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString code = QStringLiteral("I%1").arg(++n);
        addInvoice(code, c.client, c.modReg, "31/01/2024", 100, 0);
        QStringList expected;
        for (QString row : c.rows)
            expected << row.replace(QStringLiteral("Facture I"), QStringLiteral("Facture ") + code);
        EXPECT_EQ(objet->Traite_Echeancier(), c.result) << c.modReg;
        EXPECT_EQ(schedule("FC", code), expected) << c.modReg;
    }
}

TEST_F(DueDatesTest, ADeletedInvoiceAndARunTimeErrorAnswerUnderTheTag)
{
    addInvoice("FT000001", "C001", "CHQ", "15/01/2024", 100, 0);
    objet->facture().CodeFacture = QStringLiteral("FT000009");
    EXPECT_EQ(objet->Traite_Echeancier(), "La facture a été supprimée.(Err_TE)");
    EXPECT_EQ(objet->donnees().TexteTraitement, "La facture a été supprimée.");

    // A table the generation needs is gone: the error is reported and the tables closed.
    objet->facture().CodeFacture = QStringLiteral("FT000001");
    db().TableDefs().Delete(QStringLiteral("FinancEcheancier"));
    const QString result = objet->Traite_Echeancier();
    EXPECT_TRUE(
        result.startsWith("Une erreur s'est produite lors de la génération de l'écheancier : "))
        << qPrintable(result);
    EXPECT_TRUE(result.endsWith("(Err_TE)")) << qPrintable(result);
    EXPECT_GT(result.size(), 75) << "the description follows";
    EXPECT_FALSE(objet->facture().TableFacture);
}

TEST_F(DueDatesTest, ARefusedSaveIsAnErrorNotASuccess)
{
    const QString refused = QStringLiteral(
        "Une erreur s'est produite lors de la génération de l'écheancier : L'enregistrement n'a "
        "pas pu être mis à jour.(Err_TE)");

    // A schedule row that cannot be saved: its payment method is empty where it must not be.
    addTerms("2L", {{50, "", 0, "N", 0, false}, {50, "VIR", 30, "N", 0, false}});
    addInvoice("FT000001", "C001", "2L", "15/01/2024", 100, 0);
    db().TableDefs()(QStringLiteral("FinancEcheancier"))
        .Fields(QStringLiteral("ModeDeReglement"))
        .SetAllowZeroLength(false);
    EXPECT_EQ(objet->Traite_Echeancier(), refused);
    EXPECT_TRUE(schedule("FC", "FT000001").isEmpty());
    EXPECT_FALSE(objet->facture().TableFacture);

    // The invoice itself cannot be saved with its flag: its Sujet is Null and required.
    addInvoice("FT000002", "C001", "CHQ", "15/01/2024", 100, 0);
    {
        auto rs = db().OpenRecordset(QStringLiteral("Facture"));
        rs->SetIndex(QStringLiteral("Code"));
        rs->Seek(QStringLiteral("="), {Variant(QStringLiteral("FT000002"))});
        rs->Edit();
        rs->Fields(QStringLiteral("Sujet")).SetValue(Variant::null());
        rs->Update();
        rs->Close();
    }
    db().TableDefs()(QStringLiteral("Facture")).Fields(QStringLiteral("Sujet")).SetRequired(true);
    objet->facture().TableFacture.reset(); // reopened with the required column
    EXPECT_EQ(objet->Traite_Echeancier(), refused);
    EXPECT_FALSE(objet->facture().TableFacture);
}

} // namespace
