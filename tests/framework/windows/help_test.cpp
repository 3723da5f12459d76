#include "framework/windows/help.h"

#include "framework/windows/help_viewer/help_pages.h"
#include "platform/files/paths.h"
#include "platform/forms/forms.h"
#include "support/fake_services.h"
#include "support/forms_driver.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <optional>
#include <vector>

namespace
{

// A window with the help line at its foot, as the main window has it.
class HelpLineTest : public ::testing::Test
{
protected:
    HelpLineTest()
    {
        line = new forms::StdLabel(&window, QStringLiteral("AideLig"));
        line->SetCaption(QStringLiteral("Saisie du dossier à créer"));
        framework::SetLigneAide(line);
    }
    ~HelpLineTest() override
    {
        framework::SetLigneAide(nullptr);
        forms::Screen().SetMousePointer(forms::vbDefault);
    }

    forms::Form window{QStringLiteral("FrmMenu")};
    forms::StdLabel *line;
    testing_support::FakeMessageBox messages;
};

TEST_F(HelpLineTest, OpensTheFormsTopicTheGivenTopicOrTheDefaultTopic)
{
    struct Case {
        int formContext;
        std::optional<int> topic;
        int expected;
    };
    const std::vector<Case> cases = {
        {0, std::nullopt, 0},
        {framework::HelpContextMainWindow, std::nullopt, framework::HelpContextMainWindow},
        {framework::HelpContextMainWindow, framework::HelpContextAboutBox,
         framework::HelpContextAboutBox},
    };
    for (const Case &c : cases) {
        testing_support::FakeHelpViewer help;
        window.SetHelpContextID(c.formContext);
        framework::AfficheAide(&window, c.topic);
        ASSERT_EQ(help.shown.size(), 1u);
        EXPECT_EQ(help.shown.front().first, files::ProgramFolder() + "Convertisseur.chm");
        EXPECT_EQ(help.shown.front().second, c.expected);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(HelpLineTest, SaysAideWhileTheViewerStartsThenPutsTheLineAndPointerBack)
{
    struct Spy final : framework::HelpViewer {
        void AfficheAide(const QString &, int) override
        {
            lineWhileOpening = ligne->Caption();
            pointerWhileOpening = forms::Screen().MousePointer();
        }
        forms::StdLabel *ligne = nullptr;
        QString lineWhileOpening;
        int pointerWhileOpening = -1;
    } spy;
    spy.ligne = line;
    framework::SetHelpViewer(&spy);
    forms::Screen().SetMousePointer(forms::vbHourglass);
    framework::AfficheAide(&window);
    framework::SetHelpViewer(nullptr);
    EXPECT_EQ(spy.lineWhileOpening, QStringLiteral("Aide ..."));
    EXPECT_EQ(spy.pointerWhileOpening, forms::vbHourglass);
    EXPECT_EQ(line->Caption(), QStringLiteral("Saisie du dossier à créer"));
    EXPECT_EQ(forms::Screen().MousePointer(), forms::vbDefault);
}

TEST_F(HelpLineTest, WithoutAFormNothingOpens)
{
    testing_support::FakeHelpViewer help;
    framework::AfficheAide(nullptr);
    EXPECT_TRUE(help.shown.empty());
    EXPECT_EQ(line->Caption(), QStringLiteral("Saisie du dossier à créer"));
}

TEST_F(HelpLineTest, AViewerThatCannotStartIsReportedUnderAide)
{
    framework::HelpViewerProgram missing(QStringLiteral("/nonexistent/migrel-help"));
    framework::SetHelpViewer(&missing);
    framework::AfficheAide(&window);
    framework::SetHelpViewer(nullptr);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown.front().text,
              QStringLiteral("i#Impossible d'ouvrir le fichier d'aide."));
    EXPECT_EQ(messages.shown.front().title, QStringLiteral("Aide"));
    EXPECT_EQ(line->Caption(), QStringLiteral("Saisie du dossier à créer"));
    EXPECT_EQ(forms::Screen().MousePointer(), forms::vbDefault);
}

TEST(DossierAide, IsTheHelpFileWithoutItsExtensionInTheProgramFolder)
{
    EXPECT_EQ(framework::DossierAide(QStringLiteral("Convertisseur.chm")),
              files::ProgramFolder() + QStringLiteral("Convertisseur/"));
    EXPECT_EQ(framework::DossierAide(QStringLiteral("/opt/migrel/Convertisseur.chm")),
              QStringLiteral("/opt/migrel/Convertisseur/"));
    EXPECT_EQ(framework::DossierAide(QStringLiteral("/opt/migrel/Aide.CHM")),
              QStringLiteral("/opt/migrel/Aide/"));
}

TEST(FindHelpPage, ShowsTheTopicOrTheDefaultTopicAndSaysWhatIsMissing)
{
    struct Case {
        const char *what;
        QStringList pages;
        int context;
        QString shown; // the page's name, empty for none
        QString missing;
    };
    const std::vector<Case> cases = {
        {"the default topic", {"index.html", "1000.html"}, 0, "index.html", ""},
        {"a topic", {"index.html", "1000.html"}, 1000, "1000.html", ""},
        {"a topic the help lacks", {"index.html"}, 1234, "index.html", "n° 1234 n'existe pas"},
        {"no default topic", {"1000.html"}, 0, "", "introuvable"},
        {"neither", {}, 1234, "", "n° 1234 n'existe pas"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempFolder folder;
        for (const QString &page : c.pages) {
            QFile file(folder.file(page));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const help_viewer::HelpPage page = help_viewer::FindHelpPage(folder.path(), c.context);
        EXPECT_EQ(page.file, c.shown.isEmpty() ? QString() : folder.file(c.shown));
        if (c.missing.isEmpty())
            EXPECT_TRUE(page.missing.isEmpty()) << page.missing.toStdString();
        else
            EXPECT_TRUE(page.missing.contains(c.missing)) << page.missing.toStdString();
    }
    testing_support::TempFolder empty;
    EXPECT_TRUE(help_viewer::FindHelpPage(empty.path() + "absent/", 0)
                    .missing.contains(QStringLiteral("index.html")));
}

// The help folder the build puts beside the converter: the default topic, a page for each
// window's topic, and no link to a page that is not there.
TEST(HelpFolder, HoldsTheDefaultTopicAPagePerWindowAndNoBrokenLink)
{
    const QDir folder(QStringLiteral(MIGREL_HELP_FOLDER));
    for (int context : {framework::HelpContextMainWindow, framework::HelpContextAboutBox}) {
        const QString page = QString::number(context) + QStringLiteral(".html");
        EXPECT_TRUE(folder.exists(page)) << page.toStdString();
    }
    const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_TRUE(pages.contains(QStringLiteral("index.html")));
    static const QRegularExpression link(QStringLiteral("href=\"([^\":#]+)\""));
    for (const QString &name : pages) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(folder.exists(target))
                << name.toStdString() << " -> " << target.toStdString();
        }
    }
}

} // namespace
