#include "platform/forms/forms.h"
#include "platform/runtime/errors.h"
#include "support/forms_driver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <memory>

namespace
{

using testing_support::ProcessEvents;
using testing_support::ProcessUntil;
using testing_support::ShowActive;
using testing_support::TypeKey;
using testing_support::Watchdog;

int errorNumber(const std::function<void()> &f)
{
    try {
        f();
    } catch (const runtime::Error &e) {
        return e.number();
    }
    return 0;
}

// A form that records what happens to it and lets a test decide its answers.
class RecordingForm : public forms::Form
{
public:
    explicit RecordingForm(const QString &name = QStringLiteral("frmEssai")) : Form(name)
    {
        field = new QLineEdit(this);
        resize(300, 200);
    }

    std::function<void(RecordingForm &)> onLoad;
    std::function<void(int &, int)> onKeyDown;
    std::function<void(int &)> onKeyPress;
    bool cancelClose = false;
    bool cancelUnload = false;
    std::vector<int> unloadModes;
    int loads = 0;
    int activations = 0;
    QLineEdit *field;

protected:
    void Form_Load() override
    {
        ++loads;
        if (onLoad)
            onLoad(*this);
    }
    void Form_Activate() override { ++activations; }
    void Form_KeyDown(int &keyCode, int shift) override
    {
        if (onKeyDown)
            onKeyDown(keyCode, shift);
    }
    void Form_KeyPress(int &keyAscii) override
    {
        if (onKeyPress)
            onKeyPress(keyAscii);
    }
    void Form_QueryUnload(bool &cancel, int unloadMode) override
    {
        unloadModes.push_back(unloadMode);
        cancel = cancelClose;
    }
    void Form_Unload(bool &cancel) override { cancel = cancelUnload; }
};

class FormTest : public ::testing::Test
{
protected:
    testing_support::FixedScreen screen{QSize(1024, 768), 96};
};

TEST_F(FormTest, LoadPutsTheFormAmongTheLoadedFormsOnce)
{
    RecordingForm form(QStringLiteral("frmMessage"));
    EXPECT_FALSE(forms::Forms().Contains(&form));
    form.Load();
    form.Load();
    EXPECT_EQ(form.loads, 1);
    EXPECT_TRUE(form.IsLoaded());
    EXPECT_EQ(forms::Forms().Find(QStringLiteral("FRMMESSAGE")), &form);
    EXPECT_TRUE(form.Unload());
    EXPECT_FALSE(forms::Forms().Contains(&form));
    EXPECT_EQ(forms::Forms().Find(QStringLiteral("frmMessage")), nullptr);
    form.Load();
    EXPECT_EQ(form.loads, 2);
    form.Unload();
}

TEST_F(FormTest, AFormThatUnloadsItselfWhileLoadingRaises364)
{
    RecordingForm form;
    form.onLoad = [](RecordingForm &f) { f.Unload(); };
    EXPECT_EQ(errorNumber([&] { form.Load(); }), 364);
    EXPECT_FALSE(form.IsLoaded());
    EXPECT_FALSE(forms::Forms().Contains(&form));
    EXPECT_EQ(errorNumber([&] { form.Show(forms::vbModal); }), 364);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FormTest, ModalShowReturnsOnceTheFormIsHidden)
{
    Watchdog watchdog;
    RecordingForm form;
    bool shownWhileWaiting = false;
    testing_support::WhenModal answer([&](forms::Form &modal) {
        shownWhileWaiting = &modal == &form && form.IsShownModal();
        modal.Hide();
    });
    form.Show(forms::vbModal);
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.IsLoaded());
    EXPECT_FALSE(form.IsShownModal());
    EXPECT_EQ(forms::Screen().ModalForm(), nullptr);
    EXPECT_GE(form.activations, 1);
    form.Unload();
}

TEST_F(FormTest, ModalShowReturnsWhenTheFormIsUnloadedOrDeleted)
{
    Watchdog watchdog;
    RecordingForm unloaded;
    testing_support::WhenModal unload([](forms::Form &modal) { modal.Unload(); });
    unloaded.Show(forms::vbModal);
    EXPECT_FALSE(unloaded.IsLoaded());

    auto deleted = std::make_unique<RecordingForm>();
    testing_support::WhenModal destroy([&deleted](forms::Form &) { deleted.reset(); });
    deleted->Show(forms::vbModal);
    EXPECT_EQ(deleted, nullptr);
    EXPECT_EQ(forms::Screen().ModalForm(), nullptr);
}

