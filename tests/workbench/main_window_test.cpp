// The main window headless: start-up, the edition choice, the saved choices, the quit and stop
// questions.

#include "workbench/main_window.h"

#include "framework/windows/about_box.h"
#include "platform/files/paths.h"
#include "platform/forms/forms.h"
#include "support/forms_driver.h"
#include "workbench/instance_lock.h"
#include "workbench/menu_scene.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>

namespace
{

using testing_support::MenuScene;
using testing_support::ProcessEvents;
using testing_support::ProcessUntil;
using testing_support::TypeKey;
using workbench::FrmMenu;

QString home(const char *windowsPath)
{
    return files::DriveToHome(QString::fromUtf8(windowsPath));
}

QStringList itemLabels(const forms::StdSais &list)
{
    QStringList labels;
    for (const auto &item : list.Items())
        labels << item.letter + QStringLiteral(" - ") + item.label;
    return labels;
}

TEST(FrmMenuStartUp, FirstStartOffersSolaneV1AndItsDefaults)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();

    EXPECT_EQ(menu.windowTitle(), QStringLiteral("Convertisseur Velmar Orvedra"));
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.LibelleOrigine(), QStringLiteral("Tecmora SOLANE V1.xx"));
    EXPECT_EQ(menu.LibelleDestination(), QStringLiteral("Tecmora Plenar V9.xx"));
    EXPECT_EQ(itemLabels(menu.Destination()),
              (QStringList{"A - Tecmora Plenar V9.xx", "B - Tecmora Vantor V9.xx"}));
    EXPECT_EQ(menu.Origine().Items().size(), 20u);
    EXPECT_EQ(menu.Saisie()(0).Value(), home("C:\\ORVELLO\\TecmoSol\\"));
    // No saved destination label: the data folder stays empty.
    EXPECT_EQ(menu.Saisie()(1).Value(), QString());
    EXPECT_EQ(menu.TexteOrig().Caption(), QStringLiteral("Dossier Tecmora SOLANE V1.xx:"));
    EXPECT_EQ(menu.TexteDest().Caption(),
              QStringLiteral("Répertoire des données de Tecmora Plenar V9.xx:"));
    EXPECT_EQ(menu.TexteNomSoc().Caption(),
              QStringLiteral("Dossier à créer dans Tecmora Plenar V9.xx:"));
    EXPECT_TRUE(menu.CopieSsDossier().Enabled());
    EXPECT_FALSE(menu.CopieCedex().Enabled());
    EXPECT_FALSE(menu.CopieDico().Enabled());
    EXPECT_FALSE(menu.CopieInfoRev().Enabled());

    const framework::RunState &state = menu.State();
    EXPECT_EQ(state.RepAppli, scene.programme);
    EXPECT_EQ(state.RepBaseQor, scene.programme + QStringLiteral("BaseQOR/"));
    EXPECT_EQ(state.RepTravailEdxWin, scene.programme + QStringLiteral("EdxWin/"));
    EXPECT_EQ(state.FichierAide, QStringLiteral("Convertisseur.chm"));
    EXPECT_EQ(state.FrmMenu, &menu);
    EXPECT_FALSE(menu.ConversionEnCours());
    EXPECT_FALSE(menu.GrilleARefaire());
    EXPECT_EQ(menu.TwipsParPixel(), 15);

    EXPECT_EQ(menu.Bouton()(0).Caption(), QStringLiteral("&Quitter;Ech"));
    EXPECT_EQ(menu.Bouton()(1).Caption(), QStringLiteral("&Valider;F2"));
    EXPECT_EQ(menu.Bouton()(2).Caption(), QStringLiteral(";F1"));
    EXPECT_EQ(menu.APropos().Caption(), QStringLiteral(";PgDn"));
    // Too narrow for its key's name, the About button shows its picture alone.
    EXPECT_EQ(menu.APropos().text(), QString());
    EXPECT_FALSE(menu.APropos().icon().isNull());
    EXPECT_EQ(menu.APropos().KeyText(), QStringLiteral("PGDN"));
    // Page Down does not press it (it is not named "Bouton"): its tip names no key.
    EXPECT_EQ(menu.APropos().toolTip(), QStringLiteral("A propos..."));
}

