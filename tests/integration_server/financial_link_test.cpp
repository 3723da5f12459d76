#include "integration_server/financial_link.h"

#include "fake_automation.h"
#include "platform/dao/dao_fixture.h"
#include "platform/runtime/conversions.h"

#include <gtest/gtest.h>

using integration_server::LienFinancierModule;
using integration_server::LigneEcheance;
using runtime::Variant;
using testing_support::FakeAutomationClasses;
using testing_support::FakeAutomationObject;

namespace
{

runtime::Date Jour(int y, int m, int d)
{
    return runtime::DateSerial(y, m, d);
}

/// A company database with its financial definition and one customer, and a fake module with
/// its due-date and payment objects, all logging into one list.
class FinancialLink : public dao_test::DaoTest
{
protected:
    std::unique_ptr<dao::Database> db;
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    std::shared_ptr<FakeAutomationClasses> classes = std::make_shared<FakeAutomationClasses>();
    std::shared_ptr<FakeAutomationObject> module =
        std::make_shared<FakeAutomationObject>(QStringLiteral("ClsProjet"), log);
    std::shared_ptr<FakeAutomationObject> ech =
        std::make_shared<FakeAutomationObject>(QStringLiteral("Cls_Ech"), log);
    std::shared_ptr<FakeAutomationObject> reg =
        std::make_shared<FakeAutomationObject>(QStringLiteral("Cls_Reg"), log);
    LienFinancierModule link{classes};

    void SetUp() override
    {
        db = create();
        dao_test::createTable(*db, "DefSteFinancier",
                              {{"Lien", dao::dbBoolean}, {"Dossier", dao::dbText, 50}});
        dao_test::createTable(*db, "ClientDef",
                              {{"Code", dao::dbText, 8, true},
                               {"Compte", dao::dbText, 20},
                               {"CodeBanque", dao::dbText, 5},
                               {"Guichet", dao::dbText, 5},
                               {"CompteBanque", dao::dbText, 11},
                               {"CleRib", dao::dbText, 2},
                               {"Domiciliation", dao::dbText, 30}},
                              {{"Code", "Code", true}});
        auto rs = db->OpenRecordset(QStringLiteral("ClientDef"));
        rs->AddNew();
        for (const auto &[field, value] :
             std::vector<std::pair<const char *, const char *>>{{"Code", "DUPONT"},
                                                                {"Compte", "411DUPONT"},
                                                                {"CodeBanque", "30002"},
                                                                {"Guichet", "00550"},
                                                                {"CompteBanque", "0000157841Z"},
                                                                {"CleRib", "25"},
                                                                {"Domiciliation", "LCL Lyon"}})
            rs->Fields(field).SetValue(QString::fromLatin1(value));
        rs->Update();

        classes->object = module;
        module->answers[QStringLiteral("DossierOuvre")] = [] { return Variant(true); };
        module->answers[QStringLiteral("Dossier")] = [] { return Variant("FIN1"); };
        module->answers[QStringLiteral("EcheancesSuppr")] = [] { return Variant(true); };
        module->members[QStringLiteral("Cls_Ech")] = ech;
        module->members[QStringLiteral("Cls_Reg")] = reg;
        for (auto *o : {ech.get(), reg.get()}) {
            o->answers[QStringLiteral("Lit")] = [] { return Variant(true); };
            o->answers[QStringLiteral("Ecrit")] = [] { return Variant(true); };
        }
        link.Societe = {db.get(), QStringLiteral("/data/DEMO/"), QStringLiteral(" 3 "),
                        QStringLiteral("Kbrfort")};
    }

    void Definition(bool lien, const QString &dossier = QStringLiteral("FIN1"))
    {
        auto rs = db->OpenRecordset(QStringLiteral("DefSteFinancier"));
        rs->AddNew();
        rs->Fields("Lien").SetValue(lien);
        rs->Fields("Dossier").SetValue(dossier);
        rs->Update();
    }

