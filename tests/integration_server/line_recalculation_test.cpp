#include "invoice_fixture.h"

#include "integration_server/line_recalculation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace integration_server;
using namespace server_test;
using runtime::Variant;

namespace
{

const QString Lignes = QStringLiteral("FactureLigne");

class LineRecalculationTest : public InvoiceTest
{
protected:
    /// Runs the recalculation of invoice `code` on a lines table of the object's company.
    void recalculate(const QString &code, bool euro)
    {
        auto rs = objet->societe().BaseSociete->OpenRecordset(Lignes);
        rs->SetLockEdits(false);
        double coef = 1;
        RecalculeTranches(etat, objet->societe(), *rs, code, coef, euro, euro);
        rs->Close();
    }
    void title(const QString &code)
    {
        line(Lignes, code, 0, "T", {{"NivTr", quint8(1)}, {"Qte", 1.0}});
    }
    double at(const QString &code, int numLig, const char *column)
    {
        return number(Lignes, code, column, numLig);
    }
};

TEST_F(LineRecalculationTest, ADetailLineIsPricedFromItsCostPriceAndMarginInBothCurrencies)
{
    struct Case {
        bool euro;
        double pv, pvEuro;
    };
    // 80 + 25 % = 100; 100 x 6.55957 = 655.957; 100 / 6.55957 = 15.2449.
    const Case cases[] = {{true, 655.96, 100}, {false, 100, 15.24}};
    title("F1");
    line(Lignes, "F1", 1, "F", {{"Qte", 1.0}, {"Deb", 80.0}, {"Pr", 80.0}, {"Ben", 25.0}});
    open("F1", false);
    for (const Case &c : cases) {
        recalculate("F1", c.euro);
        EXPECT_DOUBLE_EQ(at("F1", 1, "Pv"), c.pv) << c.euro;
        EXPECT_DOUBLE_EQ(at("F1", 1, "PvEuro"), c.pvEuro) << c.euro;
        EXPECT_DOUBLE_EQ(at("F1", 1, "PvNet"), c.pv) << c.euro;
        EXPECT_DOUBLE_EQ(at("F1", 1, "PvNetEuro"), c.pvEuro) << c.euro;
        EXPECT_DOUBLE_EQ(at("F1", 0, "Pv"), c.pv) << c.euro;
        EXPECT_DOUBLE_EQ(at("F1", 0, "Deb"), 80) << c.euro;
    }
}

TEST_F(LineRecalculationTest, OnlyALineWhosePricesChangedIsRewritten)
{
    title("F2");
    // Row 1 holds its right prices, row 2 a stale euro price; QteOrig Null tells a rewrite.
    line(Lignes, "F2", 1, "F",
         {{"Qte", 1.0},
          {"Pr", 10.0},
          {"Pv", 10.0},
          {"PvNet", 10.0},
          {"PvEuro", 1.52},
          {"PvNetEuro", 1.52},
          {"QteOrig", Variant::null()}});
    line(Lignes, "F2", 2, "F",
         {{"Qte", 1.0},
          {"Pr", 10.0},
          {"Pv", 10.0},
          {"PvNet", 10.0},
          {"PvEuro", 0.0},
          {"PvNetEuro", 0.0},
          {"QteOrig", Variant::null()}});
    open("F2", false);
    recalculate("F2", false);
    EXPECT_TRUE(value(Lignes, "F2", "QteOrig", 1).isNull());
    EXPECT_FALSE(value(Lignes, "F2", "QteOrig", 2).isNull());
    EXPECT_DOUBLE_EQ(at("F2", 2, "PvNetEuro"), 1.52);
}

TEST_F(LineRecalculationTest, ATitleSumsItsLinesClampsItsRatesAndLeavesVariantsOut)
{
    title("F3");
    line(Lignes, "F3", 1, "F", {{"Qte", 1.0}, {"Deb", 10.0}, {"Pr", 5.0}});
    line(Lignes, "F3", 2, "M", {{"Qte", 1.0}, {"Deb", 1.0}, {"Pr", 1.0}, {"Ben", 200000.0}});
    line(Lignes, "F3", 3, "F", {{"Qte", 1.0}, {"Deb", 100.0}, {"Pr", 100.0}, {"Variante", true}});
    open("F3", false);
    recalculate("F3", false);
    // Deb 10 + 1, Pr 5 + 1, price 5 + 2001: overheads -45 % -> 0, margin 33333 % -> 999.9999.
    EXPECT_DOUBLE_EQ(at("F3", 0, "Deb"), 11);
    EXPECT_DOUBLE_EQ(at("F3", 0, "Pr"), 6);
    EXPECT_DOUBLE_EQ(at("F3", 0, "Pv"), 2006);
    EXPECT_DOUBLE_EQ(at("F3", 0, "Fg"), 0);
    EXPECT_DOUBLE_EQ(at("F3", 0, "Ben"), 999.9999);
}

TEST_F(LineRecalculationTest, ASubtotalIsTheSumOfItsLinesRunAfterRun)
{
    title("F4");
    line(Lignes, "F4", 1, "M",
         {{"Qte", 2.0}, {"Deb", 10.0}, {"Pr", 10.0}, {"Temps", 1.0}, {"IdSsTotal", "01"}});
    line(Lignes, "F4", 2, "F", {{"Qte", 1.0}, {"Deb", 5.0}, {"Pr", 5.0}, {"IdSsTotal", "01"}});
    line(Lignes, "F4", 3, "F", {{"Qte", 1.0}, {"Deb", 7.0}, {"Pr", 7.0}});
    line(Lignes, "F4", 4, "S",
         {{"IdSsTotal", "01"}, {"PvEuro", 99.0}, {"Temps", 99.0}, {"Pv", 99.0}});
    open("F4", false);
    for (int run = 1; run <= 2; ++run) {
        recalculate("F4", false);
        // 2 x 10 + 5; in euros 2 x 1.52 + 0.76 (10 and 5 francs at 6.55957); 2 x 1 hour.
        EXPECT_DOUBLE_EQ(at("F4", 4, "Deb"), 25) << run;
        EXPECT_DOUBLE_EQ(at("F4", 4, "Pv"), 25) << run;
        EXPECT_DOUBLE_EQ(at("F4", 4, "PvNet"), 25) << run;
        EXPECT_NEAR(at("F4", 4, "PvEuro"), 3.8, 1e-9) << run;
        EXPECT_DOUBLE_EQ(at("F4", 4, "Temps"), 2) << run;
        EXPECT_DOUBLE_EQ(at("F4", 0, "Pv"), 32) << run;
    }
}

TEST_F(LineRecalculationTest, ACompositeInModeDIsPricedFromItsCostsInBothCurrencies)
{
    settings({{"ModeCalcPVOuv", "D"}});
    line(Lignes, "F5", 0, "O", {{"Qte", 1.0}});
    line(Lignes, "F5", 1, "F",
         {{"NivOuv", quint8(1)},
          {"Qte", 2.0},
          {"Deb", 10.0},
          {"Fg", 10.0},
          {"Pr", 11.0},
          {"Ben", 20.0}});
    open("F5", false);
    // Cost 2 x 10 = 20, cost price 20 x 1.1 = 22, price 22 x 1.2 = 26.40;
    // 26.40 / 6.55957 = 4.0246 and 26.40 x 6.55957 = 173.1726.
    struct Case {
        bool euro;
        double pv, pvEuro;
    };
    for (const Case &c : {Case{false, 26.4, 4.02}, Case{true, 173.17, 26.4}}) {
        recalculate("F5", c.euro);
        EXPECT_DOUBLE_EQ(at("F5", 0, "Deb"), 20) << c.euro;
        EXPECT_DOUBLE_EQ(at("F5", 0, "Pr"), 22) << c.euro;
        EXPECT_DOUBLE_EQ(at("F5", 0, "Fg"), 10) << c.euro;
        EXPECT_DOUBLE_EQ(at("F5", 0, "Ben"), 20) << c.euro;
        EXPECT_DOUBLE_EQ(at("F5", 0, "Pv"), c.pv) << c.euro;
        EXPECT_DOUBLE_EQ(at("F5", 0, "PvEuro"), c.pvEuro) << c.euro;
    }
}

TEST_F(LineRecalculationTest, ASectionOfTheSecondLevelCountsByItsQuantity)
{
    title("F6");
    line(Lignes, "F6", 1, "T", {{"NivTr", quint8(2)}, {"Qte", 3.0}});
    line(Lignes, "F6", 2, "F", {{"Qte", 2.0}, {"Deb", 4.0}, {"Pr", 4.0}, {"Ben", 25.0}});
    line(Lignes, "F6", 3, "T", {{"NivTr", quint8(2)}, {"Qte", 1.0}});
    line(Lignes, "F6", 4, "F", {{"Qte", 1.0}, {"Deb", 7.0}, {"Pr", 7.0}});
    open("F6", false);
    recalculate("F6", false);
    // Section 1: 2 x 5 = 10 a unit, 3 units; section 2: 7; the document 30 + 7.
    EXPECT_DOUBLE_EQ(at("F6", 1, "Pv"), 10);
    EXPECT_DOUBLE_EQ(at("F6", 3, "Pv"), 7);
    EXPECT_DOUBLE_EQ(at("F6", 0, "Pv"), 37);
    EXPECT_DOUBLE_EQ(at("F6", 0, "Deb"), 31) << "3 x 2 x 4 + 7";
}

TEST(BorneValeur, ClampsByKind)
{
    struct Case {
        int genre;
        Variant valeur;
        Variant attendu;
        bool change;
    };
    const Case cases[] = {
        {6, 1000.0, 999.9999, true},    {6, -5.0, 0.0, true},
        {6, 50.0, 50.0, false},         {8, -2000.0, -999.9999, true},
        {8, 999.9999, 999.9999, false}, {9, 1000.0, 999.999999, true},
        {25, -1000.0, -999.99, true},   {25, 1000.0, 999.99, true},
        {7, 5000.0, 5000.0, false},     {6, Variant("abc"), Variant("abc"), false},
    };
    for (const Case &c : cases) {
        Variant v = c.valeur;
        EXPECT_EQ(BorneValeur(c.genre, v), c.change) << c.genre;
        EXPECT_EQ(v, c.attendu) << c.genre;
    }
}

} // namespace