TEST(FrmMenuStartUp, CopiesOfSourceDatabasesThatAConverterLeftBehindAreGoneAtStartUp)
{
    MenuScene scene;
    const QString lecture = scene.programme + QStringLiteral("Lecture/");
    QDir().mkpath(lecture);
    testing_support::WriteFile(lecture + QStringLiteral("Fortem.mdb"), "another company's copy");
    scene.Open();

    EXPECT_FALSE(QDir(lecture).exists());
}

TEST(FrmMenuStartUp, IsCentredOnTheScreen)
{
    testing_support::FixedScreen screen(QSize(1600, 1200));
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    EXPECT_NEAR(menu.Left(), (1600 * 15 - menu.Width()) / 2, 30);
    EXPECT_NEAR(menu.Top(), (1200 * 15 - menu.Height()) / 2, 30);
}

TEST(FrmMenuStartUp, RegAppliAnywhereInAnyCaseEndsBeforeAnyWindow)
{
    for (const char *line : {"/REGAPPLI", "/regappli", "-x /RegAppli -y", "x/REGAPPLIx"}) {
        SCOPED_TRACE(line);
        MenuScene scene;
        // Even with another instance running.
        workbench::VerrouInstance other;
        ASSERT_TRUE(other.Prend());
        FrmMenu menu{QString::fromUtf8(line)};
        EXPECT_THROW(menu.Show(), runtime::Error);
        EXPECT_FALSE(menu.IsLoaded());
        EXPECT_FALSE(menu.isVisible());
        EXPECT_TRUE(scene.box.shown.empty());
        EXPECT_EQ(scene.beeper.beeps, 0);
    }
}

TEST(FrmMenuStartUp, ASecondInstanceIsRefusedAndTheFirstKeepsItsState)
{
    MenuScene scene;
    FrmMenu &first = scene.Open();
    first.Saisie()(2).SetValue(QStringLiteral("GARDE"));

    QString shownText, shownTitle;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shownText = box->text();
            shownTitle = box->windowTitle();
            shownIcon = box->icon();
            box->accept();
        }
    });
    answer.start(10);
    testing_support::Watchdog watchdog;

    FrmMenu second;
    EXPECT_THROW(second.Show(), runtime::Error);
    EXPECT_FALSE(second.IsLoaded());
    EXPECT_EQ(shownText, QStringLiteral("Application encore active !\nVous ne pouvez pas charger "
                                        "deux applications sur le même poste."));
    EXPECT_EQ(shownTitle, QStringLiteral("Migrel"));
    EXPECT_EQ(shownIcon, QMessageBox::Critical);
    EXPECT_EQ(scene.beeper.beeps, 1);
    EXPECT_TRUE(first.IsLoaded());
    EXPECT_EQ(first.Saisie()(2).Value(), QStringLiteral("GARDE"));

    // Once the first has gone, the converter starts again.
    first.Unload();
    FrmMenu third;
    third.Show();
    EXPECT_TRUE(third.IsLoaded());
    third.Unload();
}