    const QStringList openingCalls = {
        QStringLiteral("ClsProjet.AppClient(Kbrfort)"),
        QStringLiteral("ClsProjet.AppClirorEreert(/data/DEMO/)"),
        QStringLiteral("ClsProjet.Utilisateur()"),
        QStringLiteral("ClsProjet.UtilisateurMachine(_3)"),
        QStringLiteral("ClsProjet.MotdePasse()"),
        QStringLiteral("ClsProjet.MultiDevise(Faux)"),
        QStringLiteral("ClsProjet.DossierOuvre(FIN1, Faux)"),
    };
};

} // namespace

TEST_F(FinancialLink, ALinkedCompanyConnectsAndOpensItsFinancialFile)
{
    Definition(true);
    link.LienFinancierSociete();
    EXPECT_EQ(link.PrefixeFinancier, QStringLiteral("ORVLFINE"));
    EXPECT_EQ(classes->created, QStringList{QStringLiteral("ORVLFINE.ClsProjet")});
    EXPECT_EQ(*log, openingCalls);
    EXPECT_TRUE(link.FinancierConnecte());
}

TEST_F(FinancialLink, AnUnlinkedOrUndefinedCompanyReleasesTheModuleWithoutACall)
{
    for (const bool defined : {false, true}) {
        if (defined)
            Definition(false);
        link.ModuleFinancier = module;
        link.LienFinancierSociete();
        EXPECT_FALSE(link.LienFinancier);
        EXPECT_EQ(link.ModuleFinancier, nullptr);
        EXPECT_FALSE(link.FinancierConnecte());
        EXPECT_TRUE(log->isEmpty());
        EXPECT_TRUE(classes->created.isEmpty());
    }
}

TEST_F(FinancialLink, AMissingModuleAtOpeningLeavesNoLinkSilently)
{
    Definition(true);
    classes->present = false;
    EXPECT_NO_THROW(link.LienFinancierSociete());
    EXPECT_EQ(link.ModuleFinancier, nullptr);
    EXPECT_FALSE(link.FinancierConnecte());
}

TEST_F(FinancialLink, OuvreLienFinancierAnswersEachFailureWithItsTag)
{
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"no definition", [] {}, QStringLiteral("Société non définie(Err_DF)")},
        {"not linked", [&] { Definition(false); }, QString()},
        {"linked", [&] { Definition(true); }, QString()},
        {"module missing",
         [&] {
             Definition(true);
             classes->present = false;
         },
         QStringLiteral("Le module financier n'a pas été trouvé.(Err_DF)")},
        {"file refused",
         [&] {
             Definition(true);
             module->answers[QStringLiteral("DossierOuvre")] = [] { return Variant(false); };
             module->answers[QStringLiteral("MesErreur")] = [] {
                 return Variant("Dossier FIN1 introuvable");
             };
         },
         QStringLiteral("Dossier FIN1 introuvable(Err_DF)")},
        {"no table", [&] { db->TableDefs().Delete(QStringLiteral("DefSteFinancier")); },
         QStringLiteral("(Err_DF)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db.reset();
        QFile::remove(path);
        *log = {};
        classes->present = true;
        link.ModuleFinancier.reset();
        SetUp();
        c.arrange();
        const QString result = link.OuvreLienFinancier();
        if (c.expected == QStringLiteral("(Err_DF)")) {
            EXPECT_TRUE(result.endsWith(c.expected)) << result.toStdString();
            EXPECT_GT(result.size(), c.expected.size());
        } else {
            EXPECT_EQ(result, c.expected);
        }
    }
}