TEST_F(FormTest, ModelessShowIsRefusedWithError401WhileAModalFormIsUp)
{
    Watchdog watchdog;
    RecordingForm modal(QStringLiteral("frmModal"));
    RecordingForm modeless(QStringLiteral("frmModeless"));
    int error = 0;
    int alreadyShown = 0;
    testing_support::WhenModal act([&](forms::Form &up) {
        error = errorNumber([&] { modeless.Show(forms::vbModeless); });
        alreadyShown = errorNumber([&] { up.Show(forms::vbModal); });
        up.Hide();
    });
    modal.Show(forms::vbModal);
    EXPECT_EQ(error, 401);
    EXPECT_EQ(alreadyShown, 400);
    EXPECT_FALSE(modeless.isVisible());
    // Once the modal form is gone the modeless show goes through.
    modeless.Show(forms::vbModeless);
    EXPECT_TRUE(modeless.isVisible());
    modeless.Unload();
    modal.Unload();
}

TEST_F(FormTest, TheCloseQuestionSaysWhoAsksAndMayKeepTheForm)
{
    RecordingForm form;
    form.Show();
    ASSERT_TRUE(ShowActive(form));
    form.cancelClose = true;
    form.close(); // the close box
    EXPECT_TRUE(form.IsLoaded());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Unload());
    EXPECT_TRUE(form.IsLoaded());

    form.cancelClose = false;
    form.cancelUnload = true;
    EXPECT_FALSE(form.Unload());
    EXPECT_TRUE(form.IsLoaded());

    form.cancelUnload = false;
    form.close();
    EXPECT_FALSE(form.IsLoaded());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.unloadModes, (std::vector<int>{forms::vbFormControlMenu, forms::vbFormCode,
                                                  forms::vbFormCode, forms::vbFormControlMenu}));
}

TEST_F(FormTest, KeyPreviewSeesTheKeyDownThenTheCharacter)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int keyCode;
        int shift;
        int keyAscii; // -1: no key-press phase
    };
    const Case cases[] = {
        {Qt::Key_F2, Qt::NoModifier, QString(), 113, 0, -1},
        {Qt::Key_F2, Qt::ShiftModifier, QString(), 113, 1, -1},
        {Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"), 107, 0, 43},
        {Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-"), 109, 0, 45},
        {Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)), 27, 0, 27},
        {Qt::Key_Return, Qt::NoModifier, QString(QChar(13)), 13, 0, 13},
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, QString(), 65, 6, -1},
        {Qt::Key_E, Qt::NoModifier, QStringLiteral("é"), 69, 0, 233},
    };
    RecordingForm form;
    form.SetKeyPreview(true);
    form.Load();
    ASSERT_TRUE(ShowActive(form));
    form.field->setFocus();
    for (const Case &c : cases) {
        std::vector<std::pair<int, int>> downs;
        std::vector<int> presses;
        form.onKeyDown = [&](int &code, int shift) { downs.emplace_back(code, shift); };
        form.onKeyPress = [&](int &ascii) { presses.push_back(ascii); };
        TypeKey(c.key, c.modifiers, c.text);
        ASSERT_EQ(downs.size(), 1u) << "key " << c.key;
        EXPECT_EQ(downs[0], std::make_pair(c.keyCode, c.shift)) << "key " << c.key;
        EXPECT_EQ(presses, c.keyAscii < 0 ? std::vector<int>{} : std::vector<int>{c.keyAscii})
            << "key " << c.key;
    }
    form.Unload();
}

