// The checks of the three entry fields, through the window: each refusal's message, title and
// focus; the checks made when a field is left; the F4 search; and the checks that need no
// window.

#include "workbench/entry_validation.h"

#include "framework/dao_routines.h"
#include "platform/files/paths.h"
#include "workbench/folder_search.h"
#include "workbench/menu_scene.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{

using editions::Edition;
using testing_support::MenuScene;
using testing_support::ProcessEvents;
using workbench::FrmMenu;

const QString CRLF = QStringLiteral("\r\n");
const QString Qor7 = QStringLiteral("Tecmora QOR V7.xx");
const QString Vantor9 = QStringLiteral("Tecmora Vantor V9.xx");

void setVersion(const QString &steDat, const char *version)
{
    testing_support::WriteFile(steDat, QByteArray("Menuiserie Roux\r\nVersion des données:") +
                                           version + "\r\n");
}

/// The window over a Qor V7 company file, its fields filled for a conversion into Vantor V9.
FrmMenu &openFilledQor(MenuScene &scene)
{
    scene.MakeSource(Edition::QorV7);
    scene.MakeDataFolder();
    FrmMenu &menu = scene.Open();
    scene.Choose(menu.Origine(), QStringLiteral("o"));
    scene.Fill();
    return menu;
}

struct Refus {
    const char *name;
    Edition edition;
    const char *letter;
    std::function<void(MenuScene &, std::vector<std::unique_ptr<dao::Database>> &)> prepare;
    QString text;
    QString title;
    int focus; // the field that gets the focus back; -1: none is asked for
};

