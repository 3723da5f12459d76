#include "framework/windows/key_dispatch.h"
#include "platform/forms/forms.h"
#include "platform/runtime/errors.h"
#include "support/fake_services.h"
#include "support/forms_driver.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <memory>
#include <vector>

namespace
{

using testing_support::ProcessEvents;
using testing_support::ShowActive;
using testing_support::TypeKey;

// A form that hands its key-down events to the common key routine, as the converter's forms
// do, with an entry field and buttons.
class KeyForm : public forms::Form
{
public:
    struct ButtonDesign {
        QString name;
        QString caption;
        bool enabled = true;
        bool visible = true;
    };

    explicit KeyForm(const std::vector<ButtonDesign> &buttons) : Form(QStringLiteral("frmEssai"))
    {
        SetKeyPreview(true);
        resize(400, 400);
        field = new forms::StdSais(this, QStringLiteral("Saisie"), 0);
        field->Editor()->installEventFilter(&fieldKeys);
        int i = 0;
        for (const ButtonDesign &design : buttons) {
            auto *button = new forms::StdBout(this, design.name, i);
            button->SetCaption(design.caption);
            button->move(0, 40 * (i + 1));
            button->SetEnabled(design.enabled);
            button->SetVisible(design.visible);
            QObject::connect(button, &forms::StdBout::Click,
                             [this, i] { log.push_back(QStringLiteral("click %1").arg(i)); });
            this->buttons.push_back(button);
            ++i;
        }
    }

    // Records the keys that reach the field.
    class KeyLog : public QObject
    {
    public:
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress)
                keys.push_back(static_cast<QKeyEvent *>(e)->key());
            return false;
        }
        std::vector<int> keys;
    };

    forms::StdSais *field;
    std::vector<forms::StdBout *> buttons;
    std::vector<QString> log;
    KeyLog fieldKeys;

protected:
    void Form_KeyDown(int &keyCode, int shift) override
    {
        framework::GereTouchesFormulaire(this, keyCode, shift);
        log.push_back(QStringLiteral("returned"));
    }
};

using Buttons = std::vector<KeyForm::ButtonDesign>;

class KeyDispatchTest : public ::testing::Test
{
protected:
    KeyDispatchTest() { framework::SetFormHelp(nullptr); }
    ~KeyDispatchTest() override { framework::SetFormHelp(nullptr); }

    // Shows the form with the focus in its field.
    void show(KeyForm &form)
    {
        form.Load();
        ASSERT_TRUE(ShowActive(form));
        form.field->SetFocus();
    }
    static std::vector<QString> clicks(const KeyForm &form)
    {
        std::vector<QString> out;
        for (const QString &entry : form.log)
            if (entry.startsWith(QStringLiteral("click")))
                out.push_back(entry);
        return out;
    }

    testing_support::Watchdog watchdog;
    testing_support::FixedScreen screen{QSize(1024, 768), 96};
    testing_support::FakeMessageBox messages;
    testing_support::FakeHelpViewer help;
};

TEST_F(KeyDispatchTest, AKeyPressesTheFirstMatchingButtonNamedBouton)
{
    const QString F2 = QStringLiteral("&Valider;F2");
    struct Case {
        const char *what;
        Buttons buttons;
        int key;
        Qt::KeyboardModifiers modifiers;
        int pressed; // index of the button pressed, -1 for none
    };
    const Case cases[] = {
        {"F2", {{"Bouton", F2}}, Qt::Key_F2, Qt::NoModifier, 0},
        {"disabled is passed over",
         {{"Bouton", F2, false}, {"Bouton", "&Autre;F2"}},
         Qt::Key_F2,
         Qt::NoModifier,
         1},
        {"hidden is passed over",
         {{"Bouton", F2, true, false}, {"Bouton", "&Autre;F2"}},
         Qt::Key_F2,
         Qt::NoModifier,
         1},
        {"no enabled button", {{"Bouton", F2, false}}, Qt::Key_F2, Qt::NoModifier, -1},
        {"first of two", {{"Bouton", F2}, {"Bouton", "&Autre;F2"}}, Qt::Key_F2, Qt::NoModifier, 0},
        {"other name", {{"APropos", ";F2"}, {"bouton", ";F2"}}, Qt::Key_F2, Qt::NoModifier, 1},
        {"no key in caption",
         {{"Bouton", "&Valider"}, {"Bouton", "&Ok;"}},
         Qt::Key_F2,
         Qt::NoModifier,
         -1},
        {"shift held", {{"Bouton", F2}}, Qt::Key_F2, Qt::ShiftModifier, -1},
        {"ctrl held", {{"Bouton", F2}}, Qt::Key_F2, Qt::ControlModifier, -1},
        {"Ech", {{"Bouton", "&Quitter;Ech"}}, Qt::Key_Escape, Qt::NoModifier, 0},
        {"Esc", {{"Bouton", "&Quitter; esc "}}, Qt::Key_Escape, Qt::NoModifier, 0},
        {"Entrée", {{"Bouton", "&Ok;Entrée"}}, Qt::Key_Return, Qt::NoModifier, 0},
        {"Entree on the keypad", {{"Bouton", "&Ok;Entree"}}, Qt::Key_Enter, Qt::KeypadModifier, 0},
        {"keypad plus", {{"Bouton", ";+"}}, Qt::Key_Plus, Qt::KeypadModifier, 0},
        {"main plus", {{"Bouton", ";+"}}, Qt::Key_Plus, Qt::ShiftModifier, -1},
        {"keypad minus", {{"Bouton", ";-"}}, Qt::Key_Minus, Qt::KeypadModifier, 0},
        {"F1 in F10", {{"Bouton", ";F1"}}, Qt::Key_F10, Qt::NoModifier, 0},
        {"F1 in F12", {{"Bouton", ";F1"}}, Qt::Key_F12, Qt::NoModifier, 0},
        {"F1 opens help", {{"Bouton", ";F1"}}, Qt::Key_F1, Qt::NoModifier, -1},
        {"unlisted key", {{"Bouton", ";PgDn"}}, Qt::Key_PageDown, Qt::NoModifier, -1},
    };
    for (const Case &c : cases) {
        KeyForm form(c.buttons);
        show(form);
        TypeKey(c.key, c.modifiers);
        ProcessEvents();
        const std::vector<QString> expected =
            c.pressed < 0 ? std::vector<QString>{}
                          : std::vector<QString>{QStringLiteral("click %1").arg(c.pressed)};
        EXPECT_EQ(clicks(form), expected) << c.what;
        form.Unload();
    }
}

