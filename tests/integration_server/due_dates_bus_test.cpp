// An invoice's due dates handed to the financial module: the recording stand-in on a session
// bus of the test's own shows every call in the order it was sent.
#include "due_dates_fixture.h"

#include "integration_server/financial_link.h"
#include "recording_module.h"
#include "support/private_bus.h"

#include <QRegularExpression>

using namespace integration_server;
using testing_support::PrivateBus;

namespace
{

class DueDatesOnTheBus : public due_dates_test::DueDatesTest
{
protected:
    PrivateBus bus;
    server_test::RecordingModule module{folder.file(QStringLiteral("calls.log"))};

    void SetUp() override
    {
        ASSERT_TRUE(bus.isValid());
        DueDatesTest::SetUp();
        setLink(true);
    }
    void TearDown() override
    {
        stopModule();
        DueDatesTest::TearDown();
    }

    void prepareObject() override { newLink(); }

    /// The link as the server gives each object.
    void newLink()
    {
        auto lien = std::make_shared<LienFinancierModule>(SessionBusClasses());
        lien->Societe.NomApplication = QStringLiteral("Kbrfort");
        lien->Societe.CodePoste = QStringLiteral("3");
        objet->LienFinancier = lien;
    }

    void startModule(const QStringList &options = {}) { module.start(options); }
    void stopModule() { module.stop(); }

