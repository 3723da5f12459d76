#include "server_fixture.h"
#include "support/other_process.h"
#include "support/raised_error.h"
#include "task_table.h"

#include "editions/company_files.h"
#include "integration_server/cls_projet.h"
#include "integration_server/configuration.h"
#include "platform/dao/dao.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

using namespace integration_server;
using namespace server_test;
using runtime::Variant;

namespace
{

using testing_support::EntreeTache;
constexpr auto entry = EntreeTache;

const QString NoCompany = QStringLiteral("Aucun dossier n'est ouvert.");

/// A data folder with Fortem.ini and Plenar V9 company files, and the objects' server state
/// pointed at it.
class ClsProjetTest : public DataFolderTest
{
protected:
    editions::CompanyFile company(const QString &code, editions::CompanyFileOptions options = {})
    {
        return editions::BuildCompanyFile(dataFolder() + code, editions::Edition::PlenarV9,
                                          options);
    }

    std::unique_ptr<ClsProjet> create()
    {
        QString erreur;
        auto objet = ClsProjet::Cree(etat, erreur);
        EXPECT_TRUE(objet) << qPrintable(erreur);
        return objet;
    }

    Variant open(ClsProjet &objet, const QString &code)
    {
        objet.AppClient_Dossier(code);
        return objet.AppClient_OuvreDossier();
    }

    /// The entries in use of the task table, in table order.
    QList<QByteArray> entries() const
    {
        return testing_support::EntreesUtilisees(dataFolder() + "TacheRes.Dat");
    }

    QString mainIni(const QString &section, const QString &key) const
    {
        QString out;
        ini::GetPrivateProfileString(section, key, QStringLiteral("<absent>"), out, 500,
                                     dataFolder() + "Fortem.ini");
        return out;
    }