TEST(ControleSaisie, EachRefusalNamesItsCauseAndGivesTheFieldBack)
{
    const QString dossierQor = QStringLiteral("Dossier ") + Qor7;
    const QString repVantor = QStringLiteral("Répertoire ") + Vantor9;
    const QString dossierVantor = QStringLiteral("Dossier de ") + Vantor9;
    const QString neCorrespondPas = QStringLiteral("!#Le répertoire spécifié ne correspond pas") +
                                    CRLF + QStringLiteral("à un dossier de ") + Qor7 +
                                    QLatin1Char('.');
    const QString versionVantor =
        QStringLiteral("!#Cet utilitaire ne peut prendre en charge la conversion vers") + CRLF +
        QStringLiteral("une version de Tecmora Vantor inférieure à la version 9.0") + CRLF + CRLF +
        QStringLiteral("Vous devez d'abord mettre à jour Tecmora Vantor en") + CRLF +
        QStringLiteral("installant une version supérieure.");
    const QString enUsage = QStringLiteral(
        "!#La société d'origine que vous avez sélectionnée est déjà@en cours d'utilisation.");
    const auto field = [](int i, QString value) {
        return [i, value](MenuScene &s, auto &) { s.menu->Saisie()(i).SetValue(value); };
    };
    const auto codeInvalide = [&](const char *code) {
        return Refus{code,
                     Edition::QorV7,
                     "o",
                     field(2, QString::fromUtf8(code)),
                     workbench::TexteCodeDossierInvalide(Vantor9),
                     dossierVantor,
                     2};
    };

    const std::vector<Refus> cases = {
        {"no source folder", Edition::QorV7, "o", field(0, QStringLiteral("  ")),
         QStringLiteral("!#Le dossier de Tecmora QOR V7.xx doit être spécifié."), dossierQor, 0},
        {"a source folder that does not exist", Edition::QorV7, "o",
         [](MenuScene &s, auto &) { s.menu->Saisie()(0).SetValue(s.source + "X"); },
         QStringLiteral("!#Le répertoire spécifié n'existe pas."), dossierQor, 0},
        {"a company file without Date.Mdb", Edition::QorV7, "o",
         [](MenuScene &s, auto &) { QFile::remove(s.source + QStringLiteral("/Date.Mdb")); },
         neCorrespondPas, dossierQor, 0},
        {"a Qor V6 file chosen as Qor V7", Edition::QorV7, "o",
         [](MenuScene &s, auto &) { setVersion(s.made->steDat, "6.2.00"); }, neCorrespondPas,
         dossierQor, 0},
        {"a company file in use", Edition::QorV7, "o",
         [](MenuScene &s, auto &held) {
             held.push_back(dao::DBEngine().Workspaces(0).OpenDatabase(s.made->database));
         },
         enUsage, dossierQor, 0},
        {"a wrong version wins over the lock", Edition::QorV7, "o",
         [](MenuScene &s, auto &held) {
             setVersion(s.made->steDat, "6.2.00");
             held.push_back(dao::DBEngine().Workspaces(0).OpenDatabase(s.made->database));
         },
         neCorrespondPas, dossierQor, 0},
        {"no data folder", Edition::QorV7, "o", field(1, QString()),
         QStringLiteral("!#Le répertoire de Tecmora Vantor V9.xx doit être spécifié."), repVantor,
         1},
        {"a data folder that does not exist", Edition::QorV7, "o",
         [](MenuScene &s, auto &) { s.menu->Saisie()(1).SetValue(s.donnees + "X"); },
         QStringLiteral("!#Le répertoire spécifié n'existe pas."), repVantor, 1},
        {"a data folder without its version file", Edition::QorV7, "o",
         [](MenuScene &s, auto &) { QFile::remove(s.donnees + QStringLiteral("/Tecmo.dat")); },
         versionVantor, QStringLiteral("Tecmora Vantor"), 1},
        {"an installed version older than the source", Edition::QorV7, "o",
         [](MenuScene &s, auto &) {
             setVersion(s.donnees + QStringLiteral("/Tecmo.dat"), "6.0.00");
         },
         versionVantor, QStringLiteral("Tecmora Vantor"), 1},
        {"no version file for a source of version 0", Edition::QorV1, "c",
         [](MenuScene &s, auto &) {
             testing_support::WriteFile(s.made->steDat, "Menuiserie Roux\r\n");
             QFile::remove(s.donnees + QStringLiteral("/Tecmo.dat"));
         },
         QStringLiteral("!#Le répertoire spécifié ne correspond pas au répertoire@d'installation "
                        "de Tecmora Vantor V9.xx.") +
             CRLF + CRLF +
             QStringLiteral("Veuillez spécifier le répertoire d'installation@des données du") +
             CRLF + QStringLiteral("logiciel Tecmora Vantor V9.xx."),
         repVantor, 1},
        {"no code", Edition::QorV7, "o", field(2, QStringLiteral(" ")),
         QStringLiteral("!#Le dossier à créer dans Tecmora Vantor V9.xx doit être spécifié."),
         dossierVantor, 2},
        codeInvalide("../X"),
        codeInvalide(".."),
        codeInvalide("A/B"),
        codeInvalide("SOC.1"),
        codeInvalide("A B"),
        codeInvalide("SOCIÉTÉ"),
        {"a company folder that exists", Edition::QorV7, "o",
         [](MenuScene &s, auto &) { QDir().mkpath(s.donnees + QStringLiteral("/nouv1")); },
         QStringLiteral("!#Le dossier spécifié existe déjà dans Tecmora Vantor V9.xx."),
         dossierVantor, 2},
        {"a company file in francs", Edition::QorV7, "o",
         [](MenuScene &s, auto &) {
             testing_support::Execute(s.made->database,
                                      {QStringLiteral("UPDATE DefSte SET DossierEuro = False")});
         },
         workbench::TexteDossierEnFrancs, QStringLiteral("Migrel"), -1},
    };

    for (const Refus &c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene scene;
        scene.MakeSource(c.edition);
        scene.MakeDataFolder();
        FrmMenu &menu = scene.Open();
        scene.Choose(menu.Origine(), QString::fromUtf8(c.letter));
        scene.Fill();
        menu.Bouton()(0).SetFocus(); // away from the fields
        ProcessEvents();
        std::vector<std::unique_ptr<dao::Database>> held;
        c.prepare(scene, held);

        menu.Bouton()(1).click();
        ProcessEvents();
        ASSERT_EQ(scene.box.shown.size(), 1u) << scene.box.texts().join("|").toStdString();
        EXPECT_EQ(scene.box.shown[0].text, c.text);
        EXPECT_EQ(scene.box.shown[0].title, c.title);
        if (c.focus >= 0) {
            EXPECT_EQ(MenuScene::Focused(), &menu.Saisie()(c.focus));
        }
        EXPECT_FALSE(menu.State().BaseSource);
    }
}

