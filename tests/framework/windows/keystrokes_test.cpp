#include "framework/windows/keystrokes.h"
#include "platform/forms/forms.h"
#include "platform/runtime/errors.h"
#include "support/forms_driver.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QStringList>

#include <cmath>

namespace
{

using testing_support::ProcessEvents;
using testing_support::ShowActive;

// Writes down every key that reaches it: "65" for a key going down (with "/1" for Shift held,
// "/3" for Shift and Ctrl, ...), "^65" for it going up; modifier keys without their state.
class KeyRecorder : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<QKeyEvent *>(e);
        const int vk = forms::VirtualKeyFromQt(key->key(), key->modifiers());
        QString entry = QString::number(vk);
        if (e->type() == QEvent::KeyRelease) {
            entry.prepend(QLatin1Char('^'));
        } else if (vk < forms::vk::Shift || vk > forms::vk::Menu) {
            if (const int shift = forms::ShiftStateFromQt(key->modifiers()))
                entry += QStringLiteral("/%1").arg(shift);
        }
        keys << entry;
        return true; // the keys stay here (a Tab does not move the focus)
    }
    QStringList keys;
};

class KeystrokesTest : public ::testing::Test
{
protected:
    KeystrokesTest()
    {
        forms::SetKeyboardState(forms::KeyboardState{});
        window.resize(200, 100);
        target = new QWidget(&window);
        target->setFocusPolicy(Qt::StrongFocus);
        target->installEventFilter(&recorder);
    }
    void SetUp() override
    {
        ASSERT_TRUE(ShowActive(window));
        target->setFocus();
    }
    QString typed(const QString &keys)
    {
        recorder.keys.clear();
        framework::TapeTouches(keys);
        ProcessEvents();
        return recorder.keys.join(QLatin1Char(' '));
    }
    quint8 state(int code)
    {
        forms::KeyboardState table{};
        forms::GetKeyboardState(table);
        return table[size_t(code)];
    }

    QWidget window;
    QWidget *target;
    KeyRecorder recorder;
};