TEST(FrmMenuEditions, ChoosingASourceOffersItsDestinationsAndDefaults)
{
    struct Case {
        const char *letter;
        const char *source;
        QStringList destinations;
        const char *sourceFolder;
        const char *nomSoc;
        const char *dataFolder;
        bool options;
    };
    const Case cases[] = {
        {"n",
         "Tecmora FORTEMAN V7.xx",
         {"A - Tecmora Plenar V9.xx", "B - Tecmora Vantor V9.xx"},
         "C:\\ORVELLO\\TecmoFort7",
         "Dossier à créer dans Tecmora Plenar V9.xx:",
         "C:\\ORVELLO\\TecmoFort9\\",
         true},
        {"t",
         "Tecmora Plenar V9.xx",
         {"A - Tecmora Vantor V9.xx"},
         "C:\\ORVELLO\\TecmoFort9",
         "Dossier à créer dans Tecmora Vantor V9.xx:",
         "C:\\ORVELLO\\Tecmor9\\",
         true},
        {"o",
         "Tecmora QOR V7.xx",
         {"A - Tecmora Vantor V9.xx"},
         "C:\\ORVELLO\\Tecmor7",
         "Dossier à créer dans Tecmora Vantor V9.xx:",
         "C:\\ORVELLO\\Tecmor9\\",
         true},
        {"p",
         "Tecmora Edition Solane V8.xx",
         {"A - Tecmora Edition Solane V9.xx", "B - Tecmora Plenar V9.xx",
          "C - Tecmora Vantor V9.xx"},
         "C:\\ORVELLO\\TecmoSol8",
         "Dossier à créer Tecmora Edition Solane V9.xx:",
         "C:\\ORVELLO\\TecmoSol9\\",
         true},
        {"s",
         "Tecmora Edition Solane V9.xx",
         {"A - Tecmora Plenar V9.xx", "B - Tecmora Vantor V9.xx"},
         "C:\\ORVELLO\\TecmoSol9",
         "Dossier à créer dans Tecmora Plenar V9.xx:",
         "C:\\ORVELLO\\TecmoFort9\\",
         true},
        {"a",
         "Tecmora SOLANE V1.xx",
         {"A - Tecmora Plenar V9.xx", "B - Tecmora Vantor V9.xx"},
         "C:\\ORVELLO\\TecmoSol\\",
         "Dossier à créer dans Tecmora Plenar V9.xx:",
         "C:\\ORVELLO\\TecmoFort9\\",
         false},
    };
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        // What was typed before gives way to the editions' defaults.
        menu.Saisie()(0).SetValue(QStringLiteral("/ailleurs"));
        menu.Saisie()(1).SetValue(QStringLiteral("/autre"));
        // From another source, so that the letter is a change, and from another control.
        menu.Bouton()(0).SetFocus();
        scene.Choose(menu.Origine(), QString::fromUtf8(*c.letter == 'o' ? "n" : "o"));
        scene.Choose(menu.Origine(), QString::fromUtf8(c.letter));

        EXPECT_EQ(menu.LibelleOrigine(), QString::fromUtf8(c.source));
        EXPECT_EQ(itemLabels(menu.Destination()), c.destinations);
        EXPECT_EQ(menu.Destination().Value(), QStringLiteral("A"));
        EXPECT_EQ(menu.Saisie()(0).Value(), home(c.sourceFolder));
        EXPECT_EQ(menu.Saisie()(1).Value(), home(c.dataFolder));
        EXPECT_EQ(menu.TexteOrig().Caption(),
                  QStringLiteral("Dossier ") + QString::fromUtf8(c.source) + QLatin1Char(':'));
        EXPECT_EQ(menu.TexteNomSoc().Caption(), QString::fromUtf8(c.nomSoc));
        EXPECT_EQ(menu.CopieCedex().Enabled(), c.options);
        EXPECT_EQ(menu.CopieDico().Enabled(), c.options);
        EXPECT_EQ(menu.CopieInfoRev().Enabled(), c.options);
        EXPECT_TRUE(menu.CopieSsDossier().Enabled());
        EXPECT_EQ(menu.AideLig().Caption(), QStringLiteral("Sélection du logiciel d'origine"));
    }
}

TEST(FrmMenuEditions, ChoosingADestinationRefreshesItsCaptionsAndDataFolder)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    scene.Choose(menu.Origine(), QStringLiteral("p"));
    scene.Choose(menu.Destination(), QStringLiteral("c"));
    EXPECT_EQ(menu.LibelleDestination(), QStringLiteral("Tecmora Vantor V9.xx"));
    EXPECT_EQ(menu.TexteDest().Caption(),
              QStringLiteral("Répertoire des données de Tecmora Vantor V9.xx:"));
    EXPECT_EQ(menu.Saisie()(1).Value(), home("C:\\ORVELLO\\Tecmor9\\"));
    EXPECT_EQ(menu.AideLig().Caption(), QStringLiteral("Sélection du logiciel de destination"));
    scene.Choose(menu.Destination(), QStringLiteral("a"));
    EXPECT_EQ(menu.TexteNomSoc().Caption(),
              QStringLiteral("Dossier à créer Tecmora Edition Solane V9.xx:"));
}

