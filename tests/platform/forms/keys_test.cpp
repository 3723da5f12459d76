#include "platform/forms/keys.h"

#include <gtest/gtest.h>

namespace
{

using forms::VirtualKeyFromQt;

TEST(VirtualKeys, QtKeysMapToTheirVirtualKeyCodes)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    };
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, 27},
        {Qt::Key_Return, Qt::NoModifier, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_F1, Qt::NoModifier, 112},
        {Qt::Key_F2, Qt::ShiftModifier, 113},
        {Qt::Key_F12, Qt::NoModifier, 123},
        {Qt::Key_F16, Qt::NoModifier, 127},
        // The keypad flag is no shift state: it picks the keypad's own codes.
        {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        {Qt::Key_Plus, Qt::ShiftModifier, 187},
        {Qt::Key_Minus, Qt::NoModifier, 189},
        {Qt::Key_5, Qt::KeypadModifier, 101},
        {Qt::Key_5, Qt::NoModifier, 53},
        {Qt::Key_A, Qt::NoModifier, 65},
        {Qt::Key_Z, Qt::ShiftModifier, 90},
        {Qt::Key_Tab, Qt::NoModifier, 9},
        {Qt::Key_Backtab, Qt::ShiftModifier, 9},
        {Qt::Key_PageDown, Qt::NoModifier, 34},
        {Qt::Key_Up, Qt::NoModifier, 38},
        {Qt::Key_Delete, Qt::NoModifier, 46},
        {Qt::Key_Print, Qt::NoModifier, 44},
        {Qt::Key_CapsLock, Qt::NoModifier, 20},
        {Qt::Key_Eacute, Qt::NoModifier, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VirtualKeyFromQt(c.key, c.modifiers), c.expected) << "Qt key " << c.key;
}

TEST(VirtualKeys, ShiftStateCountsShiftCtrlAndAltOnly)
{
    EXPECT_EQ(forms::ShiftStateFromQt(Qt::KeypadModifier), 0);
    EXPECT_EQ(forms::ShiftStateFromQt(Qt::MetaModifier), 0);
    EXPECT_EQ(forms::ShiftStateFromQt(Qt::ShiftModifier | Qt::KeypadModifier), 1);
    EXPECT_EQ(forms::ShiftStateFromQt(Qt::ControlModifier), 2);
    EXPECT_EQ(forms::ShiftStateFromQt(Qt::AltModifier), 4);
    EXPECT_EQ(forms::ShiftStateFromQt(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier),
              7);
}

TEST(VirtualKeys, KeysTypeTheirCharacters)
{
    struct Case {
        int vk;
        Qt::KeyboardModifiers modifiers;
        bool capsLock;
        int key;
        QString text;
    };
    const Case cases[] = {
        {65, Qt::NoModifier, false, Qt::Key_A, QStringLiteral("a")},
        {65, Qt::ShiftModifier, false, Qt::Key_A, QStringLiteral("A")},
        {65, Qt::NoModifier, true, Qt::Key_A, QStringLiteral("A")},
        {65, Qt::ShiftModifier, true, Qt::Key_A, QStringLiteral("a")},
        {65, Qt::ControlModifier, false, Qt::Key_A, QString(QChar(1))},
        {65, Qt::AltModifier, false, Qt::Key_A, QString()},
        {49, Qt::NoModifier, false, Qt::Key_1, QStringLiteral("1")},
        {32, Qt::NoModifier, false, Qt::Key_Space, QStringLiteral(" ")},
        {13, Qt::NoModifier, false, Qt::Key_Return, QString(QChar(13))},
        {27, Qt::NoModifier, false, Qt::Key_Escape, QString(QChar(27))},
        {9, Qt::ShiftModifier, false, Qt::Key_Backtab, QString()},
        {107, Qt::NoModifier, false, Qt::Key_Plus, QStringLiteral("+")},
        {46, Qt::NoModifier, false, Qt::Key_Delete, QString()},
        {113, Qt::NoModifier, false, Qt::Key_F2, QString()},
        {125, Qt::NoModifier, false, Qt::Key_F14, QString()},
        {42, Qt::NoModifier, false, Qt::Key_Printer, QString()},
    };
    for (const Case &c : cases) {
        const forms::QtKey key = forms::QtKeyFromVirtualKey(c.vk, c.modifiers, c.capsLock);
        EXPECT_EQ(key.key, c.key) << "virtual key " << c.vk;
        EXPECT_EQ(key.text, c.text) << "virtual key " << c.vk;
    }
    EXPECT_TRUE(forms::QtKeyFromVirtualKey(107, Qt::NoModifier, false).keypad);
    EXPECT_EQ(forms::QtKeyFromVirtualKey(7, Qt::NoModifier, false).key, 0);
}

TEST(VirtualKeys, EveryKeyOfTheTableComesBackAsItsCode)
{
    for (int vk = 1; vk < 256; ++vk) {
        const forms::QtKey key = forms::QtKeyFromVirtualKey(vk, Qt::NoModifier, false);
        if (key.key == 0)
            continue;
        const Qt::KeyboardModifiers modifiers = key.keypad ? Qt::KeypadModifier : Qt::NoModifier;
        EXPECT_EQ(VirtualKeyFromQt(key.key, modifiers), vk) << "virtual key " << vk;
    }
}

TEST(VirtualKeys, AnsiCodesFollowWindows1252)
{
    EXPECT_EQ(forms::AnsiCode(QChar(u'A')), 65);
    EXPECT_EQ(forms::AnsiCode(QChar(u'é')), 233);
    EXPECT_EQ(forms::AnsiCode(QChar(0x20AC)), 128); // euro sign
    EXPECT_EQ(forms::AnsiCode(QChar(0x4E2D)), int('?'));
    EXPECT_EQ(forms::CharFromAnsi(128), QChar(0x20AC));
}

} // namespace
