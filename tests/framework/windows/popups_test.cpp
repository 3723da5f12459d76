#include "framework/windows/popups.h"
#include "platform/forms/forms.h"
#include "platform/runtime/errors.h"
#include "support/fake_services.h"
#include "support/forms_driver.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using testing_support::FakeMessageBox;
using testing_support::ShowActive;
using testing_support::WhenModal;

class Popup : public forms::Form
{
public:
    explicit Popup(const QString &name) : Form(name) { resize(200, 100); }
    std::function<void(Popup &)> onLoad;

protected:
    void Form_Load() override
    {
        if (onLoad)
            onLoad(*this);
    }
};

class PopUpTest : public ::testing::Test
{
protected:
    ~PopUpTest() override
    {
        for (forms::Form *f : {&menu, &popup, &second})
            f->Unload();
        forms::GestFleches(false);
    }

    testing_support::Watchdog watchdog;
    testing_support::FixedScreen screen{QSize(1024, 768), 96};
    FakeMessageBox messages;
    Popup menu{QStringLiteral("FrmMenu")};
    Popup popup{QStringLiteral("frmMessage")};
    Popup second{QStringLiteral("frmAPropos")};
};

TEST_F(PopUpTest, AModalPopupReturnsOnceAnsweredWithTheDefaultPointer)
{
    forms::Screen().SetMousePointer(forms::vbHourglass);
    bool wasModal = false;
    WhenModal answer([&](forms::Form &up) {
        wasModal = &up == &popup;
        up.Hide();
    });
    EXPECT_TRUE(framework::PopUp(&menu, &popup, nullptr, 1));
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(popup.IsLoaded());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(forms::Screen().MousePointer(), forms::vbDefault);
    EXPECT_TRUE(forms::ArrowKeysHandled());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PopUpTest, AModelessPopupShowsTheHourglassWhileItOpens)
{
    int pointerWhileLoading = -1;
    popup.onLoad = [&](Popup &) { pointerWhileLoading = forms::Screen().MousePointer(); };
    EXPECT_TRUE(framework::PopUp(&menu, &popup, nullptr, 0));
    EXPECT_EQ(pointerWhileLoading, forms::vbHourglass);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_FALSE(popup.IsShownModal());
    EXPECT_EQ(forms::Screen().MousePointer(), forms::vbDefault);
}

TEST_F(PopUpTest, AModelessRequestWhileAModalWindowIsUpShowsThePopupModal)
{
    bool secondModal = false;
    bool result = false;
    int pointerWhenShown = -1;
    WhenModal inner(
        [&](forms::Form &up) {
            secondModal = up.IsShownModal();
            pointerWhenShown = forms::Screen().MousePointer();
            up.Hide();
        },
        &second);
    WhenModal outer(
        [&](forms::Form &up) {
            result = framework::PopUp(&menu, &second, nullptr, 0);
            up.Hide();
        },
        &popup);
    framework::PopUp(&menu, &popup, nullptr, 1);
    EXPECT_TRUE(inner.Acted());
    EXPECT_TRUE(result);
    EXPECT_TRUE(secondModal);
    EXPECT_EQ(pointerWhenShown, forms::vbDefault);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PopUpTest, APopupThatUnloadsItselfWhileLoadingGivesTheFocusBack)
{
    auto *field = new forms::StdSais(&menu, QStringLiteral("Saisie"), 0);
    new forms::StdBout(&menu, QStringLiteral("Bouton"), 0);
    menu.Load();
    ASSERT_TRUE(ShowActive(menu));
    popup.onLoad = [](Popup &self) { self.Unload(); };
    for (qint16 mode : {qint16(1), qint16(0)}) {
        forms::Screen().SetMousePointer(forms::vbHourglass);
        EXPECT_FALSE(framework::PopUp(&menu, &popup, field, mode));
        EXPECT_FALSE(popup.isVisible());
        EXPECT_EQ(forms::Screen().MousePointer(), forms::vbDefault);
        EXPECT_EQ(menu.ActiveControl(), field);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PopUpTest, OtherLoadErrorsAreShownUnderThePopUpTitle)
{
    popup.onLoad = [](Popup &) { runtime::Raise(runtime::err::InvalidProcedureCall); };
    EXPECT_FALSE(framework::PopUp(&menu, &popup, nullptr, 1));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("PopUp"));
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("!#Erreur 5\r\n")));
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(runtime::Err().Number, 0);
    EXPECT_EQ(forms::Screen().MousePointer(), forms::vbDefault);
}

TEST_F(PopUpTest, FinPopUpAcceptsAnyFormAndChangesNothing)
{
    framework::FinPopUp(&popup); // never loaded
    framework::FinPopUp(nullptr);
    menu.Show();
    framework::FinPopUp(&menu);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(menu.IsLoaded());
}

TEST(CentreFenetre, CentresTheFormAndKeepsItOnTheScreen)
{
    struct Case {
        QSize screen; // pixels, at 15 twips a pixel
        int width;    // twips
        int height;   // twips
        int left;     // twips
        int top;      // twips
    };
    const Case cases[] = {
        {QSize(1024, 768), 15360 - 1001, 11520 - 3001, 500, 1500},
        {QSize(1024, 768), 4800, 3600, 5280, 3960},
        {QSize(1024, 768), 20000, 3600, 0, 3960},
        {QSize(1024, 768), 4800, 12000, 5280, 0},
        // Screens beyond 32767 twips: no 16-bit overflow.
        {QSize(2560, 1440), 4800, 3600, 16800, 9000},
        {QSize(3840, 2160), 7225, 2000, 25187, 15200},
        {QSize(7680, 4320), 15000, 9000, 50100, 27900},
    };
    for (const Case &c : cases) {
        testing_support::FixedScreen screen(c.screen, 96);
        forms::Form form(QStringLiteral("frmEssai"));
        form.SetWidth(c.width);
        form.SetHeight(c.height);
        framework::CentreFenetre(form);
        EXPECT_EQ(form.Left(), c.left) << c.screen.width() << " " << c.width;
        EXPECT_EQ(form.Top(), c.top) << c.screen.width() << " " << c.height;
        EXPECT_EQ(form.Width(), c.width);
        EXPECT_EQ(form.Height(), c.height);
    }
}

} // namespace