TEST_F(KeyDispatchTest, F1AndF10NeverReachTheFocusedControl)
{
    struct Case {
        int key;
        bool reaches;
    };
    const Case cases[] = {{Qt::Key_F1, false},    {Qt::Key_F10, false},   {Qt::Key_F2, true},
                          {Qt::Key_Escape, true}, {Qt::Key_Return, true}, {Qt::Key_F5, true}};
    for (const Case &c : cases) {
        KeyForm form({{QStringLiteral("Bouton"), QStringLiteral("&Valider;F2")}});
        show(form);
        TypeKey(c.key);
        EXPECT_EQ(form.fieldKeys.keys == std::vector<int>{c.key}, c.reaches) << c.key;
        form.Unload();
        ProcessEvents();
    }
}

TEST_F(KeyDispatchTest, F1OpensTheHelpOfTheForm)
{
    KeyForm form({{QStringLiteral("Bouton"), QStringLiteral(";F1")}});
    form.SetHelpContextID(1000);
    show(form);
    TypeKey(Qt::Key_F1);
    ProcessEvents();
    ASSERT_EQ(help.shown.size(), 1u);
    EXPECT_EQ(help.shown[0].second, 1000);
    EXPECT_TRUE(clicks(form).empty());

    std::vector<forms::Form *> asked;
    framework::SetFormHelp([&asked](forms::Form &f) { asked.push_back(&f); });
    TypeKey(Qt::Key_F1);
    TypeKey(Qt::Key_F1, Qt::AltModifier);
    EXPECT_EQ(asked, std::vector<forms::Form *>{&form});
    EXPECT_EQ(help.shown.size(), 1u);
    form.Unload();
}

TEST_F(KeyDispatchTest, TheClickArrivesAfterTheKeyRoutineHasReturned)
{
    KeyForm form({{QStringLiteral("Bouton"), QStringLiteral("&Valider;F2")}});
    show(form);
    TypeKey(Qt::Key_F2);
    EXPECT_EQ(form.log, std::vector<QString>{QStringLiteral("returned")});
    EXPECT_EQ(form.ActiveControl(), form.buttons[0]);
    ProcessEvents();
    EXPECT_EQ(form.log,
              (std::vector<QString>{QStringLiteral("returned"), QStringLiteral("click 0")}));
    form.Unload();
}

TEST_F(KeyDispatchTest, AButtonDisabledOrHiddenBeforeTheClickArrivesIsNotPressed)
{
    for (bool disable : {true, false}) {
        KeyForm form({{QStringLiteral("Bouton"), QStringLiteral("&Valider;F2")}});
        show(form);
        TypeKey(Qt::Key_F2);
        if (disable)
            form.buttons[0]->SetEnabled(false);
        else
            form.buttons[0]->SetVisible(false);
        ProcessEvents();
        EXPECT_TRUE(clicks(form).empty()) << disable;
        form.Unload();
    }
}