TEST_F(FinancialLink, SupprimeEcheancesFinancierPassesItsNamedArgumentsInOrder)
{
    EXPECT_TRUE(link.SupprimeEcheancesFinancier(nullptr, QStringLiteral("F"),
                                                QStringLiteral("FC0001"), QStringLiteral("C")));
    EXPECT_TRUE(log->isEmpty());
    link.ModuleFinancier = module;
    module->answers[QStringLiteral("EcheancesSuppr")] = [] { return Variant(false); };
    EXPECT_FALSE(link.SupprimeEcheancesFinancier(ech.get(), QStringLiteral("F"),
                                                 QStringLiteral("FC0001"), QStringLiteral("C")));
    EXPECT_EQ(*log,
              QStringList{QStringLiteral("ClsProjet.EcheancesSuppr(Kbrfort, F, C, FC0001, Vrai)")});
}

TEST_F(FinancialLink, LitEcheancesFinancierReadsEveryDueDateAndChecksTheTotal)
{
    struct DueDate {
        const char *date;
        double amount;
        const char *mode;
        bool retention;
    };
    const std::vector<DueDate> dueDates = {{"2024-03-15", 60.0, "C", false},
                                           {"2024-04-15", 40.01, "T", true}};
    size_t cursor = 0;
    ech->answers[QStringLiteral("LitFirst")] = [&] {
        cursor = 0;
        return Variant(cursor < dueDates.size());
    };
    ech->answers[QStringLiteral("LitSuivante")] = [&] {
        ++cursor;
        return Variant(cursor < dueDates.size());
    };
    ech->answers[QStringLiteral("vDateE")] = [&] { return Variant(dueDates[cursor].date); };
    ech->answers[QStringLiteral("vMtDev")] = [&] { return Variant(dueDates[cursor].amount); };
    ech->answers[QStringLiteral("vModeP")] = [&] { return Variant(dueDates[cursor].mode); };
    ech->answers[QStringLiteral("vflRG")] = [&] { return Variant(dueDates[cursor].retention); };
    ech->answers[QStringLiteral("VNumero")] = [&] { return Variant(qint32(cursor + 7)); };

    integration_server::ConditionEcheance condition;
    condition.TypeEffet = QStringLiteral("N");
    condition.NbJour = 30;
    integration_server::Echeancier echeances(2);
    qint16 nombre = -1;
    EXPECT_TRUE(link.LitEcheancesFinancier(ech.get(), QStringLiteral("F"), QStringLiteral("FC1"),
                                           condition, QStringLiteral("C"), echeances, nombre,
                                           runtime::CCur(Variant(100.01))));
    ASSERT_EQ(nombre, 2);
    ASSERT_EQ(echeances.size(), 3u);
    EXPECT_EQ(echeances[1].DateEcheance, Jour(2024, 3, 15));
    EXPECT_EQ(echeances[2].MontantEcheance, runtime::CCur(Variant(40.01)));
    EXPECT_NEAR(echeances[1].PourcentageEcheance, 60.0 / 100.01 * 100.0, 1e-9);
    EXPECT_EQ(echeances[2].ModeDeReglement, QStringLiteral("T"));
    EXPECT_TRUE(echeances[2].FlRG);
    EXPECT_FALSE(echeances[1].EcheanceManuelle);
    EXPECT_EQ(echeances[2].Condition.NbJour, 30);
    // The number read back goes into the next call.
    EXPECT_TRUE(log->contains(QStringLiteral("Cls_Ech.LitSuivante(Kbrfort, F, C, FC1, 7)")));
    EXPECT_EQ(log->constFirst(), QStringLiteral("Cls_Ech.LitFirst(Kbrfort, F, C, FC1, 0)"));

    EXPECT_FALSE(link.LitEcheancesFinancier(ech.get(), QStringLiteral("F"), QStringLiteral("FC1"),
                                            condition, QStringLiteral("C"), echeances, nombre,
                                            runtime::CCur(Variant(100.0))));
    EXPECT_EQ(nombre, 2);

    log->clear();
    EXPECT_TRUE(link.LitEcheancesFinancier(nullptr, QStringLiteral("F"), QStringLiteral("FC1"),
                                           condition, QStringLiteral("C"), echeances, nombre,
                                           runtime::Currency{}));
    EXPECT_TRUE(log->isEmpty());
}