TEST(FrmMenuSavedChoices, RestoresTheEditionsAndKeepsTheSavedFolders)
{
    struct Case {
        const char *name;
        const char *ini;
        const char *lettreOrigine;
        const char *libelleDestination;
        const char *folder0; // a path under home when it starts with "C:"
        const char *folder1;
    };
    const Case cases[] = {
        {"labels with blanks around",
         "[Logiciel]\nOrigine=  Tecmora QOR V7.xx  \n"
         "Destination=Tecmora Vantor V9.xx\n"
         "[Chemin]\nOrigine=/srv/qor/SOC1\nDestination=/srv/v9\n",
         "o", "Tecmora Vantor V9.xx", "/srv/qor/SOC1", "/srv/v9"},
        {"labels in capitals", "[Logiciel]\nOrigine=TECMORA QOR V7.XX\n", "o",
         "Tecmora Vantor V9.xx", "C:\\ORVELLO\\Tecmor7\\", ""},
        {"an unknown source", "[Logiciel]\nOrigine=Tecmora QOR V3.xx\n", "A",
         "Tecmora Plenar V9.xx", "C:\\ORVELLO\\TecmoSol\\", ""},
        {"Solane V1 keeps its saved destination",
         "[Logiciel]\nOrigine=Tecmora SOLANE V1.xx\n"
         "Destination=Tecmora Vantor V9.xx\n",
         "A", "Tecmora Vantor V9.xx", "C:\\ORVELLO\\TecmoSol\\", "C:\\ORVELLO\\Tecmor9\\"},
        {"a destination the source does not offer",
         "[Logiciel]\nOrigine=Tecmora FORTEMAN V7.xx\nDestination=Tecmora Edition Solane V9.xx\n",
         "N", "Tecmora Plenar V9.xx", "C:\\ORVELLO\\TecmoFort7\\", "C:\\ORVELLO\\TecmoSol9\\"},
        {"Forteman into Vantor",
         "[Logiciel]\nOrigine=Tecmora FORTEMAN V7.xx\n"
         "Destination=Tecmora Vantor V9.xx\n",
         "N", "Tecmora Vantor V9.xx", "C:\\ORVELLO\\TecmoFort7\\", "C:\\ORVELLO\\Tecmor9\\"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene scene;
        scene.WriteIni(QString::fromUtf8(c.ini));
        FrmMenu &menu = scene.Open();
        const auto path = [](const char *p) {
            const QString s = QString::fromUtf8(p);
            return s.startsWith(QStringLiteral("C:")) ? files::DriveToHome(s) : s;
        };
        EXPECT_EQ(menu.Origine().Value().toUpper(), QString::fromUtf8(c.lettreOrigine).toUpper());
        EXPECT_EQ(menu.LibelleDestination(), QString::fromUtf8(c.libelleDestination));
        EXPECT_EQ(menu.Saisie()(0).Value(), path(c.folder0));
        EXPECT_EQ(menu.Saisie()(1).Value(), path(c.folder1));
        EXPECT_EQ(menu.TexteDest().Caption(), QStringLiteral("Répertoire des données de ") +
                                                  QString::fromUtf8(c.libelleDestination) +
                                                  QLatin1Char(':'));
    }
}

TEST(FrmMenuSavedChoices, SavesTheRunsEditionsAndFolders)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    scene.Choose(menu.Origine(), QStringLiteral("n"));
    scene.Choose(menu.Destination(), QStringLiteral("b"));
    menu.Saisie()(0).SetValue(QStringLiteral("/srv/anciens/L'entreprise"));
    menu.Saisie()(1).SetValue(QStringLiteral("/srv/v9"));
    menu.SauveParametres();

    menu.Unload();
    FrmMenu &again = scene.Open();
    EXPECT_EQ(again.LibelleOrigine(), QStringLiteral("Tecmora FORTEMAN V7.xx"));
    EXPECT_EQ(again.LibelleDestination(), QStringLiteral("Tecmora Vantor V9.xx"));
    EXPECT_EQ(again.Saisie()(0).Value(), QStringLiteral("/srv/anciens/L'entreprise"));
    EXPECT_EQ(again.Saisie()(1).Value(), QStringLiteral("/srv/v9"));
}

