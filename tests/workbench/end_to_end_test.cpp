// Whole runs through the window headless, from the edition choice to the delivered company file:
// contractor files converted step by step into Vantor V9, a delivery that fails, and small-business
// files copied into Vantor V9 with their eligibility analysis.

#include "framework/utilities.h"
#include "platform/ini/private_profile.h"
#include "support/fake_services.h"
#include "workbench/copy_drivers.h"
#include "workbench/menu_scene.h"
#include "workbench/step_driver.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace
{

using editions::Edition;
using testing_support::DuringRun;
using testing_support::MenuScene;
using testing_support::ProcessEvents;
using workbench::ColConvertis;
using workbench::ColExistants;
using workbench::FrmMenu;

const QString Termine = QStringLiteral("i#La conversion est terminée.");

QStringList filesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort(Qt::CaseInsensitive);
    return names;
}

std::map<QString, QByteArray> contentOf(const QString &folder)
{
    std::map<QString, QByteArray> content;
    for (const QString &name : filesOf(folder)) {
        QFile f(folder + QLatin1Char('/') + name);
        content[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return content;
}

int count(const QStringList &texts, const QString &prefix)
{
    int n = 0;
    for (const QString &t : texts)
        n += t.startsWith(prefix) ? 1 : 0;
    return n;
}

int rowsOf(const QString &database, const QString &sql)
{
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(database, {}, true);
    const int n = db->OpenRecordset(sql)->RecordCount();
    db->Close();
    return n;
}

/// The Vantor V9 template in the scene's own program folder, its links to other programs filled
/// in so that the clean-up has something to cut.
void makeTemplate(MenuScene &scene)
{
    const QString folder = scene.programme + QStringLiteral("BaseQOR");
    editions::BuildTemplate(folder, Edition::VantorV9);
    testing_support::Execute(
        folder + QStringLiteral("/Tecmo.mdb"),
        {QStringLiteral(
             "INSERT INTO DefStePaye (Rep, Soc, Logiciel) VALUES ('C:\\PAYE', 'S1', 'Paie')"),
         QStringLiteral("INSERT INTO DefSteFinancier (Lien, Dossier) VALUES (True, 'C:\\FIN')"),
         QStringLiteral(
             "INSERT INTO DefSteCompta (Rep, Soc, TypeFicTrans) VALUES ('C:\\CPTA', 'S1', 'A')"),
         QStringLiteral(
             "INSERT INTO CorresPaye (Ordre, CodeTec, CodePaye) VALUES (1, 'MO', 'P1')")});
}

/// Chooses the editions by their letters, types the folders and the code, presses Valider with
/// the messages answered by `answers` (by default "&Oui" to the conversion question) and lets
/// the run end.
void runThroughWindow(MenuScene &scene, const char *originLetter, const char *destinationLetter,
                      const QString &source, const std::vector<int> &answers = {1})
{
    FrmMenu &menu = scene.Open();
    scene.Choose(menu.Origine(), QString::fromUtf8(originLetter));
    scene.Choose(menu.Destination(), QString::fromUtf8(destinationLetter));
    scene.Fill();
    menu.Saisie()(0).SetValue(source);
    for (int answer : answers)
        scene.box.answer({answer});
    menu.Bouton()(1).click();
    ProcessEvents();
}

TEST(EndToEnd, ContractorFilesAreConvertedIntoVantor)
{
    struct Case {
        const char *name;
        Edition edition;
        std::optional<QString> version;
        const char *letter;
        const char *label;
        const char *companyFolder; // under the scene's data folder with blanks and an apostrophe
        std::vector<qint16> whole; // steps whose source rows are all copied
    };
    const Case cases[] = {
        {"below 13000",
         Edition::FortemanV1,
         QStringLiteral("1.2.0"),
         "b",
         "Tecmora FORTEMAN V1.xx",
         "SOC1",
         {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14, 15, 17, 18, 21, 23, 25, 26, 27, 28, 29, 31, 32}},
        {"70000 and above",
         Edition::FortemanV7,
         std::nullopt,
         "n",
         "Tecmora FORTEMAN V7.xx",
         "SOC1",
         {2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 25, 26, 27, 31, 32}},
        {"a company folder with blanks and an apostrophe",
         Edition::FortemanV7,
         std::nullopt,
         "n",
         "Tecmora FORTEMAN V7.xx",
         "L'atelier de Jean",
         {2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 25, 26, 27, 31, 32}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene scene;
        makeTemplate(scene);
        scene.MakeDataFolder();
        editions::CompanyFileOptions options;
        options.version = c.version;
        QDir().mkpath(scene.anciennes);
        const QString source =
            scene.anciennes + QLatin1Char('/') + QString::fromUtf8(c.companyFolder);
        editions::BuildCompanyFile(source, c.edition, options);
        const auto sourceBefore = contentOf(source);

        runThroughWindow(scene, c.letter, "b", source);
        FrmMenu &menu = *scene.menu;

        const QString nouveau = scene.donnees + QStringLiteral("/NOUV1");
        ASSERT_EQ(scene.box.texts().size(), 2) << scene.box.texts().join("|").toStdString();
        EXPECT_EQ(scene.box.texts().last(), workbench::TexteConversionTerminee(source, nouveau));
        EXPECT_EQ(filesOf(nouveau),
                  (QStringList{"Date.Mdb", "PrmEdt.Mdb", "Ste.dat", "Ste.ini", "Tecmo.mdb"}));
        EXPECT_EQ(filesOf(scene.programme + QStringLiteral("Qor")), QStringList());
        EXPECT_EQ(contentOf(source), sourceBefore);

        // Every row shows its counts and the picture of its status; the generic copies are whole.
        const framework::RunState &state = menu.State();
        for (qint16 step = 1; step <= framework::NombreEtapes; ++step) {
            SCOPED_TRACE(step);
            const framework::InfoEtape &e = state.TabEtapes[size_t(step)];
            if (!e.NomTable.isEmpty()) {
                EXPECT_EQ(menu.Grid().TextMatrix(step - 1, ColExistants),
                          workbench::TexteCompte(e.NbTot));
            }
            EXPECT_EQ(menu.Grid().TextMatrix(step - 1, ColConvertis),
                      workbench::TexteCompte(e.NbConv));
            EXPECT_EQ(menu.Grid().Image(step - 1),
                      workbench::NomImageStatut(workbench::StatutDeLEtape(e.NbConv, e.NbTot)));
        }
        for (qint16 step : c.whole) {
            SCOPED_TRACE(step);
            EXPECT_GT(state.TabEtapes[size_t(step)].NbTot, 0);
            EXPECT_EQ(state.TabEtapes[size_t(step)].NbConv, state.TabEtapes[size_t(step)].NbTot);
            EXPECT_EQ(menu.Grid().Image(step - 1), QStringLiteral("COMPLET"));
        }

        // The delivered base is cut from the accounting, payroll and financial programs.
        const QString base = nouveau + QStringLiteral("/Tecmo.mdb");
        EXPECT_EQ(rowsOf(base, QStringLiteral("SELECT * FROM DefStePaye")), 0);
        EXPECT_EQ(rowsOf(base, QStringLiteral("SELECT * FROM DefSteFinancier")), 0);
        EXPECT_EQ(rowsOf(base, QStringLiteral("SELECT * FROM DefSteCompta WHERE Rep <> '' OR "
                                              "Soc <> '' OR TypeFicTrans <> 'F'")),
                  0);
        EXPECT_EQ(rowsOf(base, QStringLiteral("SELECT * FROM CorresPaye WHERE CodePaye <> ''")), 0);
        // The payroll step numbers the 7 hour categories and the 20 payroll items afresh.
        EXPECT_EQ(rowsOf(base, QStringLiteral("SELECT * FROM CorresPaye")), 27);

        // The company's default VAT code comes from the source INI of its edition.
        QString codeTVA;
        ini::GetPrivateProfileString(QStringLiteral("TVA"), QStringLiteral("Code par défaut"),
                                     QString(), codeTVA, 50, nouveau + QStringLiteral("/Ste.ini"));
        EXPECT_EQ(codeTVA, QStringLiteral("2"));

        // Migrel.Ini keeps the run's editions and folders.
        EXPECT_EQ(framework::LitIni(state, QStringLiteral("Logiciel"), QStringLiteral("Origine")),
                  QString::fromUtf8(c.label));
        EXPECT_EQ(
            framework::LitIni(state, QStringLiteral("Logiciel"), QStringLiteral("Destination")),
            QStringLiteral("Tecmora Vantor V9.xx"));
        EXPECT_EQ(framework::LitIni(state, QStringLiteral("Chemin"), QStringLiteral("Origine")),
                  source);
        EXPECT_EQ(framework::LitIni(state, QStringLiteral("Chemin"), QStringLiteral("Destination")),
                  scene.donnees);
    }
}

TEST(EndToEnd, AFailureToStageOrDeliverLeavesNoCompanyFile)
{
    struct Case {
        const char *name;
        bool duringRun; // the staged file goes during the steps, else the template's before
        const char *title;
        const char *start;
    };
    const Case cases[] = {
        {"the template's Date.Mdb missing", false, "Convertisseur Velmar Orvedra - (T)",
         "!#Erreur "},
        {"the staged Date.Mdb gone before the delivery", true, "Conversion",
         "!# Copie impossible de la base de donnée vers le repertoire de destination!@"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene scene;
        makeTemplate(scene);
        scene.MakeDataFolder();
        scene.MakeSource(Edition::FortemanV7);
        if (!c.duringRun)
            QFile::remove(scene.programme + QStringLiteral("BaseQOR/Date.Mdb"));
        std::optional<DuringRun> during;
        if (c.duringRun)
            during.emplace(
                [&] { return scene.menu && scene.menu->ConversionEnCours(); },
                [&] { QFile::remove(scene.programme + QStringLiteral("Qor/Date.Mdb")); });

        runThroughWindow(scene, "n", "b", scene.source);

        if (during) {
            EXPECT_TRUE(during->Done());
        }
        const QStringList texts = scene.box.texts();
        ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
        EXPECT_EQ(scene.box.shown[1].title, QString::fromUtf8(c.title));
        EXPECT_TRUE(texts[1].startsWith(QString::fromUtf8(c.start))) << texts[1].toStdString();
        if (c.duringRun) {
            EXPECT_TRUE(texts[1].endsWith(workbench::TexteConversionAnnulee));
        }
        EXPECT_EQ(count(texts, Termine), 0);
        EXPECT_FALSE(QDir(scene.donnees + QStringLiteral("/NOUV1")).exists());
        EXPECT_EQ(filesOf(scene.programme + QStringLiteral("Qor")), QStringList());
        EXPECT_TRUE(scene.menu->Bouton()(1).Enabled());
        EXPECT_FALSE(scene.menu->RunEnCours());
        EXPECT_FALSE(scene.menu->State().BaseSource);
        EXPECT_FALSE(scene.menu->State().BaseCible);
    }
}

TEST(EndToEnd, QorFilesAreCopiedIntoVantorAfterTheirAnalysis)
{
    struct Case {
        const char *name;
        const char *damage; // a statement run on the source; none for a clean file
        std::vector<int> answers;
        bool kept;
    };
    const Case cases[] = {
        {"a clean file", nullptr, {1}, true},
        {"a document in francs, the report looked at",
         "UPDATE Facture SET CalculEuro = False",
         {1, 1, 3},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene scene;
        testing_support::FakeDesktopOpener opener;
        scene.MakeDataFolder();
        editions::CompanyFileOptions options;
        options.logo = true;
        scene.MakeSource(Edition::QorV7, options);
        if (c.damage)
            testing_support::Execute(scene.made->database, {QString::fromUtf8(c.damage)});
        const auto sourceBefore = contentOf(scene.source);

        runThroughWindow(scene, "o", "a", scene.source, c.answers);
        FrmMenu &menu = *scene.menu;

        const QString nouveau = scene.donnees + QStringLiteral("/NOUV1");
        const QStringList reports =
            QDir(scene.programme).entryList({QStringLiteral("RappConv*.txt")}, QDir::Files);
        EXPECT_EQ(contentOf(scene.source), sourceBefore);
        EXPECT_FALSE(menu.RunEnCours());
        EXPECT_FALSE(menu.State().BaseSource);
        EXPECT_TRUE(menu.Bouton()(1).Enabled());
        if (c.kept) {
            EXPECT_EQ(scene.box.texts().size(), 2) << scene.box.texts().join("|").toStdString();
            EXPECT_EQ(scene.box.texts().last(),
                      workbench::TexteConversionTerminee(scene.source + QLatin1Char('/'),
                                                         nouveau + QLatin1Char('/')));
            EXPECT_EQ(filesOf(nouveau), (QStringList{"Date.Mdb", "Logoste.bmp", "PrmEdt.Mdb",
                                                     "Ste.dat", "Ste.ini.txt", "Tecmo.mdb"}));
            const QString base = nouveau + QStringLiteral("/Tecmo.mdb");
            EXPECT_EQ(rowsOf(base, QStringLiteral("SELECT * FROM DefStePaye")), 0);
            EXPECT_EQ(rowsOf(base, QStringLiteral("SELECT * FROM Sauvegarde")), 0);
            EXPECT_TRUE(reports.isEmpty());
            EXPECT_TRUE(opener.opened.isEmpty());
            for (qint16 step = 1; step <= framework::NombreEtapes; ++step) {
                SCOPED_TRACE(step);
                EXPECT_EQ(menu.Grid().TextMatrix(step - 1, ColConvertis),
                          menu.Grid().TextMatrix(step - 1, ColExistants));
            }
            EXPECT_EQ(menu.Grid().TextMatrix(13, ColConvertis),
                      workbench::TexteCompte(menu.State().TabEtapes[14].NbConv));
            EXPECT_GT(menu.State().TabEtapes[14].NbConv, 0);
            EXPECT_EQ(menu.Saisie()(2).Value(), QStringLiteral("NOUV1"));
        } else {
            EXPECT_EQ(scene.box.texts().size(), qsizetype(c.answers.size()))
                << scene.box.texts().join("|").toStdString();
            EXPECT_EQ(count(scene.box.texts(), Termine), 0);
            EXPECT_FALSE(QDir(nouveau).exists());
            ASSERT_EQ(reports.size(), 1);
            EXPECT_EQ(opener.opened, QStringList{scene.programme + reports[0]});
            EXPECT_EQ(menu.Saisie()(2).Value(), QString());
        }
    }
}

} // namespace