TEST(ControleSaisie, AValidChoiceIsAskedForAndNonLeavesNothingOpen)
{
    struct Case {
        const char *name;
        Edition edition;
        const char *letter;
        const char *dataSlash; // how the data folder is typed
    };
    const Case cases[] = {
        {"Qor V7 into Vantor V9", Edition::QorV7, "o", ""},
        {"Forteman V7, whose base the validation opens", Edition::FortemanV7, "n", "/"},
        {"Solane V1, which has no euro flag", Edition::SolaneV1, "a", "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene scene;
        scene.MakeSource(c.edition);
        scene.MakeDataFolder(c.edition == Edition::QorV7 ? Edition::VantorV9 : Edition::PlenarV9);
        FrmMenu &menu = scene.Open();
        scene.Choose(menu.Origine(), QString::fromUtf8(c.letter));
        scene.Fill();
        menu.Saisie()(1).SetValue(scene.donnees + QString::fromUtf8(c.dataSlash));
        menu.Bouton()(1).click();
        ProcessEvents();
        ASSERT_EQ(scene.box.shown.size(), 1u) << scene.box.texts().join("|").toStdString();
        EXPECT_EQ(scene.box.shown[0].text,
                  QStringLiteral("?#Confirmez-vous la conversion des données ?"));
        EXPECT_EQ(scene.box.shown[0].title, QStringLiteral("Convertisseur Velmar Orvedra"));
        EXPECT_EQ(scene.box.shown[0].buttons, QStringLiteral("&Oui;+-&Non"));
        // The fields lose their final "/"; the new company file's folder has one.
        EXPECT_EQ(menu.Saisie()(1).Value(), scene.donnees);
        EXPECT_EQ(menu.State().CheminNouveauDossier, scene.donnees + QStringLiteral("/NOUV1/"));
        EXPECT_EQ(menu.State().CheminOrigine, scene.source + QLatin1Char('/'));
        EXPECT_EQ(menu.State().CodeOrigine, editions::Code(c.edition));
        EXPECT_EQ(menu.State().VersionOrigine, scene.made->version);
        // "&Non": the source base the validation opened is closed again.
        EXPECT_FALSE(menu.State().BaseSource);
        EXPECT_FALSE(dao::LockFileInUse(dao::LockFilePath(scene.made->database)));
        EXPECT_EQ(menu.Grid().TextMatrix(0, workbench::ColExistants), QStringLiteral(" "));
    }
}

TEST(ControleSaisie, ASecondValidationClosesTheSourceBaseOfTheFirst)
{
    MenuScene scene;
    scene.MakeSource(Edition::FortemanV7);
    scene.MakeDataFolder(Edition::PlenarV9);
    FrmMenu &menu = scene.Open();
    scene.Choose(menu.Origine(), QStringLiteral("n"));
    scene.Fill();
    // A validation that opened the source and left it open (as a run would keep it).
    menu.State().BaseSource = framework::OuvreBase({runtime::Variant(scene.made->database)});
    menu.Bouton()(1).click();
    ProcessEvents();
    // Its own earlier opening does not make the company file look in use.
    EXPECT_EQ(scene.box.texts(),
              QStringList{QStringLiteral("?#Confirmez-vous la conversion des données ?")});
}

TEST(ControleSaisie, LeavingAChangedFieldChecksThatFieldOnly)
{
    MenuScene scene;
    scene.MakeSource(Edition::QorV7);
    scene.MakeDataFolder();
    testing_support::Execute(scene.made->database,
                             {QStringLiteral("UPDATE DefSte SET DossierEuro = False")});
    FrmMenu &menu = scene.Open();
    scene.Choose(menu.Origine(), QStringLiteral("o"));

    // Left unchanged, a field is not checked (its default folder does not exist).
    for (const int i : {0, 2, 0, 2}) {
        menu.Saisie()(i).SetFocus();
        ProcessEvents();
    }
    EXPECT_TRUE(scene.box.shown.empty());

    // The code is checked only by the full validation.
    scene.Type(2, QStringLiteral("../.."));
    EXPECT_TRUE(scene.box.shown.empty());

    // The data folder loses its final "/" and is checked.
    scene.Type(1, scene.donnees + QStringLiteral("/"));
    EXPECT_TRUE(scene.box.shown.empty());
    EXPECT_EQ(menu.Saisie()(1).Value(), scene.donnees);
    scene.Type(1, scene.donnees + QStringLiteral("/rien"));
    EXPECT_EQ(scene.box.texts(),
              QStringList{QStringLiteral("!#Le répertoire spécifié n'existe pas.")});
    EXPECT_EQ(MenuScene::Focused(), &menu.Saisie()(1));
    scene.box.shown.clear();

    // The source field: the francs check.
    menu.Saisie()(1).SetValue(scene.donnees);
    scene.Type(0, scene.source);
    EXPECT_EQ(scene.box.texts(), QStringList{workbench::TexteDossierEnFrancs});
    EXPECT_EQ(menu.State().VersionOrigine, scene.made->version);
    EXPECT_EQ(MenuScene::Focused(), &menu.Saisie()(0));
}

TEST(ControleSaisie, EachFieldSaysWhatItWantsOnTheHelpLine)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    scene.Choose(menu.Origine(), QStringLiteral("o"));
    const QString expected[] = {
        QStringLiteral("F4 : recherche du dossier de Tecmora QOR V7.xx à convertir"),
        QStringLiteral("F4 : recherche du répertoire des données de Tecmora Vantor V9.xx"),
        QStringLiteral("Saisie du dossier à créer")};
    for (int i = 0; i < 3; ++i) {
        menu.Saisie()(i).SetFocus();
        ProcessEvents();
        EXPECT_EQ(menu.AideLig().Caption(), expected[i]);
    }
}