TEST(FrmMenuButtons, HelpOpensTheMainTopicAndAboutShowsItsBoxModal)
{
    MenuScene scene;
    testing_support::FakeHelpViewer help;
    FrmMenu &menu = scene.Open();
    menu.Bouton()(2).click();
    ASSERT_EQ(help.shown.size(), 1u);
    EXPECT_EQ(help.shown[0].first, scene.programme + QStringLiteral("Convertisseur.chm"));
    EXPECT_EQ(help.shown[0].second, 1000);

    testing_support::Watchdog watchdog;
    QString shown;
    testing_support::WhenModal close([&](forms::Form &form) {
        shown = form.Name();
        form.Unload();
    });
    menu.APropos().click();
    EXPECT_EQ(shown, QStringLiteral("frmAPropos"));
    EXPECT_TRUE(menu.IsLoaded());
}

// ---- Closing

TEST(FrmMenuClosing, TheCloseBoxAsksTheQuitQuestion)
{
    for (const int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        MenuScene scene;
        FrmMenu &menu = scene.Open();
        framework::frmAPropos about;
        about.Load();
        scene.box.answer({answer});
        menu.close();
        ProcessEvents();
        ASSERT_EQ(scene.box.shown.size(), 1u);
        EXPECT_EQ(scene.box.shown[0].text,
                  QStringLiteral("?#Confirmez-vous la sortie du convertisseur ?"));
        EXPECT_EQ(scene.box.shown[0].title, QStringLiteral("Convertisseur Velmar Orvedra"));
        EXPECT_EQ(scene.box.shown[0].buttons, QStringLiteral("&Oui;+-&Non"));
        EXPECT_EQ(menu.IsLoaded(), answer != 1);
        // No other window of the converter outlives the main window.
        EXPECT_EQ(about.IsLoaded(), answer != 1);
        about.Unload();
    }
}

TEST(FrmMenuClosing, DuringAStepRunACloseOnlyRaisesTheStopFlag)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    menu.SetConversionEnCours(true);
    scene.box.answer({1});
    menu.close();
    ProcessEvents();
    ASSERT_EQ(scene.box.texts(),
              QStringList{QStringLiteral("?#Confirmez-vous l'arrêt de la conversion ?")});
    EXPECT_TRUE(menu.State().ConversionInterrompue);
    EXPECT_TRUE(menu.IsLoaded());

    // Once the stop is asked, the next close asks the quit question.
    scene.box.answer({2});
    menu.close();
    ProcessEvents();
    EXPECT_EQ(scene.box.texts().last(),
              QStringLiteral("?#Confirmez-vous la sortie du convertisseur ?"));
    EXPECT_TRUE(menu.IsLoaded());
}

TEST(FrmMenuClosing, TheQuitButtonClosesAfterOneQuestion)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    bool ended = false;
    QObject::connect(&menu, &FrmMenu::Ferme, [&] { ended = true; });
    scene.box.answer({1});
    menu.Bouton()(0).click();
    ProcessEvents();
    EXPECT_EQ(scene.box.shown.size(), 1u);
    EXPECT_FALSE(menu.IsLoaded());
    EXPECT_TRUE(ended);
}

TEST(FrmMenuClosing, EscapeInAFieldTypesNothingAndPressesTheQuitButton)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    menu.Saisie()(2).SetFocus();
    ProcessEvents();
    menu.Saisie()(2).SetValue(QStringLiteral("AB"));
    TypeKey(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    ASSERT_TRUE(ProcessUntil([&] { return !scene.box.shown.empty(); }));
    EXPECT_EQ(menu.Saisie()(2).Value(), QStringLiteral("AB"));
    EXPECT_EQ(scene.box.shown[0].text,
              QStringLiteral("?#Confirmez-vous la sortie du convertisseur ?"));
    EXPECT_TRUE(menu.IsLoaded());
}

} // namespace
