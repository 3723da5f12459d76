#pragma once

// Key codes as the programs know them: the window system's virtual-key codes, and the shift
// state of the key events (1 Shift, 2 Ctrl, 4 Alt). Qt's keys are translated here, in one table,
// for the key events that the forms see and for the keystrokes that the programs synthesise.

#include <QString>
#include <Qt>

namespace forms
{

/// Virtual-key codes.
namespace vk
{
inline constexpr int Back = 8;
inline constexpr int Tab = 9;
inline constexpr int Clear = 12;
inline constexpr int Return = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Menu = 18; // Alt
inline constexpr int Pause = 19;
inline constexpr int Capital = 20; // CapsLock
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Prior = 33; // PgUp
inline constexpr int Next = 34;  // PgDn
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Select = 41;
inline constexpr int Print = 42;
inline constexpr int Execute = 43;
inline constexpr int Snapshot = 44; // PrintScreen
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int Help = 47;
inline constexpr int Key0 = 48; // '0' to '9' are 48 to 57
inline constexpr int KeyA = 65; // 'A' to 'Z' are 65 to 90
inline constexpr int Apps = 93;
inline constexpr int Numpad0 = 96; // to 105
inline constexpr int Multiply = 106;
inline constexpr int Add = 107;
inline constexpr int Separator = 108;
inline constexpr int Subtract = 109;
inline constexpr int Decimal = 110;
inline constexpr int Divide = 111;
inline constexpr int F1 = 112; // F1 to F24 are 112 to 135
inline constexpr int F2 = 113;
inline constexpr int F3 = 114;
inline constexpr int F4 = 115;
inline constexpr int F5 = 116;
inline constexpr int F6 = 117;
inline constexpr int F7 = 118;
inline constexpr int F8 = 119;
inline constexpr int F9 = 120;
inline constexpr int F10 = 121;
inline constexpr int F11 = 122;
inline constexpr int F12 = 123;
inline constexpr int F16 = 127;
inline constexpr int F24 = 135;
inline constexpr int NumLock = 144;
inline constexpr int Scroll = 145;
inline constexpr int LShift = 160;
inline constexpr int RShift = 161;
inline constexpr int LControl = 162;
inline constexpr int RControl = 163;
inline constexpr int LMenu = 164;
inline constexpr int RMenu = 165;
inline constexpr int OemSemicolon = 186; // US layout: ; :
inline constexpr int OemPlus = 187;      // = +
inline constexpr int OemComma = 188;     // , <
inline constexpr int OemMinus = 189;     // - _
inline constexpr int OemPeriod = 190;    // . >
inline constexpr int OemSlash = 191;     // / ?
inline constexpr int OemTilde = 192;     // ` ~
inline constexpr int OemOpenBracket = 219;
inline constexpr int OemBackslash = 220;
inline constexpr int OemCloseBracket = 221;
inline constexpr int OemQuote = 222;
} // namespace vk

/// Shift state bits of a key event.
inline constexpr int vbShiftMask = 1;
inline constexpr int vbCtrlMask = 2;
inline constexpr int vbAltMask = 4;

/// The virtual-key code of a Qt key; the keypad flag picks the numeric keypad's own codes
/// (keypad "+" is Add, 107; the main keyboard's "+" is OemPlus). 0 for a key without one.
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);

/// Shift, Ctrl and Alt of Qt's modifiers as the shift state (1, 2, 4); the keypad and Meta
/// flags are not part of it.
int ShiftStateFromQt(Qt::KeyboardModifiers modifiers);

/// A virtual key as Qt delivers it: its key, whether it is on the keypad, and the text that a
/// press of it types with the given modifiers held and CapsLock on or off.
struct QtKey {
    int key = 0; ///< Qt::Key; 0 for a code that no Qt key stands for
    bool keypad = false;
    QString text;
};
QtKey QtKeyFromVirtualKey(int virtualKey, Qt::KeyboardModifiers modifiers, bool capsLock);

/// The ANSI (Windows-1252) code of a character, as the key-press phase carries it; a character
/// the code page cannot hold gives the code of "?".
int AnsiCode(QChar c);
/// The character of an ANSI code.
QChar CharFromAnsi(int code);

} // namespace forms