TEST_F(KeyDispatchTest, AFieldThatRefusesItsValueKeepsTheFocusAndNothingIsPressed)
{
    KeyForm form({{QStringLiteral("Bouton"), QStringLiteral("&Valider;F2")}});
    int validations = 0;
    QObject::connect(form.field, &forms::StdSais::Valide, [&](int) {
        ++validations;
        framework::DonneFocus(*form.field);
    });
    show(form);
    TypeKey(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    TypeKey(Qt::Key_F2);
    ProcessEvents();
    EXPECT_EQ(validations, 1);
    EXPECT_EQ(form.ActiveControl(), form.field);
    EXPECT_TRUE(clicks(form).empty());

    // Given back with GardeFocus, the field validates again on the next try.
    TypeKey(Qt::Key_F2);
    ProcessEvents();
    EXPECT_EQ(validations, 2);
    EXPECT_TRUE(clicks(form).empty());
    form.Unload();
}

TEST_F(KeyDispatchTest, AnAutoRepeatedKeyDuringThePressPressesOnce)
{
    KeyForm form({{QStringLiteral("Bouton"), QStringLiteral("&Valider;F2")}});
    // The repeat arrives while the routine waits for the focus to reach the button.
    QObject::connect(form.buttons[0], &forms::StdBout::GotFocus, [] {
        forms::keybd_event(forms::vk::F2, 0, 0, 0);
        forms::keybd_event(forms::vk::F2, 0, forms::KEYEVENTF_KEYUP, 0);
    });
    show(form);
    TypeKey(Qt::Key_F2);
    ProcessEvents();
    EXPECT_EQ(clicks(form), std::vector<QString>{QStringLiteral("click 0")});
    // The routine is free again afterwards.
    form.field->SetFocus();
    TypeKey(Qt::Key_F2);
    ProcessEvents();
    EXPECT_EQ(clicks(form).size(), 2u);
    form.Unload();
}

TEST_F(KeyDispatchTest, AFormOrButtonGoneDuringTheWaitEndsTheRoutineQuietly)
{
    enum class Gone { FormUnloaded, FormDeleted, ButtonUnloaded };
    for (Gone gone : {Gone::FormUnloaded, Gone::FormDeleted, Gone::ButtonUnloaded}) {
        auto form = std::make_unique<KeyForm>(
            Buttons{{QStringLiteral("Bouton"), QStringLiteral("&Valider;F2")}});
        forms::ControlArray<forms::StdBout> bouton(form.get(), QStringLiteral("Bouton"));
        bouton.Add(5).SetCaption(QStringLiteral("&Autre;F3"));
        form->Load();
        forms::StdBout &loaded = bouton.Load(6);
        loaded.SetVisible(true);
        bouton(5).SetVisible(false); // so that F3 finds the element loaded while running
        ASSERT_TRUE(ShowActive(*form));
        form->field->SetFocus();
        int clicked = 0;
        QObject::connect(&loaded, &forms::StdBout::Click, [&clicked] { ++clicked; });
        QObject::connect(form->buttons[0], &forms::StdBout::Click, [&clicked] { ++clicked; });
        QTimer::singleShot(0, [&] {
            switch (gone) {
            case Gone::FormUnloaded: form->Unload(); break;
            case Gone::FormDeleted: form.reset(); break;
            case Gone::ButtonUnloaded: bouton.Unload(6); break;
            }
        });
        int keyCode = gone == Gone::ButtonUnloaded ? forms::vk::F3 : forms::vk::F2;
        framework::GereTouchesFormulaire(form.get(), keyCode, 0);
        ProcessEvents();
        EXPECT_EQ(clicked, 0);
        EXPECT_TRUE(messages.shown.empty());
        if (form)
            form->Unload();
    }
}

TEST_F(KeyDispatchTest, AnErrorIsShownUnderFkdAndTheRoutineIsFreeAfterwards)
{
    KeyForm form({{QStringLiteral("Bouton"), QStringLiteral("&Valider;F2")}});
    show(form);
    framework::SetFormHelp(
        [](forms::Form &) { runtime::Raise(runtime::err::InvalidProcedureCall); });
    TypeKey(Qt::Key_F1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("(FKD)"));
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("!#Erreur 5\r\n")));
    // A vanished control-array element ends it without a message.
    framework::SetFormHelp([](forms::Form &) { runtime::Raise(340, QStringLiteral("cmd(1)")); });
    TypeKey(Qt::Key_F1);
    EXPECT_EQ(messages.shown.size(), 1u);
    TypeKey(Qt::Key_F2);
    ProcessEvents();
    EXPECT_EQ(clicks(form).size(), 1u);
    form.Unload();
}

TEST_F(KeyDispatchTest, DonneFocusTellsAnEntryFieldItGetsTheFocusBack)
{
    KeyForm form({{QStringLiteral("Bouton"), QStringLiteral("&Valider;F2")}});
    int validations = 0;
    QObject::connect(form.field, &forms::StdSais::Valide, [&validations](int) { ++validations; });
    show(form);
    TypeKey(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    framework::DonneFocus(*form.buttons[0]);
    EXPECT_EQ(validations, 1);
    EXPECT_EQ(form.ActiveControl(), form.buttons[0]);
    framework::DonneFocus(*form.field);
    framework::DonneFocus(*form.buttons[0]); // left unchanged, yet validated again
    EXPECT_EQ(validations, 2);
    form.buttons[0]->SetEnabled(false);
    EXPECT_THROW(framework::DonneFocus(*form.buttons[0]), runtime::Error);
    form.Unload();
}

} // namespace