TEST_F(FinancialLink, EcritEcheanceFinancierWritesTheLineAfterLit)
{
    LigneEcheance ligne;
    ligne.DateEcheance = Jour(2024, 4, 30);
    ligne.MontantEcheance = runtime::CCur(Variant(120.5));
    ligne.ModeDeReglement = QStringLiteral("CHQ");
    const auto write = [&](integration_server::AutomationObject *o, const QString &type,
                           const QString &provenance) {
        return link.EcritEcheanceFinancier(o, provenance, QStringLiteral("FC0001"),
                                           Jour(2024, 3, 31), type, QStringLiteral("DUPONT"), ligne,
                                           2, QStringLiteral("Echéance du 30/04/24"),
                                           QStringLiteral("EUR"), nullptr);
    };
    EXPECT_FALSE(write(nullptr, QStringLiteral("C"), QStringLiteral("F")));
    EXPECT_TRUE(write(ech.get(), QString(), QStringLiteral("F")));
    EXPECT_TRUE(write(ech.get(), QStringLiteral("C"), QString()));
    EXPECT_TRUE(log->isEmpty());

    EXPECT_TRUE(write(ech.get(), QStringLiteral("C"), QStringLiteral("F")));
    const QStringList expected = {
        QStringLiteral("Cls_Ech.Lit(Kbrfort, F, C, FC0001, 2, 0)"),
        QStringLiteral("Cls_Ech.vDateE(30/04/2024)"),
        QStringLiteral("Cls_Ech.vLibelle(Echéance du 30/04/24)"),
        QStringLiteral("Cls_Ech.vModeP(CHQ)"),
        QStringLiteral("Cls_Ech.vMtDev(120,5)"),
        QStringLiteral("Cls_Ech.vCodeDev(EUR)"),
        QStringLiteral("Cls_Ech.vCompte(411DUPONT)"),
        QStringLiteral("Cls_Ech.vCode(DUPONT)"),
        QStringLiteral("Cls_Ech.vDateP(31/03/2024)"),
        QStringLiteral("Cls_Ech.vProvApp(E)"),
        QStringLiteral("Cls_Ech.vNumGest(FC0001)"),
        QStringLiteral("Cls_Ech.vRefDoc(FC0001)"),
        QStringLiteral("Cls_Ech.VTypeTiers(C)"),
        QStringLiteral("Cls_Ech.Ecrit()"),
    };
    EXPECT_EQ(*log, expected);

    log->clear();
    ech->answers[QStringLiteral("Lit")] = [] { return Variant(false); };
    EXPECT_FALSE(write(ech.get(), QStringLiteral("C"), QStringLiteral("F")));
    EXPECT_EQ(log->size(), 1);
}