TEST_F(KeystrokesTest, TheKeyStringSendsItsKeys)
{
    struct Case {
        const char *keys;
        const char *sent;
    };
    const Case cases[] = {
        {"{TAB}", "9 ^9"},
        {"{TAB 2}", "9 ^9 9 ^9"},
        {"{TAB 0}", ""},
        {"{TAB -1}", ""},
        {"{TAB x}", ""},
        {"{TAB 1,6}", "9 ^9 9 ^9"},
        {"{tab}", "9 ^9"},
        {"+{TAB}", "16 9/1 ^9 ^16"},
        {"+^a", "16 17 65/3 ^65 ^16 ^17"},
        {"ab+", "65 ^65 66 ^66 16 ^16"},
        {"+{FOO}x", "16 ^16 88 ^88"},
        {"{ENTER}{ESC}{Escape}", "13 ^13 27 ^27 27 ^27"},
        {"{BS}{BKSP}{BACKSPACE}", "8 ^8 8 ^8 8 ^8"},
        {"{PGDN}{PGUP}{HOME}{END}", "34 ^34 33 ^33 36 ^36 35 ^35"},
        {"{UP}{DOWN}{LEFT}{RIGHT}", "38 ^38 40 ^40 37 ^37 39 ^39"},
        {"{INSERT}{DEL}{DELETE}{HELP}", "45 ^45 46 ^46 46 ^46 47 ^47"},
        {"{BREAK}{PRTSC}", "19 ^19 42 ^42"},
        {"{F1}{F16}{F17}", "112 ^112 127 ^127"},
        {"{}}", "125 ^125"},
        {"%(ab)c", "18 65/4 ^65 66/4 ^66 ^18 67 ^67"},
        {"x.1 ", "88 ^88 46 ^46 49 ^49 32 ^32"},
        {"{TAB", ""},
        {"a{TAB", "65 ^65"},
        {"+(ab", "16 ^16"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(typed(QString::fromLatin1(c.keys)), QString::fromLatin1(c.sent)) << c.keys;
}

TEST_F(KeystrokesTest, ModifiersAreReleasedWhenAnErrorEndsTheString)
{
    recorder.keys.clear();
    EXPECT_THROW(framework::TapeTouches(QStringLiteral("+^{TAB 40000}x")), runtime::Error);
    EXPECT_EQ(state(forms::vk::Shift), 0);
    EXPECT_EQ(state(forms::vk::Control), 0);
    ProcessEvents();
    EXPECT_EQ(recorder.keys.join(QLatin1Char(' ')), QStringLiteral("16 17 ^16 ^17"));

    // Through EnvoieTouches the error goes no further.
    recorder.keys.clear();
    framework::EnvoieTouches(QStringLiteral("%{TAB 99999}"));
    ProcessEvents();
    EXPECT_EQ(recorder.keys.join(QLatin1Char(' ')), QStringLiteral("18 ^18"));
    EXPECT_EQ(runtime::Err().Number, 0);
}

TEST_F(KeystrokesTest, TheLockKeysArePutBackAfterTyping)
{
    for (int code : {forms::vk::Capital, forms::vk::NumLock, forms::vk::Scroll}) {
        for (quint8 before : {quint8(0), quint8(1)}) {
            forms::KeyboardState table{};
            table[size_t(code)] = before;
            forms::SetKeyboardState(table);
            const QString name = code == forms::vk::Capital   ? QStringLiteral("{CAPSLOCK}")
                                 : code == forms::vk::NumLock ? QStringLiteral("{NUMLOCK}")
                                                              : QStringLiteral("{SCROLLLOCK}");
            framework::EnvoieTouches(name + QStringLiteral("a"), runtime::Variant(true));
            EXPECT_EQ(state(code), before) << code;
            for (int other : {forms::vk::Capital, forms::vk::NumLock, forms::vk::Scroll}) {
                if (other != code) {
                    EXPECT_EQ(state(other), 0) << code << " " << other;
                }
            }
        }
    }
}

TEST_F(KeystrokesTest, EnvoieTouchesWaitsForTheKeysOnlyWhenAsked)
{
    recorder.keys.clear();
    framework::EnvoieTouches(QStringLiteral("{ESC}"));
    EXPECT_TRUE(recorder.keys.isEmpty());
    ProcessEvents();
    EXPECT_EQ(recorder.keys.join(QLatin1Char(' ')), QStringLiteral("27 ^27"));

    recorder.keys.clear();
    framework::EnvoieTouches(QStringLiteral("{ESC}"), runtime::Variant(true));
    EXPECT_EQ(recorder.keys.join(QLatin1Char(' ')), QStringLiteral("27 ^27"));
}

TEST(ForceEtatTouche, SetsOneEntryOfTheKeyStateTable)
{
    forms::SetKeyboardState(forms::KeyboardState{});
    framework::ForceEtatTouche(QStringLiteral("20"), 1);
    framework::ForceEtatTouche(QStringLiteral("145"), 0x81);
    forms::KeyboardState table{};
    forms::GetKeyboardState(table);
    EXPECT_EQ(table[20], 1);
    EXPECT_EQ(table[145], 0x81);
    EXPECT_EQ(table[144], 0);

    struct Case {
        QString code;
        qint16 state;
        int error;
    };
    const Case errors[] = {{QStringLiteral("256"), 0, 9},
                           {QStringLiteral("-1"), 0, 9},
                           {QStringLiteral("20"), 256, 6},
                           {QStringLiteral("vingt"), 0, 13}};
    for (const Case &c : errors) {
        try {
            framework::ForceEtatTouche(c.code, c.state);
            ADD_FAILURE() << "no error for " << c.code.toStdString();
        } catch (const runtime::Error &e) {
            EXPECT_EQ(e.number(), c.error) << c.code.toStdString();
        }
    }
}

TEST(ValeurNumeriqueVirgule, ReadsNumbersWithACommaOrAPoint)
{
    struct Case {
        runtime::Variant value;
        double expected;
    };
    const Case cases[] = {
        {runtime::Variant(QStringLiteral("2")), 2},
        {runtime::Variant(QStringLiteral("2,5")), 2.5},
        {runtime::Variant(QStringLiteral("1.5")), 1.5},
        {runtime::Variant(QStringLiteral(" 3,25x")), 3.25},
        {runtime::Variant(QStringLiteral("1,2,3")), 1.2},
        {runtime::Variant(QStringLiteral("12abc")), 12},
        {runtime::Variant(QStringLiteral("abc")), 0},
        {runtime::Variant(QStringLiteral("")), 0},
        {runtime::Variant(qint16(7)), 7},
        {runtime::Variant(true), -1},
        {runtime::Variant::null(), 0},
        {runtime::Variant(), 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_DOUBLE_EQ(framework::ValeurNumeriqueVirgule(cases[i].value), cases[i].expected)
            << "case " << i;
}

} // namespace
