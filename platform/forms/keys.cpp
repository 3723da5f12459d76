#include "platform/forms/keys.h"

#include "platform/files/cp1252.h"

#include <array>

namespace forms
{

namespace
{

struct KeyPair {
    int vk;
    Qt::Key key;
};

// Keys that mean the same on every keyboard.
constexpr std::array FixedKeys{
    KeyPair{vk::Back, Qt::Key_Backspace},
    KeyPair{vk::Tab, Qt::Key_Tab},
    KeyPair{vk::Clear, Qt::Key_Clear},
    KeyPair{vk::Return, Qt::Key_Return},
    KeyPair{vk::Shift, Qt::Key_Shift},
    KeyPair{vk::Control, Qt::Key_Control},
    KeyPair{vk::Menu, Qt::Key_Alt},
    KeyPair{vk::Pause, Qt::Key_Pause},
    KeyPair{vk::Capital, Qt::Key_CapsLock},
    KeyPair{vk::Escape, Qt::Key_Escape},
    KeyPair{vk::Space, Qt::Key_Space},
    KeyPair{vk::Prior, Qt::Key_PageUp},
    KeyPair{vk::Next, Qt::Key_PageDown},
    KeyPair{vk::End, Qt::Key_End},
    KeyPair{vk::Home, Qt::Key_Home},
    KeyPair{vk::Left, Qt::Key_Left},
    KeyPair{vk::Up, Qt::Key_Up},
    KeyPair{vk::Right, Qt::Key_Right},
    KeyPair{vk::Down, Qt::Key_Down},
    KeyPair{vk::Select, Qt::Key_Select},
    KeyPair{vk::Print, Qt::Key_Printer},
    KeyPair{vk::Execute, Qt::Key_Execute},
    KeyPair{vk::Snapshot, Qt::Key_Print},
    KeyPair{vk::Insert, Qt::Key_Insert},
    KeyPair{vk::Delete, Qt::Key_Delete},
    KeyPair{vk::Help, Qt::Key_Help},
    KeyPair{vk::Apps, Qt::Key_Menu},
    KeyPair{vk::NumLock, Qt::Key_NumLock},
    KeyPair{vk::Scroll, Qt::Key_ScrollLock},
};

// The numeric keypad's operators.
constexpr std::array KeypadKeys{
    KeyPair{vk::Multiply, Qt::Key_Asterisk}, KeyPair{vk::Add, Qt::Key_Plus},
    KeyPair{vk::Separator, Qt::Key_Comma},   KeyPair{vk::Subtract, Qt::Key_Minus},
    KeyPair{vk::Decimal, Qt::Key_Period},    KeyPair{vk::Divide, Qt::Key_Slash},
};

// The punctuation keys of the main keyboard, by the US layout: the key, unshifted and shifted.
struct OemKey {
    int vk;
    Qt::Key key;
    Qt::Key shifted;
    char text;
    char shiftedText;
};
constexpr std::array OemKeys{
    OemKey{vk::OemSemicolon, Qt::Key_Semicolon, Qt::Key_Colon, ';', ':'},
    OemKey{vk::OemPlus, Qt::Key_Equal, Qt::Key_Plus, '=', '+'},
    OemKey{vk::OemComma, Qt::Key_Comma, Qt::Key_Less, ',', '<'},
    OemKey{vk::OemMinus, Qt::Key_Minus, Qt::Key_Underscore, '-', '_'},
    OemKey{vk::OemPeriod, Qt::Key_Period, Qt::Key_Greater, '.', '>'},
    OemKey{vk::OemSlash, Qt::Key_Slash, Qt::Key_Question, '/', '?'},
    OemKey{vk::OemTilde, Qt::Key_QuoteLeft, Qt::Key_AsciiTilde, '`', '~'},
    OemKey{vk::OemOpenBracket, Qt::Key_BracketLeft, Qt::Key_BraceLeft, '[', '{'},
    OemKey{vk::OemBackslash, Qt::Key_Backslash, Qt::Key_Bar, '\\', '|'},
    OemKey{vk::OemCloseBracket, Qt::Key_BracketRight, Qt::Key_BraceRight, ']', '}'},
    OemKey{vk::OemQuote, Qt::Key_Apostrophe, Qt::Key_QuoteDbl, '\'', '"'},
};

QString controlText(int code)
{
    return QString(QChar(code));
}

} // namespace

int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return vk::KeyA + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? vk::Numpad0 : vk::Key0) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return vk::F1 + (qtKey - Qt::Key_F1);
    if (qtKey == Qt::Key_Enter)
        return vk::Return;
    if (qtKey == Qt::Key_Backtab)
        return vk::Tab;
    if (keypad) {
        for (const KeyPair &k : KeypadKeys)
            if (k.key == qtKey)
                return k.vk;
    }
    for (const KeyPair &k : FixedKeys)
        if (k.key == qtKey)
            return k.vk;
    for (const OemKey &k : OemKeys)
        if (k.key == qtKey || k.shifted == qtKey)
            return k.vk;
    return 0;
}