TEST_F(FormTest, KeyPreviewSwallowsAKeyOrItsCharacter)
{
    RecordingForm form;
    form.SetKeyPreview(true);
    form.Load();
    ASSERT_TRUE(ShowActive(form));
    form.field->setFocus();
    // A key-down set to 0 never reaches the field.
    form.onKeyDown = [](int &code, int) {
        if (code == 'X')
            code = 0;
    };
    // A character set to 0 is not typed; another code types that character.
    form.onKeyPress = [](int &ascii) {
        if (ascii == 'b')
            ascii = 0;
        else if (ascii == 'c')
            ascii = 'C';
    };
    for (const char *typed : {"a", "x", "b", "c"})
        TypeKey(Qt::Key_A + (typed[0] - 'a'), Qt::NoModifier, QString::fromLatin1(typed));
    EXPECT_EQ(form.field->text(), QStringLiteral("aC"));

    // Without key preview the form sees nothing of the field's keys.
    form.SetKeyPreview(false);
    int seen = 0;
    form.onKeyDown = [&seen](int &, int) { ++seen; };
    TypeKey(Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(form.field->text(), QStringLiteral("aCd"));
    form.Unload();
}

TEST_F(FormTest, ControlArrayElementsCreatedWhileRunningVanishAtUnload)
{
    RecordingForm form;
    forms::ControlArray<forms::StdBout> cmd(&form, QStringLiteral("cmd"));
    cmd.Add(0).SetCaption(QStringLiteral("Bouton1;F2"));
    form.Load();
    cmd.Load(1);
    cmd.Load(2);
    EXPECT_EQ(cmd.Count(), 3);
    form.Unload();
    EXPECT_EQ(cmd.Indexes(), std::vector<int>{0});
    EXPECT_EQ(errorNumber([&] { cmd(1); }), 340);
    // The next load starts from the design and may create the same elements again.
    form.Load();
    EXPECT_EQ(cmd.Load(1).Caption(), QStringLiteral("Bouton1;F2"));
    form.Unload();
    ProcessEvents();
    EXPECT_EQ(form.Controls().Count(), 1);
}

TEST_F(FormTest, GeometryIsInTwipsOfTheScreensLogicalDpi)
{
    struct Case {
        double dpi;
        double twipsPerPixel;
    };
    for (const Case &c : {Case{96, 15}, Case{120, 12}, Case{144, 10}}) {
        testing_support::FixedScreen screen(QSize(1000, 800), c.dpi);
        RecordingForm form;
        EXPECT_DOUBLE_EQ(forms::Screen().TwipsPerPixelX(), c.twipsPerPixel);
        EXPECT_DOUBLE_EQ(forms::Screen().Width(), 1000 * c.twipsPerPixel);
        EXPECT_DOUBLE_EQ(forms::Screen().Height(), 800 * c.twipsPerPixel);
        // A position between two pixels reads back as set.
        form.Move(500, 1001, 4800, 3600);
        EXPECT_EQ(form.Left(), 500);
        EXPECT_EQ(form.Top(), 1001);
        EXPECT_EQ(form.Width(), 4800);
        EXPECT_EQ(form.Height(), 3600);
        EXPECT_EQ(form.frameGeometry().x(), int(std::lround(500 / c.twipsPerPixel)));
        // Moved by other means, the form reads its new place.
        form.move(10, 20);
        EXPECT_EQ(form.Left(), int(std::lround(10 * c.twipsPerPixel)));
        EXPECT_EQ(form.ScaleWidth(), int(std::lround(form.width() * c.twipsPerPixel)));
    }
}

TEST_F(FormTest, TextIsMeasuredThroughTheInstalledMeasure)
{
    testing_support::FixedTextMeasure measure(8, 16);
    RecordingForm form;
    EXPECT_EQ(form.TextWidth(QStringLiteral("&Valider;F2")), 11 * 8 * 15);
    EXPECT_EQ(form.TextWidth(QStringLiteral("ab\rabcd")), 4 * 8 * 15);
    EXPECT_EQ(form.TextHeight(QStringLiteral("ab\r\ncd")), 2 * 16 * 15);
}

TEST_F(FormTest, TheMousePointerIsOneValue)
{
    forms::Screen().SetMousePointer(forms::vbHourglass);
    EXPECT_EQ(forms::Screen().MousePointer(), 11);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    forms::Screen().SetMousePointer(forms::vbHourglass);
    forms::Screen().SetMousePointer(forms::vbDefault);
    EXPECT_EQ(forms::Screen().MousePointer(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FormTest, TheActiveControlIsTheOneWithTheFocus)
{
    RecordingForm form;
    auto *first = new forms::StdSais(&form, QStringLiteral("Saisie"), 0);
    auto *second = new forms::StdBout(&form, QStringLiteral("Bouton"), 0);
    second->move(0, 60);
    form.Load();
    ASSERT_TRUE(ShowActive(form));
    first->SetFocus();
    EXPECT_EQ(form.ActiveControl(), first);
    EXPECT_EQ(forms::Screen().ActiveControl(), first);
    EXPECT_EQ(forms::Screen().ActiveForm(), &form);
    second->SetFocus();
    EXPECT_EQ(form.ActiveControl(), second);
    form.field->setFocus(); // not a control of the library
    EXPECT_EQ(form.ActiveControl(), nullptr);
    form.Unload();
}

} // namespace
