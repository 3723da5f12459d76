#include "integration_server/financial_link.h"

#include "platform/dao/dao_fixture.h"
#include "recording_module.h"
#include "support/private_bus.h"


#include <gtest/gtest.h>

using integration_server::LienFinancierModule;
using runtime::Variant;
using testing_support::PrivateBus;

namespace
{

/// The link through the session bus to the recording stand-in module, started by the test.
class FinancialLinkOnTheBus : public dao_test::DaoTest
{
protected:
    PrivateBus bus;
    server_test::RecordingModule module{folder.file(QStringLiteral("calls.log"))};
    std::unique_ptr<dao::Database> db;
    LienFinancierModule link{integration_server::SessionBusClasses()};

    void SetUp() override
    {
        ASSERT_TRUE(bus.isValid());
        db = create();
        dao_test::createTable(*db, "DefSteFinancier",
                              {{"Lien", dao::dbBoolean}, {"Dossier", dao::dbText, 50}});
        dao_test::createTable(*db, "ClientDef",
                              {{"Code", dao::dbText, 8, true}, {"Compte", dao::dbText, 20}},
                              {{"Code", "Code", true}});
        auto rs = db->OpenRecordset(QStringLiteral("DefSteFinancier"));
        rs->AddNew();
        rs->Fields("Lien").SetValue(true);
        rs->Fields("Dossier").SetValue(QStringLiteral("FIN1"));
        rs->Update();
        link.Societe = {db.get(), QStringLiteral("/data/DEMO/"), QStringLiteral("3"),
                        QStringLiteral("Kbrfort")};
    }
    void TearDown() override
    {
        link.LibereModuleFinancier();
        module.stop();
    }

    void StartModule(const QStringList &options = {}) { module.start(options); }
    QStringList Calls() const { return module.calls(); }
};

} // namespace

TEST_F(FinancialLinkOnTheBus, OpensTheFinancialFileAndWritesADueDateByName)
{
    StartModule();
    link.LienFinancierSociete();
    EXPECT_TRUE(link.FinancierConnecte());
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("ClsProjet.AppClient(Kbrfort)"),
                                    QStringLiteral("ClsProjet.AppClirorEreert(/data/DEMO/)"),
                                    QStringLiteral("ClsProjet.Utilisateur()"),
                                    QStringLiteral("ClsProjet.UtilisateurMachine(_3)"),
                                    QStringLiteral("ClsProjet.MotdePasse()"),
                                    QStringLiteral("ClsProjet.MultiDevise(false)"),
                                    QStringLiteral("ClsProjet.DossierOuvre(FIN1, false)"),
                                    QStringLiteral("ClsProjet.Dossier()")}));

    auto ech = link.ModuleFinancier->Member(QStringLiteral("Cls_Ech"));
    integration_server::LigneEcheance ligne;
    ligne.DateEcheance = runtime::DateSerial(2024, 4, 30);
    ligne.MontantEcheance = runtime::CCur(Variant(120.5));
    ligne.ModeDeReglement = QStringLiteral("CHQ");
    EXPECT_TRUE(link.EcritEcheanceFinancier(
        ech.get(), QStringLiteral("F"), QStringLiteral("FC0001"), runtime::DateSerial(2024, 3, 31),
        QStringLiteral("C"), QStringLiteral("DUPONT"), ligne, 1, QStringLiteral("Echéance"),
        QStringLiteral("EUR"), nullptr));
    const QStringList calls = Calls().mid(8);
    ASSERT_EQ(calls.size(), 15);
    EXPECT_EQ(calls[0], QStringLiteral("ClsProjet.Cls_Ech()"));
    EXPECT_EQ(calls[1], QStringLiteral("Cls_Ech.Lit(Kbrfort, F, C, FC0001, 1, 0)"));
    EXPECT_EQ(calls[2], QStringLiteral("Cls_Ech.vDateE(2024-04-30)"));
    EXPECT_EQ(calls[5], QStringLiteral("Cls_Ech.vMtDev(120.5)"));
    EXPECT_EQ(calls[14], QStringLiteral("Cls_Ech.Ecrit()"));
}

TEST_F(FinancialLinkOnTheBus, ARefusedFileAndAFailedRemovalComeBackFromTheModule)
{
    StartModule({QStringLiteral("--refuse-dossier"), QStringLiteral("Dossier FIN1 verrouillé"),
                 QStringLiteral("--fail-suppr")});
    EXPECT_EQ(link.OuvreLienFinancier(), QStringLiteral("Dossier FIN1 verrouillé(Err_DF)"));
    EXPECT_FALSE(link.FinancierConnecte());
    auto ech = link.ModuleFinancier->Member(QStringLiteral("Cls_Ech"));
    EXPECT_FALSE(link.SupprimeEcheancesFinancier(ech.get(), QStringLiteral("F"),
                                                 QStringLiteral("FC0001"), QStringLiteral("C")));
    EXPECT_EQ(Calls().constLast(),
              QStringLiteral("ClsProjet.EcheancesSuppr(Kbrfort, F, C, FC0001, true)"));
}

TEST_F(FinancialLinkOnTheBus, ReadsTheModulesDueDates)
{
    StartModule(
        {QStringLiteral("--due-dates"), QStringLiteral("2024-03-15,60,C,0;2024-04-15,40.01,T,1")});
    link.LienFinancierSociete();
    auto ech = link.ModuleFinancier->Member(QStringLiteral("Cls_Ech"));
    integration_server::Echeancier echeances(1);
    qint16 nombre = 0;
    EXPECT_TRUE(link.LitEcheancesFinancier(ech.get(), QStringLiteral("F"), QStringLiteral("FC1"),
                                           {}, QStringLiteral("C"), echeances, nombre,
                                           runtime::CCur(Variant(100.01))));
    ASSERT_EQ(nombre, 2);
    EXPECT_EQ(echeances[2].DateEcheance, runtime::DateSerial(2024, 4, 15));
    EXPECT_EQ(echeances[2].MontantEcheance, runtime::CCur(Variant(40.01)));
    EXPECT_TRUE(echeances[2].FlRG);
    EXPECT_TRUE(Calls().contains(QStringLiteral("Cls_Ech.LitSuivante(Kbrfort, F, C, FC1, 1)")));
}

TEST_F(FinancialLinkOnTheBus, AnAbsentModuleTakesTheNotFoundPath)
{
    EXPECT_EQ(link.OuvreLienFinancier(),
              QStringLiteral("Le module financier n'a pas été trouvé.(Err_DF)"));
    EXPECT_EQ(link.ModuleFinancier, nullptr);
    EXPECT_NO_THROW(link.LienFinancierSociete());
    EXPECT_FALSE(link.FinancierConnecte());
}