/// The captions a label showed: its text each time it was painted.
class PaintedCaptions final : public QObject
{
public:
    explicit PaintedCaptions(forms::StdLabel &label) : label_(label)
    {
        label.installEventFilter(this);
    }
    ~PaintedCaptions() override { label_.removeEventFilter(this); }
    PaintedCaptions(const PaintedCaptions &) = delete;
    PaintedCaptions &operator=(const PaintedCaptions &) = delete;

    QStringList captions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            captions << label_.Caption();
        return false;
    }

private:
    forms::StdLabel &label_;
};

TEST(ControleSaisie, TheHelpLineNamesEachDatabaseCheckedBeforeAConversion)
{
    struct Case {
        const char *name;
        Edition edition;
        const char *origin;
        const char *destination;
        Edition installed;
        QStringList checked; // what the conversion reads or copies of the company file
    };
    const Case cases[] = {
        {"Forteman V7 copied into Plenar V9",
         Edition::FortemanV7,
         "n",
         "a",
         Edition::PlenarV9,
         {"Fortem.mdb", "PrmEdt.Mdb", "Date.Mdb"}},
        {"Forteman V7 into Vantor V9 step by step",
         Edition::FortemanV7,
         "n",
         "b",
         Edition::VantorV9,
         {"Fortem.mdb"}},
        {"Qor V7 copied into Vantor V9",
         Edition::QorV7,
         "o",
         "a",
         Edition::VantorV9,
         {"Tecmo.mdb", "PrmEdt.Mdb", "Date.Mdb"}},
        {"Solane V7 into Vantor V9",
         Edition::SolaneV7,
         "m",
         "c",
         Edition::VantorV9,
         {"TecmoSol.mdb", "Date.Mdb"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene scene;
        scene.MakeSource(c.edition);
        scene.MakeDataFolder(c.installed);
        FrmMenu &menu = scene.Open();
        scene.Choose(menu.Origine(), QString::fromUtf8(c.origin));
        scene.Choose(menu.Destination(), QString::fromUtf8(c.destination));
        scene.Fill();
        menu.Saisie()(2).SetFocus();
        ProcessEvents();
        const QString before = menu.AideLig().Caption();
        PaintedCaptions painted(menu.AideLig());

        menu.Bouton()(1).click();
        ProcessEvents();

        // The databases are checked at once: the help line names the first one still under
        // check, in the list's order; one whose check ended before the window painted again is
        // not named.
        QStringList expected;
        for (const QString &file : c.checked)
            expected << QStringLiteral("Vérification du fichier ") + file +
                            QStringLiteral(" en cours ...");
        QStringList shown = painted.captions.filter(QStringLiteral("Vérification"));
        shown.removeDuplicates();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown[0], expected[0]);
        qsizetype at = 0;
        for (const QString &caption : shown) {
            while (at < expected.size() && expected[at] != caption)
                ++at;
            EXPECT_LT(at, expected.size()) << caption.toStdString();
        }
        // A sound file goes on to the question, the help line as it was.
        EXPECT_EQ(scene.box.texts(),
                  QStringList{QStringLiteral("?#Confirmez-vous la conversion des données ?")});
        EXPECT_EQ(menu.AideLig().Caption(), before);
    }
}

// ---- The F4 search

class RecordingDialog final : public workbench::DialogueOuverture
{
public:
    explicit RecordingDialog(QString answer) : answer_(std::move(answer)) {}
    QString Ouvre(QWidget *, const workbench::ParametresRecherche &p) override
    {
        asked.push_back(p);
        return answer_.isNull() ? p.NomFichier : answer_;
    }
    std::vector<workbench::ParametresRecherche> asked;

private:
    QString answer_;
};

TEST(RechercheDossier, F4FillsTheFieldWithTheFolderOfTheChosenBase)
{
    struct Case {
        const char *name;
        int field;
        QString typed;   // "<source>" stands for the company folder
        QString answer;  // null: the dialog is cancelled
        QString initial; // expected initial folder
        QString fileName;
        QString title;
        QString result;
    };
    MenuScene scene;
    scene.MakeSource(Edition::QorV7);
    scene.MakeDataFolder();
    const QString tecmo = scene.source + QStringLiteral("/Tecmo.mdb");
    const QString titreQor = QStringLiteral("Recherche d'un dossier de Tecmora QOR");
    const QString titreVantor = QStringLiteral("Recherche d'un dossier de Tecmora Vantor");
    const Case cases[] = {
        {"a base chosen", 0, scene.source, tecmo, scene.source, "Tecmo.Mdb", titreQor,
         scene.source},
        {"a base named in another case", 0, QStringLiteral("/nulle/part"),
         scene.source + QStringLiteral("/TECMO.MDB"), scene.home + QStringLiteral("/"), "Tecmo.Mdb",
         titreQor, scene.source},
        {"cancelled", 0, QStringLiteral("/nulle/part"), QString(), scene.home + QStringLiteral("/"),
         "Tecmo.Mdb", titreQor, QStringLiteral("/nulle/part")},
        {"a file that does not exist", 0, scene.source,
         scene.source + QStringLiteral("/Absent.mdb"), scene.source, "Tecmo.Mdb", titreQor,
         scene.source},
        {"the data folder", 1, scene.donnees + QStringLiteral("/Tecmo.dat"),
         scene.donnees + QStringLiteral("/Tecmo.dat"), scene.donnees + QStringLiteral("/"),
         "Tecmo.Mdb", titreVantor, scene.donnees},
    };
    FrmMenu &menu = scene.Open();
    scene.Choose(menu.Origine(), QStringLiteral("o"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = std::make_unique<RecordingDialog>(c.answer);
        RecordingDialog &asked = *dialog;
        menu.SetComDlg(std::move(dialog));
        forms::StdSais &field = menu.Saisie()(c.field);
        field.SetFocus();
        ProcessEvents();
        field.SetValue(c.typed);
        testing_support::TypeKey(Qt::Key_F4);
        ProcessEvents();
        ASSERT_EQ(asked.asked.size(), 1u);
        EXPECT_EQ(asked.asked[0].DossierInitial, c.initial);
        EXPECT_EQ(asked.asked[0].NomFichier, c.fileName);
        EXPECT_EQ(asked.asked[0].Titre, c.title);
        EXPECT_EQ(field.Value(), c.result);
    }
}

TEST(RechercheDossier, SettingsFollowTheEdition)
{
    struct Case {
        int index;
        const char *libelle;
        const char *fileName; // nullptr: none
        const char *filtre;
    };
    const Case cases[] = {
        {0, "Tecmora SOLANE V6.xx", "TecmoSol.Mdb", "Base de données SOLANE|TecmoSol.Mdb"},
        {0, "Tecmora FORTEMAN V1.xx", "Fortem.Mdb", "Base de données Forteman|Fortem.Mdb"},
        {0, "Tecmora Edition Solane V9.xx", "TecmoSol.Mdb",
         "Base de données Tecmora Edition Solane|TecmoSol.Mdb"},
        {1, "Tecmora Edition Solane V9.xx", "TecmoSol.Mdb",
         "Base de données Tecmora Edition Solane|TecmoSol.Mdb"},
        {0, "Tecmora Plenar V8.xx", "Fortem.Mdb", "Base de données Tecmora Plenar|Fortem.Mdb"},
        {1, "Tecmora Vantor V9.xx", "Tecmo.Mdb", "Base de données Tecmora Vantor|Tecmo.Mdb"},
        {1, "Tecmora QOR V7.xx", nullptr, nullptr},
        {0, "Edifex DOS", nullptr, nullptr},
        {2, "Tecmora Vantor V9.xx", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.libelle);
        const auto p = workbench::ParametresDeRecherche(c.index, QString::fromUtf8(c.libelle));
        ASSERT_EQ(p.has_value(), c.fileName != nullptr);
        if (p) {
            EXPECT_EQ(p->NomFichier, QString::fromUtf8(c.fileName));
            EXPECT_EQ(p->Filtre, QString::fromUtf8(c.filtre));
        }
    }
    EXPECT_EQ(workbench::MotifSansCasse(QStringLiteral("Tecmo.Mdb")),
              QStringLiteral("[Tt][Ee][Cc][Mm][Oo].[Mm][Dd][Bb]"));
}

TEST(RechercheDossier, TheFileDialogProposesTheBaseWhateverItsCase)
{
    testing_support::TempFolder tmp;
    QDir().mkpath(tmp.path() + QStringLiteral("SOC1"));
    const QString base = tmp.path() + QStringLiteral("SOC1/TECMO.MDB");
    testing_support::WriteFile(base, "base");
    testing_support::WriteFile(tmp.path() + QStringLiteral("SOC1/Autre.txt"), "x");
    const workbench::ParametresRecherche parametres{
        tmp.path() + QStringLiteral("SOC1"), QStringLiteral("Tecmo.Mdb"),
        QStringLiteral("Base de données QOR|Tecmo.Mdb"),
        QStringLiteral("Recherche d'un dossier de Tecmora QOR")};

    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        QString folder, title, filter;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            folder = dialog->directory().absolutePath();
            title = dialog->windowTitle();
            filter = dialog->selectedNameFilter();
            if (accept) {
                dialog->selectFile(base);
                static_cast<QDialog *>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        answer.start(10);
        testing_support::Watchdog watchdog;
        workbench::DialogueOuvertureQt dialog;
        const QString chosen = dialog.Ouvre(nullptr, parametres);
        EXPECT_EQ(folder, tmp.path() + QStringLiteral("SOC1"));
        EXPECT_EQ(title, parametres.Titre);
        EXPECT_EQ(filter,
                  QStringLiteral("Base de données QOR ([Tt][Ee][Cc][Mm][Oo].[Mm][Dd][Bb])"));
        EXPECT_EQ(chosen, accept ? base : QStringLiteral("Tecmo.Mdb"));
    }
}

// ---- Checks without a window

TEST(CodeDossierValide, AcceptsOnlyAPlainShortName)
{
    struct Case {
        const char *code;
        bool valide;
    };
    const Case cases[] = {
        {"NOUV1", true},    {"a", true},     {"SOC-2010", true},   {"S_1", true},
        {"12345678", true}, {"", false},     {"123456789", false}, {".", false},
        {"..", false},      {"../X", false}, {"A/B", false},       {"A\\B", false},
        {"A B", false},     {"É", false},    {"A.B", false},       {"~", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(workbench::CodeDossierValide(QString::fromUtf8(c.code)), c.valide) << c.code;
}

TEST(ControleSaisie, ASourceBaseTheEngineCannotOpenIsNamedUnderTheFieldsTitle)
{
    const struct {
        const char *name;
        std::function<void(const QString &base)> spoil;
        QString refusal;
    } cases[] = {
        {"a text file",
         [](const QString &base) {
             testing_support::WriteFile(base, "Ceci n'est pas une base.\r\n");
         },
         QStringLiteral("!#Le fichier Tecmo.mdb n'est pas une base de données lisible.@")},
        // Its size no longer a whole number of pages: damaged, whatever else it holds.
        {"a truncated base",
         [](const QString &base) {
             QFile f(base);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.resize(1000);
         },
         workbench::TexteBaseEndommagee(QStringLiteral("Tecmo.mdb"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene scene;
        FrmMenu &menu = openFilledQor(scene);
        menu.Bouton()(0).SetFocus();
        ProcessEvents();
        c.spoil(scene.made->database);

        menu.Bouton()(1).click();
        ProcessEvents();
        ASSERT_EQ(scene.box.shown.size(), 1u) << scene.box.texts().join("|").toStdString();
        EXPECT_TRUE(scene.box.shown[0].text.startsWith(c.refusal))
            << scene.box.shown[0].text.toStdString();
        EXPECT_GT(scene.box.shown[0].text.size(), 62);
        EXPECT_EQ(scene.box.shown[0].title, QStringLiteral("Dossier ") + Qor7);
        EXPECT_EQ(MenuScene::Focused(), &menu.Saisie()(0));
        EXPECT_FALSE(menu.State().BaseSource);
    }
}

TEST(ControleSaisie, ADataFolderThatCannotBeWrittenIsRefusedAtOnce)
{
    MenuScene scene;
    FrmMenu &menu = openFilledQor(scene);
    menu.Bouton()(0).SetFocus();
    ProcessEvents();
    // Immutable: not even the superuser may add a file.
    const QByteArray folder = QFile::encodeName(scene.donnees);
    const bool immutable = std::system(("chattr +i '" + folder + "' 2>/dev/null").constData()) == 0;
    if (!immutable)
        QFile::setPermissions(scene.donnees, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool writable = workbench::DossierModifiable(scene.donnees);

    menu.Bouton()(1).click();
    ProcessEvents();
    if (immutable)
        std::system(("chattr -i '" + folder + "'").constData());
    else
        QFile::setPermissions(scene.donnees, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
    if (writable)
        GTEST_SKIP() << "this system lets the folder be written whatever its settings";
    ASSERT_EQ(scene.box.shown.size(), 1u) << scene.box.texts().join("|").toStdString();
    EXPECT_EQ(scene.box.shown[0].text,
              QStringLiteral("!#Le répertoire spécifié n'est pas accessible en écriture."));
    EXPECT_EQ(scene.box.shown[0].title, QStringLiteral("Répertoire ") + Vantor9);
    EXPECT_EQ(MenuScene::Focused(), &menu.Saisie()(1));
}

TEST(ControleSaisie, AClickThatLeavesAFieldActsOnlyWhenItsCheckPasses)
{
    struct Case {
        const char *name;
        int field;
        bool passes;
    };
    const Case cases[] = {
        {"a company code typed", 2, true},
        {"a data folder that does not exist", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene scene;
        FrmMenu &menu = openFilledQor(scene);
        forms::StdCoche &option = menu.CopieSsDossier();
        option.SetValue(0);
        forms::StdSais &field = menu.Saisie()(c.field);
        field.SetFocus();
        ProcessEvents();
        field.SetValue(c.passes ? QStringLiteral("NOUV2") : scene.tmp.path() + "Absent");

        testing_support::UserClick(option);
        ProcessEvents();

        EXPECT_EQ(option.Value(), c.passes ? 1 : 0);
        EXPECT_FALSE(option.isDown());
        EXPECT_EQ(MenuScene::Focused(), c.passes ? static_cast<forms::Control *>(&option) : &field);
        EXPECT_EQ(scene.box.shown.size(), c.passes ? 0u : 1u)
            << scene.box.texts().join("|").toStdString();
    }
}

TEST(TexteCodeDossierInvalide, SaysThatLettersCarryNoAccent)
{
    EXPECT_EQ(workbench::TexteCodeDossierInvalide(Vantor9),
              QStringLiteral("!#Le dossier à créer dans Tecmora Vantor V9.xx doit être nommé de 1 "
                             "à 8 lettres sans accent, chiffres, \"-\" ou \"_\"."));
}

TEST(DossierEnFrancs, FollowsTheEuroFlagOfTheCompanySettings)
{
    struct Case {
        const char *name;
        Edition edition;
        const char *libelle;
        QStringList sql;
        QStringList omit;
        bool francs;
    };
    const Case cases[] = {
        {"in euros", Edition::QorV7, "Tecmora QOR V7.xx", {}, {}, false},
        {"in francs",
         Edition::QorV7,
         "Tecmora QOR V7.xx",
         {"UPDATE DefSte SET DossierEuro = False"},
         {},
         true},
        {"no value",
         Edition::QorV7,
         "Tecmora QOR V7.xx",
         {"UPDATE DefSte SET DossierEuro = Null"},
         {},
         false},
        {"no company record",
         Edition::FortemanV7,
         "Tecmora FORTEMAN V7.xx",
         {"DELETE * FROM DefSte"},
         {},
         true},
        {"no company table", Edition::QorV7, "Tecmora QOR V7.xx", {}, {"DefSte"}, true},
        {"Solane V1 with an empty company table",
         Edition::SolaneV1,
         "Tecmora SOLANE V1.xx",
         {"DELETE * FROM DefSte"},
         {},
         false},
        {"Solane V1, which never had the flag",
         Edition::SolaneV1,
         "Tecmora SOLANE V1.xx",
         {},
         {},
         false},
        {"a later edition without the flag",
         Edition::SolaneV1,
         "Tecmora SOLANE V7.xx",
         {},
         {},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempFolder tmp;
        editions::CompanyFileOptions options;
        options.omitTables = c.omit;
        const auto made = editions::BuildCompanyFile(tmp.path() + "SOC", c.edition, options);
        if (!c.sql.isEmpty())
            testing_support::Execute(made.database, c.sql);
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(made.database, {}, true);
        EXPECT_EQ(workbench::DossierEnFrancs(*db, QString::fromUtf8(c.libelle)), c.francs);
        EXPECT_EQ(runtime::Err().Number, 0);
    }
}

} // namespace