    /// The calls logged whose member matches `members`, in order.
    QStringList calls(const QString &members) const
    {
        const QRegularExpression wanted(QStringLiteral("^(") + members + QStringLiteral(")\\("));
        QStringList out;
        for (const QString &line : module.calls())
            if (wanted.match(line).hasMatch())
                out << line;
        return out;
    }
};

TEST_F(DueDatesOnTheBus, AnInvoiceSendsEachDueDateInOrderAfterRemovingTheOldOnes)
{
    startModule();
    addTerms("2M", {{50, "VIR", 30, "N", 0, true}, {50, "VIR", 60, "N", 0, true}});
    addInvoice("FT000001", "C001", "2M", "31/01/2024", 250, 50);

    EXPECT_EQ(objet->Traite_Echeancier(), "");
    EXPECT_EQ(
        calls("ClsProjet.EcheancesSuppr|Cls_Ech.(Lit|vDateE|vLibelle|vMtDev|vCompte|Ecrit)|"
              "Cls_Reg.*"),
        (QStringList{"ClsProjet.EcheancesSuppr(Kbrfort, F, C, FT000001, true)",
                     "Cls_Ech.Lit(Kbrfort, F, C, FT000001, 1, 0)", "Cls_Ech.vDateE(2024-02-29)",
                     "Cls_Ech.vLibelle(Echéance du 29/02/24 Facture FT000001)",
                     "Cls_Ech.vMtDev(100)", "Cls_Ech.vCompte(411001)", "Cls_Ech.Ecrit()",
                     "Cls_Ech.Lit(Kbrfort, F, C, FT000001, 2, 0)", "Cls_Ech.vDateE(2024-03-31)",
                     "Cls_Ech.vLibelle(Echéance du 31/03/24 Facture FT000001)",
                     "Cls_Ech.vMtDev(100)", "Cls_Ech.vCompte(411001)", "Cls_Ech.Ecrit()"}));
    EXPECT_EQ(schedule("FC", "FT000001").size(), 2);
    EXPECT_TRUE(createdFlag("FT000001"));
}

TEST_F(DueDatesOnTheBus, TheCreatedFlagNeedsEveryDueDate)
{
    startModule({QStringLiteral("--refuse-line"), QStringLiteral("2")});
    addTerms("3T", {{40, "VIR", 0, "N", 0, false},
                    {30, "VIR", 30, "N", 0, false},
                    {30, "VIR", 60, "N", 0, false}});
    addInvoice("FT000001", "C001", "3T", "31/01/2024", 100, 0);

    EXPECT_EQ(objet->Traite_Echeancier(), "");
    EXPECT_EQ(calls("Cls_Ech.(Lit|Ecrit)"),
              (QStringList{"Cls_Ech.Lit(Kbrfort, F, C, FT000001, 1, 0)", "Cls_Ech.Ecrit()",
                           "Cls_Ech.Lit(Kbrfort, F, C, FT000001, 2, 0)",
                           "Cls_Ech.Lit(Kbrfort, F, C, FT000001, 3, 0)", "Cls_Ech.Ecrit()"}));
    EXPECT_EQ(schedule("FC", "FT000001").size(), 3) << "the rows are written all the same";
    EXPECT_FALSE(createdFlag("FT000001")) << "the last line alone was taken, not all";
}

TEST_F(DueDatesOnTheBus, ACreditNoteIsOnePaymentAndNoScheduleRow)
{
    startModule();
    addInvoice("AV000001", "C001", "CHQ", "10/03/2009", -119.6, 0, true);

    EXPECT_EQ(objet->Traite_Echeancier(), "");
    EXPECT_EQ(
        calls("ClsProjet.EcheancesSuppr|Cls_Ech.*|Cls_Reg.*"),
        (QStringList{
            "Cls_Reg.Lit(Kbrfort, F, C, AV000001)", "Cls_Reg.vCode(C001)", "Cls_Reg.vCodeDev(E)",
            "Cls_Reg.vDateR(2009-03-10)", "Cls_Reg.vDateE(2009-03-10)", "Cls_Reg.vFlAvoir(true)",
            "Cls_Reg.vFlAcompte(false)", "Cls_Reg.vLibelle( Avoir AV000001 du 10/03/2009)",
            "Cls_Reg.vMtDev(-119.6)", "Cls_Reg.vRefDoc(AV000001)", "Cls_Reg.VTypeTiers(C)",
            "Cls_Reg.vNumGest(AV000001)", "Cls_Reg.vRib(1, 30002)", "Cls_Reg.vRib(2, 00550)",
            "Cls_Reg.vRib(3, 0000157841Z)", "Cls_Reg.vRib(4, 25)", "Cls_Reg.vCompte(411001)",
            "Cls_Reg.VDomi(Crédit Lyonnais)", "Cls_Reg.Ecrit()"}));
    EXPECT_TRUE(schedule("AC", "AV000001").isEmpty());
    EXPECT_TRUE(schedule("FC", "AV000001").isEmpty());
    EXPECT_TRUE(createdFlag("AV000001"));
}

TEST_F(DueDatesOnTheBus, EachAmountGoesWithTheCurrencyOfItsInvoice)
{
    startModule();
    // A euro company: a franc invoice, a franc credit note and a euro invoice.
    addInvoice("FT000001", "C001", "CHQ", "31/01/2024", 240, 0, false, false);
    EXPECT_EQ(objet->Traite_Echeancier(), "");
    addInvoice("AV000001", "C001", "CHQ", "31/01/2024", -120, 0, true, false);
    EXPECT_EQ(objet->Traite_Echeancier(), "");
    addInvoice("FT000002", "C001", "CHQ", "31/01/2024", 36.59, 0, false, true);
    EXPECT_EQ(objet->Traite_Echeancier(), "");
    EXPECT_EQ(
        calls("Cls_(Ech|Reg).(vCodeDev|vMtDev)"),
        (QStringList{"Cls_Ech.vMtDev(240)", "Cls_Ech.vCodeDev(F)", "Cls_Reg.vCodeDev(F)",
                     "Cls_Reg.vMtDev(-120)", "Cls_Ech.vMtDev(36.59)", "Cls_Ech.vCodeDev(E)"}));
    EXPECT_EQ(schedule("FC", "FT000001").at(0).split('|').at(6), "F");
    EXPECT_EQ(schedule("FC", "FT000002").at(0).split('|').at(6), "E");
}

TEST_F(DueDatesOnTheBus, AModuleAbsentRefusingOrFailingARemovalLeavesTheScheduleAsItWas)
{
    struct Case {
        bool start;
        QStringList options;
        QString result;
    };
    const Case cases[] = {
        {false, {}, "Le module financier n'a pas été trouvé.(Err_DF)(Err_TE)"},
        {true,
         {"--refuse-dossier", "Dossier MARTIN verrouillé"},
         "Dossier MARTIN verrouillé(Err_DF)(Err_TE)"},
        {true,
         {"--fail-suppr"},
         "Les échéances de la facture n'ont pas pu être supprimées du module financier.(Err_TE)"},
    };
    addTerms("2M", {{50, "VIR", 30, "N", 0, true}, {50, "VIR", 60, "N", 0, true}});
    int n = 0;
    for (const Case &c : cases) {
        const QString code = QStringLiteral("FT00000%1").arg(++n);
        newLink();
        if (c.start)
            startModule(c.options);
        addInvoice(code, "C001", "2M", "31/01/2024", 200, 0);
        addScheduleRow("FC", qPrintable(code), 1);

        EXPECT_EQ(objet->Traite_Echeancier(), c.result);
        EXPECT_EQ(schedule("FC", code), QStringList{"1||1|0||||0|"}) << qPrintable(c.result);
        EXPECT_FALSE(createdFlag(code));
        EXPECT_TRUE(calls("Cls_Ech.*").isEmpty()) << qPrintable(c.result);
        stopModule();
    }
}

// Each write is committed before the calls that follow it, so a failure may leave the file and
// the module apart: the answer says where.
TEST_F(DueDatesOnTheBus, AFailureAfterTheModuleChangedSaysWhereTheFileAndTheModuleDiffer)
{
    const QString failed =
        QStringLiteral("Une erreur s'est produite lors de la génération de l'écheancier : ");
    struct Case {
        const char *fault;
        QStringList options;
        QString where; ///< ends the answer, after "@"
        int rows;      ///< the invoice's schedule rows after the step
        QStringList calls;
    };
    const QString suppr = "ClsProjet.EcheancesSuppr(Kbrfort, F, C, FT000001, true)";
    const Case cases[] = {
        {"a schedule row refused",
         {},
         "Les échéances de la facture ont été supprimées du module financier ; son échéancier "
         "est resté tel qu'il était.",
         1,
         {suppr}},
        {"the module gone at the first due date",
         {"--quit-at", "Cls_Ech.Ecrit"},
         "L'échéancier est écrit ; le module financier n'a pas confirmé l'échéance 1 sur 2 ni les "
         "suivantes, et la facture ne les marque pas comme reprises.",
         2,
         {suppr, "Cls_Ech.Ecrit()"}},
        {"the invoice's flag refused",
         {},
         "Le module financier a pris les échéances de la facture ; la facture ne les marque pas "
         "comme reprises.",
         2,
         {suppr, "Cls_Ech.Ecrit()", "Cls_Ech.Ecrit()"}},
    };
    addTerms("2M", {{50, "VIR", 30, "N", 0, true}, {50, "VIR", 60, "N", 0, true}});
    addTerms("2V", {{50, "", 30, "N", 0, true}, {50, "VIR", 60, "N", 0, true}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        const QString fault = QString::fromLatin1(c.fault);
        newLink();
        startModule(c.options);
        // A second generation: the invoice has a schedule row and, unless its save is what fails,
        // is marked as held by the module.
        db().Execute("DELETE FROM Facture");
        db().Execute("DELETE FROM FinancEcheancier");
        const auto videPermis = [&](bool permis) {
            db().TableDefs()(QStringLiteral("FinancEcheancier"))
                .Fields(QStringLiteral("ModeDeReglement"))
                .SetAllowZeroLength(permis);
        };
        videPermis(true);
        addInvoice("FT000001", "C001", fault.contains("row") ? "2V" : "2M", "31/01/2024", 200, 0);
        addScheduleRow("FC", "FT000001", 1);
        videPermis(!fault.contains("row"));
        {
            auto rs = db().OpenRecordset(QStringLiteral("Facture"));
            rs->Edit();
            rs->Fields(QStringLiteral("EcheanceCreeDansFinanc"))
                .SetValue(runtime::Variant(!fault.contains("flag")));
            rs->Fields(QStringLiteral("Sujet")).SetValue(runtime::Variant::null());
            rs->Update();
            rs->Close();
        }
        db().TableDefs()(QStringLiteral("Facture"))
            .Fields(QStringLiteral("Sujet"))
            .SetRequired(fault.contains("flag"));
        objet->facture().TableFacture.reset(); // reopened with the columns as they are now

        const QString answer = objet->Traite_Echeancier();
        EXPECT_TRUE(answer.startsWith(failed)) << qPrintable(answer);
        EXPECT_TRUE(answer.endsWith("@" + c.where + "(Err_TE)")) << qPrintable(answer);
        EXPECT_EQ(schedule("FC", "FT000001").size(), c.rows);
        EXPECT_EQ(calls("ClsProjet.EcheancesSuppr|Cls_Ech.Ecrit"), c.calls);
        EXPECT_EQ(createdFlag("FT000001"), fault.contains("row"))
            << "cleared before the first due date is sent, set only once the module took all";
        stopModule();
    }
}

} // namespace
