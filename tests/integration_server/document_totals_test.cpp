#include "invoice_fixture.h"

#include "integration_server/document_totals.h"

#include <gtest/gtest.h>

#include <vector>

using namespace integration_server;
using namespace server_test;
using runtime::Variant;

namespace
{

const QString Facture = QStringLiteral("Facture");
const QString Lignes = QStringLiteral("FactureLigne");
const QString Postes = QStringLiteral("FacturePoste");

class DocumentTotalsTest : public InvoiceTest
{
protected:
    /// An invoice header for customer C001 (balance 1200.50, turnover 25000) with VAT rates
    /// 20 (code 1) and 5.5 (code 2).
    void header(const QString &code, bool euro, Valeurs more = {})
    {
        more.insert(more.begin(), {{"Code", code},
                                   {"CodeClient", "C001"},
                                   {"CalculEuro", euro},
                                   {"Taux1", 20.0},
                                   {"Taux2", 5.5}});
        add(Facture, more);
    }
    /// The "<Hors Tranche>" title row 0 and one detail line per (type, Qte, Deb, Ben, Tva).
    void lines(const QString &code,
               const std::vector<std::tuple<const char *, double, double, double, int>> &details)
    {
        line(Lignes, code, 0, "T", {{"NivTr", quint8(1)}, {"Qte", 1.0}});
        qint16 n = 0;
        for (const auto &[type, qte, deb, ben, tva] : details)
            line(Lignes, code, ++n, type,
                 {{"Qte", qte}, {"Deb", deb}, {"Pr", deb}, {"Ben", ben}, {"Tva", quint8(tva)}});
    }
    double head(const QString &code, const char *column) { return number(Facture, code, column); }
    double balance() { return number("Client", "C001", "Solde"); }
};

struct Worked {
    const char *name;
    bool euro;
    // The stored prices of line 1 and of the composite work (row 3): the document's currency
    // and the other one.
    double pv1, pvEuro1, pv3, pvEuro3;
};

class WorkedInvoice : public DocumentTotalsTest, public ::testing::WithParamInterface<Worked>
{
};

// Lines (cost price = cost, margin Ben), VAT code, rate 6.55957, two decimals:
//  1 supply  2 x (40 +25 %) = 2 x 50.00, code 1                       -> 100.00
//  2 labour  3 x (30 +10 %) = 3 x 33.00, code 2                        ->  99.00
//  3 composite 2 x (3 supplies of 10 +20 % = 12, 0.5 labour of 20 +50 % = 30)
//              = 2 x (36 + 15) = 2 x 51.00, code 1                     -> 102.00
// In the document's currency: HT1 202, HT2 99, TotalHT 301 (the title's sum).
// Footer: -10 % -> -30.10 spread: HTNet1 202 - 20.20 = 181.80, HTNet2 99 - 9.90 = 89.10;
//         +15 goes whole to code 1 (the larger base): HTNet1 196.80; 301 - 30.10 + 15 = 285.90.
// VAT: 196.80 x 20 % = 39.36, 89.10 x 5.5 % = 4.9005 -> 4.90; 44.26; TTC 285.90 + 44.26 = 330.16.
// The customer's balance 1200.50 + 330.16 = 1530.66, turnover 25330.16.
// The other currency, line 1: 50 x 6.55957 = 327.98 (euro document) or 50 / 6.55957 = 7.62
// (franc document); the composite: 3 x 78.71 + 0.5 x 196.79 = 236.13 + 98.40 = 334.53, or
// 3 x 1.83 + 0.5 x 4.57 = 5.49 + 2.29 = 7.78.
TEST_P(WorkedInvoice, HasItsTotalsByVatCodeFooterItemsAndBalanceToTheCent)
{
    const Worked &w = GetParam();
    if (!w.euro)
        settings({{"DossierEuro", false}});
    header("F0100", w.euro, {{"Date", runtime::DateSerial(2026, 1, 31)}, {"ModReg", "3070"}});
    add("FinancModeReg", {{"Code", "3070"}, {"Libelle", "30 % comptant, 70 % à un mois"}});
    add("FinancModeRegLig", {{"Code", "3070"},
                             {"NumLig", qint16(1)},
                             {"Pour", 30.0},
                             {"ModeP", "CHQ"},
                             {"NJ", qint16(0)},
                             {"Typep", "C"}});
    add("FinancModeRegLig", {{"Code", "3070"},
                             {"NumLig", qint16(2)},
                             {"Pour", 70.0},
                             {"ModeP", "VIR"},
                             {"NJ", qint16(30)},
                             {"Typep", "N"},
                             {"MoisEntier", true}});
    line(Lignes, "F0100", 0, "T", {{"NivTr", quint8(1)}, {"Qte", 1.0}});
    line(Lignes, "F0100", 1, "F",
         {{"Qte", 2.0}, {"Deb", 40.0}, {"Pr", 40.0}, {"Ben", 25.0}, {"Tva", quint8(1)}});
    line(Lignes, "F0100", 2, "M",
         {{"Qte", 3.0},
          {"Deb", 30.0},
          {"Pr", 30.0},
          {"Ben", 10.0},
          {"Tva", quint8(2)},
          {"Temps", 1.0}});
    line(Lignes, "F0100", 3, "O", {{"Qte", 2.0}, {"Tva", quint8(1)}});
    line(Lignes, "F0100", 4, "F",
         {{"NivOuv", quint8(1)},
          {"Qte", 3.0},
          {"Deb", 10.0},
          {"Pr", 10.0},
          {"Ben", 20.0},
          {"Tva", quint8(1)}});
    line(Lignes, "F0100", 5, "M",
         {{"NivOuv", quint8(1)},
          {"Qte", 0.5},
          {"Deb", 20.0},
          {"Pr", 20.0},
          {"Ben", 50.0},
          {"Tva", quint8(1)},
          {"Temps", 1.0}});
    add(Postes, {{"Code", "F0100"},
                 {"NumLig", qint16(1)},
                 {"Libelle", "Remise"},
                 {"ChoixPC", true},
                 {"PourCent", -10.0}});
    add(Postes, {{"Code", "F0100"},
                 {"NumLig", qint16(2)},
                 {"Libelle", "Transport"},
                 {"ChoixPC", false},
                 {"Montant", 15.0}});
    open("F0100", w.euro);

    EXPECT_EQ(objet->Traite_RecalculComplet(), "");

    const char *pv = w.euro ? "PvEuro" : "Pv";
    const char *autre = w.euro ? "Pv" : "PvEuro";
    EXPECT_DOUBLE_EQ(number(Lignes, "F0100", pv, 1), 50);
    EXPECT_DOUBLE_EQ(number(Lignes, "F0100", autre, 1), w.euro ? w.pv1 : w.pvEuro1);
    EXPECT_DOUBLE_EQ(number(Lignes, "F0100", pv, 3), 51);
    EXPECT_DOUBLE_EQ(number(Lignes, "F0100", autre, 3), w.euro ? w.pv3 : w.pvEuro3);
    EXPECT_DOUBLE_EQ(number(Lignes, "F0100", "Ben", 3), 27.5) << "(51 - 40) / 40";
    EXPECT_DOUBLE_EQ(number(Lignes, "F0100", "Temps", 3), 0.5);
    // The title: costs 2 x 40 + 3 x 30 + 2 x (30 + 10) = 250, price 301.
    EXPECT_DOUBLE_EQ(number(Lignes, "F0100", "Deb", 0), 250);
    EXPECT_DOUBLE_EQ(number(Lignes, "F0100", pv, 0), 301);
    EXPECT_DOUBLE_EQ(number(Lignes, "F0100", "Temps", 0), 4) << "3 x 1 + 2 x 0.5";

    const std::pair<const char *, double> expected[] = {
        {"TotalDeb", 250},    {"TotalPv", 301},     {"TotalHT", 301},      {"HT0", 0},
        {"HT1", 202},         {"HT2", 99},          {"HTNet1", 196.8},     {"HTNet2", 89.1},
        {"TVA1", 39.36},      {"TVA2", 4.9},        {"TotalHTNet", 285.9}, {"TotalTva", 44.26},
        {"TvaReelle", 44.26}, {"TotalTTC", 330.16}, {"NetAPayer", 330.16}, {"Variante", 0},
        {"Actua", 0}};
    for (const auto &[column, v] : expected)
        EXPECT_NEAR(head("F0100", column), v, 1e-9) << column;
    EXPECT_NEAR(balance(), 1530.66, 1e-9);
    EXPECT_NEAR(number("Client", "C001", "CA"), 25330.16, 1e-9);
    EXPECT_EQ(value("Client", "C001", "CalculEuro"), Variant(w.euro));
    EXPECT_DOUBLE_EQ(number(Postes, "F0100", "PourCent", 1), -10);
    EXPECT_DOUBLE_EQ(number(Postes, "F0100", "Montant", 2), 15);

    // Its due dates: 30 % of 330.16 = 99.048 -> 99.05 cash on the invoice's date, 70 % =
    // 231.112 -> 231.11 a whole month later (31 January + 1 month clips to 28 February).
    auto rs = db->OpenRecordset("SELECT * FROM FinancEcheancier WHERE NumeroDoc = 'F0100' "
                                "ORDER BY NLigne");
    const std::tuple<runtime::Date, double, const char *, const char *> dues[] = {
        {runtime::DateSerial(2026, 1, 31), 99.05, "CHQ", "Echéance du 31/01/26 Facture F0100"},
        {runtime::DateSerial(2026, 2, 28), 231.11, "VIR", "Echéance du 28/02/26 Facture F0100"}};
    for (const auto &[date, montant, mode, libelle] : dues) {
        ASSERT_FALSE(rs->EOF());
        EXPECT_EQ(rs->Fields("TypeDoc").Value(), Variant(QStringLiteral("FC")));
        EXPECT_EQ(rs->Fields("DateEcheance").Value(), Variant(date));
        EXPECT_EQ(rs->Fields("MontantEcheance").Value(),
                  Variant(runtime::Currency::fromDouble(montant)));
        EXPECT_EQ(rs->Fields("ModeDeReglement").Value(), Variant(QString(mode)));
        EXPECT_EQ(rs->Fields("LibelleEcheance").Value(), Variant(QString(libelle)));
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->EOF());
}

INSTANTIATE_TEST_SUITE_P(BothCurrencies, WorkedInvoice,
                         ::testing::Values(Worked{"Euro", true, 327.98, 50, 334.53, 51},
                                           Worked{"Franc", false, 50, 7.62, 51, 7.78}),
                         [](const ::testing::TestParamInfo<Worked> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(DocumentTotalsTest, TwoRunsGiveTheSameTotalsAndTheBalanceMovesOnce)
{
    header("F0101", true);
    lines("F0101", {{"F", 2, 40, 25, 1}, {"M", 1, 100, 0, 2}});
    add(Postes, {{"Code", "F0101"}, {"NumLig", qint16(3)}, {"ChoixPC", true}, {"PourCent", -10.0}});
    open("F0101", true);
    // HT 100 (code 1) + 100 (code 2), -10 %: 90 + 90, VAT 18 + 4.95, TTC 202.95.
    ASSERT_EQ(objet->Traite_RecalculComplet(), "");
    ASSERT_NEAR(head("F0101", "TotalTTC"), 202.95, 1e-9);
    EXPECT_NEAR(balance(), 1200.5 + 202.95, 1e-9);
    ASSERT_EQ(objet->Traite_RecalculComplet(), "");
    EXPECT_NEAR(head("F0101", "TotalTTC"), 202.95, 1e-9);
    EXPECT_NEAR(head("F0101", "HTNet1"), 90, 1e-9);
    EXPECT_NEAR(balance(), 1200.5 + 202.95, 1e-9);
    EXPECT_NEAR(number("Client", "C001", "CA"), 25000 + 202.95, 1e-9);
    // The item read from row 3 is stored again as row 1.
    EXPECT_EQ(rows(Postes, "F0101"), 1);
    EXPECT_DOUBLE_EQ(number(Postes, "F0101", "PourCent", 1), -10);

    // A later change moves the balance by the difference only.
    edit(Lignes, {{"Code", "F0101"}, {"NumLig", qint16(2)}}, {{"Qte", 2.0}});
    ASSERT_EQ(objet->Traite_RecalculComplet(), "");
    // HT 100 + 200, -10 %: 90 + 180, VAT 18 + 9.90, TTC 297.90.
    EXPECT_NEAR(head("F0101", "TotalTTC"), 297.9, 1e-9);
    EXPECT_NEAR(balance(), 1200.5 + 297.9, 1e-9);
}

TEST_F(DocumentTotalsTest, AFailedHeaderWriteLeavesTheBalanceAndTheLinesAsTheyWere)
{
    // The header cannot be saved while its Sujet is Null and required.
    header("F0102", true, {{"Sujet", Variant::null()}});
    lines("F0102", {{"F", 1, 100, 0, 1}});
    open("F0102", true);
    db->TableDefs()(Facture).Fields("Sujet").SetRequired(true);
    EXPECT_EQ(objet->Traite_RecalculComplet(),
              "Une erreur s'est produite lors du transfert : L'enregistrement n'a pas pu être mis "
              "à jour.(Err_TRC)");
    EXPECT_NEAR(balance(), 1200.5, 1e-9);
    EXPECT_NEAR(head("F0102", "TotalTTC"), 0, 1e-9);
    EXPECT_NEAR(number(Lignes, "F0102", "Pv", 0), 0, 1e-9) << "the title keeps its old sum";

    // The retry counts the invoice once.
    db->TableDefs()(Facture).Fields("Sujet").SetRequired(false);
    EXPECT_EQ(objet->Traite_RecalculComplet(), "");
    EXPECT_NEAR(head("F0102", "TotalTTC"), 120, 1e-9);
    EXPECT_NEAR(balance(), 1200.5 + 120, 1e-9);
}

TEST_F(DocumentTotalsTest, PathsTheServerDoesNotTake)
{
    // The previous invoice F0090 (in francs: 655.957 -> 100 euros of HT at code 1) is deducted.
    header("F0090", false, {{"TotalPv", 655.96}, {"TotalHT", 655.96}, {"HT1", 655.96}});
    header("F0103", true, {{"FacPrec", "F0090"}});
    lines("F0103", {{"F", 3, 100, 0, 1}});
    // A variant line counts in Variante with its VAT, not in the totals.
    line(Lignes, "F0103", 2, "F",
         {{"Qte", 1.0}, {"Deb", 50.0}, {"Pr", 50.0}, {"Tva", quint8(1)}, {"Variante", true}});
    open("F0103", true);
    ASSERT_EQ(objet->Traite_RecalculComplet(), "");
    // 300 - 100 (655.96 / 6.55957 = 100.0001 -> 100.00) = 200; VAT 40.
    EXPECT_NEAR(head("F0103", "TotalHT"), 300, 1e-9) << "the full net total of the lines";
    EXPECT_NEAR(head("F0103", "HT1"), 300, 1e-9);
    EXPECT_NEAR(head("F0103", "HTNet1"), 200, 1e-9);
    EXPECT_NEAR(head("F0103", "TotalTTC"), 240, 1e-9);
    EXPECT_NEAR(head("F0103", "Variante"), 60, 1e-9) << "50 x 1.2";

    // Forced VAT: kept with the stored total when within 0.05 of the computed one.
    struct Case {
        double storedTTC;
        double tva, ttc;
    };
    for (const Case &c : {Case{240.03, 40.03, 240.03}, Case{241, 40, 240}}) {
        edit(Facture, {{"Code", "F0103"}},
             {{"TotalTTC", c.storedTTC}, {"TotalTva", 1.0}, {"TvaReelle", 2.0}});
        TotauxDocument t;
        ASSERT_TRUE(RecalculeTotauxDocument(etat, objet->societe(), t, "FACCLI", "F0103", 1));
        EXPECT_NEAR(head("F0103", "TotalTva"), c.tva, 1e-9) << c.storedTTC;
        EXPECT_NEAR(head("F0103", "TVA1"), c.tva, 1e-9) << c.storedTTC;
        EXPECT_NEAR(head("F0103", "TvaReelle"), 40, 1e-9) << c.storedTTC;
        EXPECT_NEAR(head("F0103", "TotalTTC"), c.ttc, 1e-9) << c.storedTTC;
    }
}

TEST_F(DocumentTotalsTest, AQuoteHasItsTotalsAndMovesNoBalance)
{
    add("Devis",
        {{"Code", "D0100"}, {"CodeClient", "C001"}, {"CalculEuro", true}, {"Taux1", 20.0}});
    line("DevisLigne", "D0100", 1, "T",
         {{"NivTr", quint8(1)}, {"Qte", 1.0}, {"PvNet", 655.96}, {"PvNetEuro", 100.0}});
    line("DevisLigne", "D0100", 2, "F",
         {{"Qte", 1.0}, {"PvNet", 655.96}, {"PvNetEuro", 100.0}, {"Tva", quint8(1)}});
    open("", true);
    TotauxDocument t;
    ASSERT_TRUE(RecalculeTotauxDocument(etat, objet->societe(), t, "DEVCLI", "D0100", 1.1));
    EXPECT_NEAR(number("Devis", "D0100", "TotalTTC"), 120, 1e-9);
    EXPECT_NEAR(number("Devis", "D0100", "Actua"), 10, 1e-9) << "the revision in percent";
    EXPECT_NEAR(t.TotalTTC, 787.15, 1e-9) << "655.96 x 1.2 = 787.152";
    EXPECT_NEAR(balance(), 1200.5, 1e-9);
}

TEST_F(DocumentTotalsTest, NothingIsWrittenForAMissingDocumentOrWhenAskedNotTo)
{
    header("F0104", true);
    lines("F0104", {{"F", 1, 100, 0, 1}});
    open("F0104", true);
    TotauxDocument t;
    EXPECT_FALSE(RecalculeTotauxDocument(etat, objet->societe(), t, "FACCLI", "F9999", 1));
    // The lines already carry their prices: 100 at code 1.
    edit(Lignes, {{"Code", "F0104"}, {"NumLig", qint16(0)}},
         {{"PvNet", 655.96}, {"PvNetEuro", 100.0}});
    edit(Lignes, {{"Code", "F0104"}, {"NumLig", qint16(1)}},
         {{"PvNet", 655.96}, {"PvNetEuro", 100.0}});
    ASSERT_TRUE(
        RecalculeTotauxDocument(etat, objet->societe(), t, "FACCLI", "F0104", 1, Variant(true)));
    EXPECT_NEAR(t.TotalTTCEuro, 120, 1e-9);
    EXPECT_NEAR(head("F0104", "TotalTTC"), 0, 1e-9);
    EXPECT_NEAR(balance(), 1200.5, 1e-9);
}

TEST(AjusteArrondis, SpreadsTheDifferenceOverTheNonZeroElements)
{
    struct Case {
        const char *name;
        double total;
        std::vector<double> t;
        int decimales;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"three thirds", 100, {33.33, 33.33, 33.33}, 2, {33.34, 33.33, 33.33}},
        {"0.03 over two, which swung for ever", 19.97, {10, 10}, 2, {9.98, 9.99}},
        {"3 over two without decimals", 33, {10, 20}, 0, {12, 21}},
        {"evenly, zeros left", 14.96, {0, 10, 0, 5}, 2, {0, 9.98, 0, 4.98}},
        {"upwards", 6.06, {1, 2, 3}, 2, {1.02, 2.02, 3.02}},
        {"already right", 4, {1.5, 2.5}, 2, {1.5, 2.5}},
        {"under half a unit", 4.004, {1.5, 2.5}, 2, {1.5, 2.5}},
        {"all zero: the first takes it", 5, {0, 0, 0}, 2, {5, 0, 0}},
    };
    for (const Case &c : cases) {
        std::vector<double> t = c.t;
        AjusteArrondis(c.total, t, c.decimales);
        ASSERT_EQ(t.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR(t[i], c.expected[i], 1e-9) << c.name << " [" << i << "]";
    }
}

} // namespace