TEST_F(FinancialLink, EcritReglementFinancierMarksADownPaymentOnEveryPath)
{
    const auto write = [&](bool acompte, const QString &code) {
        return link.EcritReglementFinancier(
            reg.get(), true, acompte, QStringLiteral("C"), code, QStringLiteral("F"),
            QStringLiteral("AC0002"), QStringLiteral("EUR"), Jour(2024, 5, 2), Jour(2024, 5, 2),
            runtime::CCur(Variant(80.0)), QStringLiteral(" Avoir AC0002"), QString(), nullptr,
            QString());
    };
    EXPECT_TRUE(write(true, QStringLiteral("DUPONT")));
    const QStringList expected = {
        QStringLiteral("Cls_Reg.Exception(*)"),
        QStringLiteral("Cls_Reg.Lit(Kbrfort, F, C, AC0002)"),
        QStringLiteral("Cls_Reg.vCode(DUPONT)"),
        QStringLiteral("Cls_Reg.vCodeDev(EUR)"),
        QStringLiteral("Cls_Reg.vDateR(02/05/2024)"),
        QStringLiteral("Cls_Reg.vDateE(02/05/2024)"),
        QStringLiteral("Cls_Reg.vFlAvoir(Vrai)"),
        QStringLiteral("Cls_Reg.vFlAcompte(Vrai)"),
        QStringLiteral("Cls_Reg.vLibelle( Avoir AC0002 du 02/05/2024)"),
        QStringLiteral("Cls_Reg.vMtDev(80)"),
        QStringLiteral("Cls_Reg.vRefDoc(AC0002)"),
        QStringLiteral("Cls_Reg.VTypeTiers(C)"),
        QStringLiteral("Cls_Reg.vNumGest(AC0002)"),
        QStringLiteral("Cls_Reg.vRib(1, 30002)"),
        QStringLiteral("Cls_Reg.vRib(2, 00550)"),
        QStringLiteral("Cls_Reg.vRib(3, 0000157841Z)"),
        QStringLiteral("Cls_Reg.vRib(4, 25)"),
        QStringLiteral("Cls_Reg.vCompte(411DUPONT)"),
        QStringLiteral("Cls_Reg.VDomi(LCL Lyon)"),
        QStringLiteral("Cls_Reg.Ecrit()"),
        QStringLiteral("Cls_Reg.Exception()"),
    };
    EXPECT_EQ(*log, expected);

    // Lit refusing: false, and the mark is taken off all the same.
    log->clear();
    reg->answers[QStringLiteral("Lit")] = [] { return Variant(false); };
    EXPECT_FALSE(write(true, QStringLiteral("DUPONT")));
    EXPECT_EQ(*log, (QStringList{QStringLiteral("Cls_Reg.Exception(*)"),
                                 QStringLiteral("Cls_Reg.Lit(Kbrfort, F, C, AC0002)"),
                                 QStringLiteral("Cls_Reg.Exception()")}));

    // Not a down payment: no mark; an unknown customer leaves the bank details empty.
    log->clear();
    reg->answers[QStringLiteral("Lit")] = [] { return Variant(true); };
    EXPECT_TRUE(write(false, QStringLiteral("INCONNU")));
    EXPECT_EQ(log->constFirst(), QStringLiteral("Cls_Reg.Lit(Kbrfort, F, C, AC0002)"));
    EXPECT_TRUE(log->contains(QStringLiteral("Cls_Reg.vRib(1, )")));
    EXPECT_FALSE(log->contains(QStringLiteral("Cls_Reg.Exception()")));

    EXPECT_TRUE(link.EcritReglementFinancier(nullptr, true, true, {}, {}, {}, {}, {}, {}, {}, {},
                                             {}, {}, nullptr, {}));
}

TEST_F(FinancialLink, LitCoordonneesBancairesReadsTheGivenRecordsetOrTheCustomers)
{
    integration_server::CoordonneesBancaires fiche;
    fiche.Compte = QStringLiteral("avant");
    link.LitCoordonneesBancaires(nullptr, QStringLiteral("C"), QStringLiteral("ABSENT"), fiche,
                                 true);
    EXPECT_EQ(fiche.Compte, QStringLiteral("avant"));

    auto rs = db->OpenRecordset(QStringLiteral("ClientDef"));
    link.LitCoordonneesBancaires(rs.get(), QStringLiteral("C"), QStringLiteral("dupont"), fiche,
                                 false);
    EXPECT_EQ(fiche.Compte, QStringLiteral("411DUPONT"));
    EXPECT_TRUE(fiche.CodeBanque.isEmpty());
}

TEST(TypeFinancierDocEtendu, GivesFForCustomerAndSupplierInvoicesAndCreditNotes)
{
    for (const char *type : {"FC", "AC", "FF", "AF"})
        EXPECT_EQ(integration_server::TypeFinancierDocEtendu(QString::fromLatin1(type)),
                  QStringLiteral("F"));
    for (const char *type : {"", "fc", "RC", "Af", "DV"})
        EXPECT_EQ(integration_server::TypeFinancierDocEtendu(QString::fromLatin1(type)), QString());
}