    /// Sets fields of the first DefSte record.
    static void editDefSte(const QString &database,
                           const std::vector<std::pair<QString, Variant>> &values)
    {
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(database);
        auto rs = db->OpenRecordset(QStringLiteral("DefSte"));
        rs->Edit();
        for (const auto &[name, value] : values)
            rs->Fields(name).SetValue(value);
        rs->Update();
        rs->Close();
        db->Close();
    }
};

TEST_F(ClsProjetTest, OpensACompanyWithItsSettingsAndClaimsItForTheStation)
{
    company("SOC1");
    auto objet = create();
    EXPECT_TRUE(open(*objet, "soc1").isEmpty());

    const Societe &s = objet->societe();
    EXPECT_EQ(s.CodeSociete, "SOC1");
    EXPECT_EQ(s.RepSociete, dataFolder() + "SOC1/");
    EXPECT_EQ(s.FichierIniSociete, dataFolder() + "SOC1/Ste.ini");
    ASSERT_TRUE(s.BaseSociete);
    EXPECT_EQ(s.RaisonSociale, "Bâtiment Martin SARL");
    EXPECT_EQ(s.CodeMonnaie, "E");
    EXPECT_DOUBLE_EQ(s.TauxEuro, 6.55957);
    EXPECT_EQ(s.DecQte, 2);
    EXPECT_EQ(s.FormatQte, "#,0.00;;#");

    const ParametresSociete &p = s.Parametres;
    EXPECT_DOUBLE_EQ(p.FgF, 12);
    EXPECT_DOUBLE_EQ(p.FgMO, 15);
    EXPECT_DOUBLE_EQ(p.FgMat, 10);
    EXPECT_DOUBLE_EQ(p.Ben, 20);
    EXPECT_DOUBLE_EQ(p.RG, 5);
    EXPECT_DOUBLE_EQ(p.TauxEuro, 6.55957);
    EXPECT_TRUE(p.DossierEuro);
    EXPECT_EQ(p.ModeCalcPVOuv, "C");
    EXPECT_TRUE(p.VisuFamArbo);
    EXPECT_FALSE(p.RechOuvDefaut);
    EXPECT_TRUE(p.TempsMat);
    EXPECT_FALSE(p.EdtMono);
    EXPECT_TRUE(p.StockFacture);
    EXPECT_EQ(p.Entier8, 8);
    EXPECT_EQ(p.LettreN, "N");
    EXPECT_EQ(p.Comptes[0], "604000");
    EXPECT_EQ(p.Comptes[1], "641000");
    EXPECT_EQ(p.Comptes[2], "606000");
    EXPECT_EQ(p.Comptes[3], "706000000");
    EXPECT_EQ(p.ListeEtatsDevis, "&0 - En cours;&1 - Accepté;&2 - Refusé;#F");
    EXPECT_EQ(p.ListeEtatsDevisCodes, "'0:En cours;1:Accepté;2:Refusé");

    EXPECT_EQ(entries(), QList<QByteArray>{entry("SOC1", "-1", 'A')});
    EXPECT_EQ(objet->taches().droits().ListeConflitsTache56.value(0), "56");
    objet.reset();
    EXPECT_TRUE(entries().isEmpty()) << "release frees the claim";
}

TEST_F(ClsProjetTest, OpeningAnotherCompanyClosesThePreviousAndRetiresItsClaim)
{
    company("SOC1");
    editions::CompanyFileOptions autre;
    autre.companyName = QStringLiteral("Autre SA");
    company("SOC2", autre);
    auto objet = create();

    ASSERT_TRUE(open(*objet, "SOC1").isEmpty());
    EXPECT_EQ(entries(), QList<QByteArray>{entry("SOC1", "-1", 'A')});

    ASSERT_TRUE(open(*objet, "SOC2").isEmpty());
    EXPECT_EQ(entries(), QList<QByteArray>{entry("SOC2", "-1", 'A')});
    EXPECT_EQ(objet->societe().RaisonSociale, "Autre SA");
    EXPECT_EQ(QFileInfo(objet->societe().BaseSociete->Name()).dir().dirName(), "SOC2");

    ASSERT_TRUE(open(*objet, "SOC1").isEmpty());
    EXPECT_EQ(entries(), QList<QByteArray>{entry("SOC1", "-1", 'A')});

    // The previous database is really closed: the file can be replaced.
    EXPECT_TRUE(QFile::remove(dataFolder() + "SOC2/Fortem.mdb"));
}

TEST_F(ClsProjetTest, FailedOpeningLeavesNoCompanyAndEveryProcessingMemberRefuses)
{
    company("SOC1");
    QDir(dataFolder()).mkpath("VIDE");
    auto objet = create();
    ASSERT_TRUE(open(*objet, "SOC1").isEmpty());

    const QString expected =
        "Une erreur s'est produite lors de l'ouverture du dossier (Err:0).(Err_FL)";
    EXPECT_EQ(runtime::CStr(open(*objet, "VIDE")), expected);
    EXPECT_EQ(objet->societe().DerniereErreur + "(Err_FL)", expected);
    EXPECT_FALSE(objet->societe().Ouverte());
    EXPECT_FALSE(objet->societe().BaseSociete);
    EXPECT_TRUE(entries().isEmpty()) << "the previous company's claim is retired";
    EXPECT_EQ(mainIni("Poste : 00", "DerSoc"), "-");

    bool flag = false;
    struct Case {
        std::function<QString()> call;
        QString tag;
    };
    const Case cases[] = {
        {[&] { return objet->Traite_Echeancier(); }, "(Err_TE)"},
        {[&] { return objet->Traite_LaFacture(flag); }, "(Err_TLF)"},
        {[&] { return objet->Traite_LaLigne(1); }, "(Err_TLL)"},
        {[&] { return objet->Traite_PutLigne("F1"); }, "(Err_TPL)"},
        {[&] { return objet->Traite_RecalculComplet(); }, "(Err_TRC)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), NoCompany + c.tag);
}

TEST_F(ClsProjetTest, CodesOutsideTheSuitesAreRefusedBeforeAnyFileIsTouched)
{
    company("SOC1");
    auto objet = create();
    ASSERT_TRUE(open(*objet, "SOC1").isEmpty());
    const QString projet = programFolder() + "PROJET.INI";
    ASSERT_TRUE(QFile::remove(projet));

    for (const char *code : {"", "../SOC1", "SOC 1", "SOC1/", "NEUFCHARS", "SOC.1", "É1", "~"}) {
        SCOPED_TRACE(code);
        const QString result = runtime::CStr(open(*objet, QString::fromUtf8(code)));
        EXPECT_TRUE(result.endsWith("(Err_FL)")) << qPrintable(result);
        EXPECT_EQ(result, objet->societe().DerniereErreur + "(Err_FL)");
        EXPECT_FALSE(objet->societe().Ouverte());
        EXPECT_TRUE(entries().isEmpty());
    }
    EXPECT_EQ(mainIni("Poste : 00", "DerSoc"), "<absent>");
    EXPECT_FALSE(QFile::exists(projet)) << "the initialisation did not run";

    for (const char *code : {"A", "SOC-1_B", "abcdefgh"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(runtime::CStr(open(*objet, QString::fromUtf8(code))),
                  "Une erreur s'est produite lors de l'ouverture du dossier (Err:0).(Err_FL)")
            << "a valid code without a company file";
    }
}

TEST_F(ClsProjetTest, AnotherStationsExclusiveTaskRefusesTheOpening)
{
    company("SOC1");
    auto objet = create();
    Poste autre(ParametresPostesServeur(etat));
    QString erreur;
    ASSERT_TRUE(autre.InitTache(20, erreur));
    ASSERT_EQ(autre.LettrePoste(), "B");
    ASSERT_EQ(autre.ReserveTache("SOC1", "X 4", QString(), erreur).etat,
              Reservation::Etat::Accordee);
    QFile users(dataFolder() + "LOGUTIL.DAT");
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    users.write(QByteArray(20, ' ') + QByteArray("PAUL").leftJustified(20, ' '));
    users.close();

    const QString refus = QStringLiteral(
        "Traitement non autorisé pour l'instant.@@Travail en cours sur le poste 'PAUL'.");
    EXPECT_EQ(runtime::CStr(open(*objet, "SOC1")), refus + "(Err_FL)");
    EXPECT_EQ(objet->societe().DerniereErreur, refus);
    EXPECT_FALSE(objet->societe().Ouverte());
    EXPECT_EQ(entries(), QList<QByteArray>{entry("SOC1", "X 4", 'B')});

    autre.RetireTache("SOC1", "X 4");
    EXPECT_TRUE(open(*objet, "SOC1").isEmpty()) << "once the exclusive work is over";
}

TEST_F(ClsProjetTest, AnOpeningThatTheServersEndCutsShortSaysTheServerIsStopping)
{
    company("SOC1");
    const QString stop = QStringLiteral("Le serveur s'arrête : l'opération est abandonnée.");
    const struct {
        const char *what;
        std::function<void()> hold; // what another process holds while the server ends
    } cases[] = {
        {"company file held by a process closing it",
         [&] {
             // The last process out holds the lock file's first byte to itself.
             const int fd = ::open(QFile::encodeName(dataFolder() + "SOC1/Fortem.ldb"),
                                   O_RDWR | O_CREAT | O_CLOEXEC, 0666);
             struct flock lock {
             };
             lock.l_type = F_WRLCK;
             lock.l_whence = SEEK_SET;
             lock.l_len = 1;
             if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0)
                 _exit(10);
         }},
        {"task table held by another station",
         [&] {
             static Poste autre(ParametresPostesServeur(etat));
             QString erreur;
             if (!autre.VerrouilleTaches(erreur))
                 _exit(10);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int answer[2];
        ASSERT_EQ(pipe(answer), 0);
        // The stop lasts for the rest of the process: it is made in a child of the test.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(answer[0]);
            auto objet = create();
            c.hold();
            dao::InterruptWaits();
            QString said = runtime::CStr(open(*objet, "SOC1"));
            for (const Shown &s : shown)
                said += QLatin1Char('\n') + s.text;
            const QByteArray bytes = said.toUtf8();
            _exit(::write(answer[1], bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0
                                                                                              : 11);
        }
        ::close(answer[1]);
        EXPECT_EQ(testing_support::WaitBounded(child, 20000), 0);
        QFile reply;
        ASSERT_TRUE(reply.open(answer[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        const QString said = QString::fromUtf8(reply.readAll());
        // The answer says why, and so does a line on standard error.
        EXPECT_EQ(said, stop + "(Err_FL)\n" + stop);
    }
}

TEST_F(ClsProjetTest, EmptyCompanySettingsGiveTheDefaultNameAndFrancs)
{
    editions::CompanyFileOptions options;
    options.rows = false;
    company("VIDE", options);
    auto objet = create();
    ASSERT_TRUE(open(*objet, "VIDE").isEmpty());
    EXPECT_EQ(objet->societe().RaisonSociale, "Société à définir");
    EXPECT_EQ(objet->societe().CodeMonnaie, "F");
    EXPECT_EQ(objet->societe().Parametres.ListeEtatsDevis, ";#F");
    EXPECT_EQ(objet->societe().Parametres.ListeEtatsDevisCodes, "");
}

TEST_F(ClsProjetTest, FormatsFollowTheDecimalsAndQuoteStatesStopAtTheFirstEmptyLabel)
{
    const auto file = company("SOC1");
    editDefSte(file.database, {{"DecQte", Variant(quint8(0))},
                               {"DecPU", Variant(quint8(3))},
                               {"DecPTot", Variant(quint8(1))},
                               {"DossierEuro", Variant(false)},
                               {"EtatDevis0", Variant("A")},
                               {"EtatDevis1", Variant("B")},
                               {"EtatDevis2", Variant("")},
                               {"EtatDevis3", Variant("D")}});
    auto objet = create();
    ASSERT_TRUE(open(*objet, "SOC1").isEmpty());
    const Societe &s = objet->societe();
    EXPECT_EQ(s.FormatQte, "#,0;;#");
    EXPECT_EQ(s.FormatPU, "#,0.000;;#");
    EXPECT_EQ(s.FormatPTot, "#,0.0;;#");
    EXPECT_EQ(s.CodeMonnaie, "F");
    EXPECT_EQ(s.Parametres.ListeEtatsDevis, "&0 - A;&1 - B;#F");
    EXPECT_EQ(s.Parametres.ListeEtatsDevisCodes, "'0:A;1:B");
}

TEST_F(ClsProjetTest, NumberedCopiesAreRenamedByTheFirstCallAndOpenedByTheSecond)
{
    const auto file = company("SOC3");
    const QString rep = file.folder;
    ASSERT_TRUE(QFile::rename(rep + "Fortem.mdb", rep + "Fortem01.mdb"));
    ASSERT_TRUE(QFile::rename(rep + "Ste.dat", rep + "Ste02.dat"));
    ASSERT_TRUE(QFile::rename(file.ini, rep + "Ste01.ini"));
    auto objet = create();

    EXPECT_TRUE(runtime::CStr(open(*objet, "SOC3")).endsWith("(Err_FL)"));
    EXPECT_FALSE(objet->societe().Ouverte());
    EXPECT_TRUE(QFile::exists(rep + "Fortem.mdb"));
    EXPECT_TRUE(QFile::exists(rep + "Ste.dat"));
    EXPECT_TRUE(QFile::exists(rep + "Ste.ini"));
    EXPECT_FALSE(QFile::exists(rep + "Fortem01.mdb"));

    EXPECT_TRUE(open(*objet, "SOC3").isEmpty());
    EXPECT_EQ(objet->societe().CodeSociete, "SOC3");
}

TEST_F(ClsProjetTest, TwoObjectsKeepTheirOwnCompaniesAndValues)
{
    company("SOC1");
    editions::CompanyFileOptions autre;
    autre.companyName = QStringLiteral("Autre SA");
    company("SOC2", autre);
    auto a = create();
    auto b = create();
    ASSERT_TRUE(open(*a, "SOC1").isEmpty());
    ASSERT_TRUE(open(*b, "SOC2").isEmpty());
    a->Ligne_Code("art1");
    b->Ligne_Code("art2");

    EXPECT_EQ(a->societe().RaisonSociale, "Bâtiment Martin SARL");
    EXPECT_EQ(b->societe().RaisonSociale, "Autre SA");
    EXPECT_EQ(a->donnees().Ligne_Code, "ART1");
    EXPECT_EQ(b->donnees().Ligne_Code, "ART2");
    EXPECT_EQ(entries(), (QList<QByteArray>{entry("SOC1", "-1", 'A'), entry("SOC2", "-1", 'A')}));

    a.reset();
    EXPECT_EQ(entries(), QList<QByteArray>{entry("SOC2", "-1", 'A')});
    EXPECT_TRUE(b->societe().BaseSociete->IsOpen());
    EXPECT_NE(b->Traite_LaLigne(1), NoCompany + "(Err_TLL)") << "b keeps its company";
}

TEST_F(ClsProjetTest, PropertiesStoreTheirValuesAndAFailedConversionStoresNothing)
{
    auto objet = create();
    objet->Entete_EURO(2);
    EXPECT_TRUE(objet->donnees().Entete_EURO);
    objet->Entete_EURO(0);
    EXPECT_FALSE(objet->donnees().Entete_EURO);
    objet->Entete_EURO(-1);
    EXPECT_TRUE(objet->donnees().Entete_EURO);

    objet->Ligne_Libelle("Pose de Carrelage");
    objet->Entete_Client("c001");
    objet->Ligne_Type("a");
    objet->AppClient_Dossier("soc1");
    EXPECT_EQ(objet->donnees().Ligne_Libelle, "Pose de Carrelage");
    EXPECT_EQ(objet->donnees().Entete_Client, "C001");
    EXPECT_EQ(objet->donnees().Ligne_Type, "A");
    EXPECT_EQ(objet->donnees().AppClient_Dossier, "SOC1");

    objet->Ligne_Intervention("12");
    objet->Ligne_Tva("5,5");
    EXPECT_EQ(objet->donnees().Ligne_Intervention, 12);
    EXPECT_DOUBLE_EQ(objet->donnees().Ligne_Tva, 5.5);
    for (const char *bad : {"abc", ""}) {
        EXPECT_THROW(objet->Ligne_Intervention(bad), runtime::Error);
        EXPECT_THROW(objet->Ligne_Tva(bad), runtime::Error);
    }
    EXPECT_EQ(objet->donnees().Ligne_Intervention, 12);
    EXPECT_DOUBLE_EQ(objet->donnees().Ligne_Tva, 5.5);
}

TEST_F(ClsProjetTest, ReturningTheInvoiceCodeEndsItsTask)
{
    company("SOC1");
    auto objet = create();
    EXPECT_EQ(runtime::CStr(objet->Traite_RetourneCodeFac()), "") << "before any invoice";

    ASSERT_TRUE(open(*objet, "SOC1").isEmpty());
    QString erreur;
    ASSERT_EQ(objet->taches().AjouteTacheParametres(
                  "SOC1", 56, "F0009", objet->taches().droits().ListeConflitsTache56, erreur),
              "");
    objet->facture().CodeFacture = "F0009";
    EXPECT_EQ(entries(),
              (QList<QByteArray>{entry("SOC1", "-1", 'A'), entry("SOC1", "56=F0009", 'A')}));

    EXPECT_EQ(runtime::CStr(objet->Traite_RetourneCodeFac()), "F0009");
    EXPECT_EQ(entries(), QList<QByteArray>{entry("SOC1", "-1", 'A')});
}

TEST_F(ClsProjetTest, TheFinancialLinkRunsAtOpeningAndItsErrorFailsIt)
{
    company("SOC1");
    auto objet = create();
    QStringList seen;
    objet->LienFinancierSociete = [&](ClsProjet &o) {
        seen.append(o.societe().CodeSociete);
        if (seen.size() == 2)
            runtime::Raise(429);
    };
    EXPECT_TRUE(open(*objet, "SOC1").isEmpty());
    EXPECT_EQ(runtime::CStr(open(*objet, "SOC1")),
              "Une erreur s'est produite lors de l'ouverture du dossier (Err:429).(Err_FL)");
    EXPECT_EQ(seen, (QStringList{"SOC1", "SOC1"}));
    EXPECT_FALSE(objet->societe().Ouverte());
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(ClsProjetTest, CreationAndOpeningTellWhyTheInitialisationFailed)
{
    const QString why = "Le répertoire " + folder.file("Absent/") +
                        "@indiqué sur la ligne de commande n'est pas correct.@Veuillez le "
                        "modifier.@Erreur sur OrvInit";
    const QStringList arguments = etat.Arguments;
    etat.Arguments = {QStringLiteral("/CH:") + folder.file("Absent/")};
    QString erreur;
    EXPECT_FALSE(ClsProjet::Cree(etat, erreur));
    // The caller is told why, as the server's side is.
    EXPECT_EQ(erreur, why);
    EXPECT_FALSE(QFile::exists(dataFolder() + "TacheRes.Dat"));

    // The data folder is gone by the time an object opens a company.
    etat.Arguments = arguments;
    company("SOC1");
    auto objet = create();
    etat.Arguments = {QStringLiteral("/CH:") + folder.file("Absent/")};
    EXPECT_EQ(runtime::CStr(open(*objet, "SOC1")), why + "(Err_FL)");
    EXPECT_FALSE(objet->societe().Ouverte());
    EXPECT_FALSE(QFile::exists(folder.file("Absent")));
}

TEST_F(ClsProjetTest, AFailedStationSaysWhyTheCreationFailed)
{
    const QString suffix = QStringLiteral("@Erreur sur initialisation des taches (InitTache)");
    QString erreur;
    {
        // Twenty stations hold every slot of the data folder.
        ParametresPostes autres = ParametresPostesServeur(etat);
        autres.RepDonnees = dataFolder();
        std::vector<std::unique_ptr<Poste>> stations;
        for (int i = 0; i < 20; ++i) {
            stations.push_back(std::make_unique<Poste>(autres));
            ASSERT_TRUE(stations.back()->InitTache(20, erreur));
        }
        EXPECT_FALSE(ClsProjet::Cree(etat, erreur));
        EXPECT_EQ(erreur, "Les 20 postes de travail sont tous occupés." + suffix);
    }
    // The task file cannot be opened: the lock's code tells it.
    ASSERT_TRUE(QFile::remove(dataFolder() + "TacheRes.Dat"));
    ASSERT_TRUE(QDir(dataFolder()).mkdir("TacheRes.Dat"));
    EXPECT_FALSE(ClsProjet::Cree(etat, erreur));
    EXPECT_TRUE(erreur.startsWith("Erreur de lock n°-")) << qPrintable(erreur);
    EXPECT_TRUE(erreur.endsWith("OTache" + suffix)) << qPrintable(erreur);
}

TEST_F(ClsProjetTest, TheClassServerProgramStartsWithItsSwitchWhenOneIsConfigured)
{
    company("SOC1");
    const QString script = folder.file("orvcls.sh");
    const QString out = folder.file("orvcls.out");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$@\" >> '" + out.toUtf8() + "'\n");
    }
    QFile::setPermissions(script,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto objet = create();

    ASSERT_TRUE(open(*objet, "SOC1").isEmpty());
    EXPECT_FALSE(QFile::exists(out)) << "none configured";

    etat.ProgrammeServeurClasses = script;
    ASSERT_TRUE(open(*objet, "SOC1").isEmpty());
    QByteArray lines;
    for (int i = 0; i < 500 && lines.count('\n') < 2; ++i) {
        QThread::msleep(10);
        QFile f(out);
        if (f.open(QIODevice::ReadOnly))
            lines = f.readAll();
    }
    EXPECT_EQ(lines, "/KBRFort.clsprojet\n/KBRFort.clsprojet\n");
}

} // namespace
