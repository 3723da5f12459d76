#include "framework/windows/about_box.h"

#include "focus_window.h"
#include "framework/windows/help.h"
#include "framework/windows/key_dispatch.h"
#include "framework/windows/popups.h"
#include "platform/forms/forms.h"
#include "support/fake_services.h"
#include "support/forms_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

using testing_support::ProcessEvents;
using testing_support::TypeKey;
using testing_support::WhenModal;

class AboutBoxTest : public ::testing::Test
{
protected:
    AboutBoxTest()
    {
        framework::SetFormHelp([](forms::Form &form) { framework::AfficheAide(&form); });
    }
    ~AboutBoxTest() override
    {
        framework::SetFormHelp(nullptr);
        box.Unload();
        forms::GestFleches(false);
    }

    // Shows the box modal as the main window's About button does and runs `act` once it is up;
    // true when the box is unloaded afterwards.
    bool show(const std::function<void(framework::frmAPropos &)> &act)
    {
        WhenModal when([&](forms::Form &) { act(box); });
        framework::PopUp(nullptr, &box, nullptr, 1);
        EXPECT_TRUE(when.Acted()) << "the box never opened";
        testing_support::ForgetTheFocusWindow();
        return !box.IsLoaded();
    }

    testing_support::Watchdog watchdog;
    testing_support::FixedScreen screen{QSize(1024, 768), 96};
    testing_support::FakeHelpViewer help;
    testing_support::FakeMessageBox messages;
    framework::frmAPropos box;
};

TEST_F(AboutBoxTest, NamesTheConverterAndItsVersion)
{
    box.Load();
    EXPECT_EQ(box.Caption(), QStringLiteral("A propos..."));
    EXPECT_EQ(box.LabelApplicationName().text(), QStringLiteral("Convertisseur Velmar Orvedra"));
    EXPECT_EQ(box.LabelVersion().text(), QStringLiteral("Version 9.0 - 01/09/10"));
    EXPECT_EQ(box.Bouton().Caption(), QStringLiteral("&Valider;F2"));
    EXPECT_EQ(box.ScaleWidth(), 3915);
    EXPECT_EQ(box.ScaleHeight(), 1800);
}

TEST_F(AboutBoxTest, EnterEscapeAndF2CloseIt)
{
    struct Case {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, true},
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, true},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, true},
        {"Ctrl+Escape", Qt::Key_Escape, Qt::ControlModifier, true},
        {"Alt+Escape", Qt::Key_Escape, Qt::AltModifier, true},
        {"F2", Qt::Key_F2, Qt::NoModifier, true},
        {"Shift+F2", Qt::Key_F2, Qt::ShiftModifier, false},
        {"F3", Qt::Key_F3, Qt::NoModifier, false},
        {"F1 opens the help instead", Qt::Key_F1, Qt::NoModifier, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool closed = false;
        EXPECT_TRUE(show([&](framework::frmAPropos &b) {
            TypeKey(c.key, c.modifiers);
            ProcessEvents();
            closed = !b.IsLoaded();
            if (!closed)
                TypeKey(Qt::Key_Escape);
        }));
        EXPECT_EQ(closed, c.closes);
    }
    ASSERT_EQ(help.shown.size(), 1u);
    EXPECT_EQ(help.shown.front().second, framework::HelpContextAboutBox);
}

TEST_F(AboutBoxTest, OpensCentredWithItsEdgesOnTheScreen)
{
    struct Case {
        QSize screenPixels;
        bool smallerThanTheBox;
    };
    // The platform reports the window's frame once the window has been shown: from then on the
    // box is centred on its outer size.
    show([](framework::frmAPropos &) { TypeKey(Qt::Key_Return); });
    for (const Case &c : {Case{QSize(1024, 768), false}, Case{QSize(200, 80), true}}) {
        SCOPED_TRACE(c.smallerThanTheBox ? "small screen" : "large screen");
        testing_support::FixedScreen fixed(c.screenPixels, 96);
        const int screenWidth = c.screenPixels.width() * 15;
        const int screenHeight = c.screenPixels.height() * 15;
        show([&](framework::frmAPropos &b) {
            if (c.smallerThanTheBox) {
                EXPECT_EQ(b.Left(), 0);
                EXPECT_EQ(b.Top(), 0);
            } else {
                EXPECT_EQ(b.Left(), (screenWidth - b.Width()) / 2);
                EXPECT_EQ(b.Top(), (screenHeight - b.Height()) / 2);
            }
            TypeKey(Qt::Key_Return);
        });
    }
}

} // namespace