int ShiftStateFromQt(Qt::KeyboardModifiers modifiers)
{
    int shift = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        shift |= vbShiftMask;
    if (modifiers.testFlag(Qt::ControlModifier))
        shift |= vbCtrlMask;
    if (modifiers.testFlag(Qt::AltModifier))
        shift |= vbAltMask;
    return shift;
}

QtKey QtKeyFromVirtualKey(int virtualKey, Qt::KeyboardModifiers modifiers, bool capsLock)
{
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    // With Alt held no character is typed; with Ctrl only the control characters of letters.
    const bool plain = !ctrl && !alt;
    QtKey out;
    if (virtualKey >= vk::KeyA && virtualKey <= vk::KeyA + 25) {
        out.key = Qt::Key_A + (virtualKey - vk::KeyA);
        if (ctrl && !alt)
            out.text = controlText(virtualKey - vk::KeyA + 1);
        else if (plain)
            out.text = QChar((shift != capsLock ? 'A' : 'a') + (virtualKey - vk::KeyA));
        return out;
    }
    if (virtualKey >= vk::Key0 && virtualKey <= vk::Key0 + 9) {
        out.key = Qt::Key_0 + (virtualKey - vk::Key0);
        if (plain)
            out.text = QChar('0' + (virtualKey - vk::Key0));
        return out;
    }
    if (virtualKey >= vk::Numpad0 && virtualKey <= vk::Numpad0 + 9) {
        out.key = Qt::Key_0 + (virtualKey - vk::Numpad0);
        out.keypad = true;
        if (plain)
            out.text = QChar('0' + (virtualKey - vk::Numpad0));
        return out;
    }
    if (virtualKey >= vk::F1 && virtualKey <= vk::F24) {
        out.key = Qt::Key_F1 + (virtualKey - vk::F1);
        return out;
    }
    for (const KeyPair &k : KeypadKeys) {
        if (k.vk == virtualKey) {
            out.key = k.key;
            out.keypad = true;
            if (plain)
                out.text = QChar(char(k.key)); // these Qt keys are their own ASCII codes
            return out;
        }
    }
    for (const OemKey &k : OemKeys) {
        if (k.vk == virtualKey) {
            out.key = shift ? k.shifted : k.key;
            if (plain)
                out.text = QChar(shift ? k.shiftedText : k.text);
            return out;
        }
    }
    for (const KeyPair &k : FixedKeys) {
        if (k.vk != virtualKey)
            continue;
        out.key = k.key;
        if (virtualKey == vk::Tab && shift)
            out.key = Qt::Key_Backtab;
        // The keys that type a control character, as the key-press phase sees them.
        switch (virtualKey) {
        case vk::Back: out.text = controlText(8); break;
        case vk::Tab: out.text = shift ? QString() : controlText(9); break;
        case vk::Return: out.text = controlText(13); break;
        case vk::Escape: out.text = controlText(27); break;
        case vk::Space: out.text = plain || ctrl ? QStringLiteral(" ") : QString(); break;
        default: break;
        }
        if (alt && virtualKey != vk::Escape)
            out.text.clear();
        return out;
    }
    return out;
}

int AnsiCode(QChar c)
{
    const QByteArray bytes = files::ToWindows1252(QString(c));
    return bytes.isEmpty() ? int('?') : int(quint8(bytes.at(0)));
}

QChar CharFromAnsi(int code)
{
    const char byte = char(quint8(code));
    const QString text = files::FromWindows1252(QByteArrayView(&byte, 1));
    return text.isEmpty() ? QChar() : text.at(0);
}

} // namespace forms
