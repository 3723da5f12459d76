#pragma once

// The one input layer of the windows: synthetic keystrokes and clicks go through it, and it
// keeps the keyboard's key-state table. Like the window system's input queue, what is posted
// here reaches its window when the event loop next runs, after the caller has returned.

#include <QtGlobal>

#include <array>

class QWidget;

namespace forms
{

/// Flag of keybd_event: the key goes up (without it, down).
inline constexpr quint32 KEYEVENTF_KEYUP = 2;

/// The key-state table, indexed by virtual-key code: bit 7 pressed, bit 0 toggled (lock keys).
using KeyboardState = std::array<quint8, 256>;

/// Synthesises a key going down or up. The key-state table changes at once (a lock key toggles
/// on its way down); the key event, with the modifiers and text of the table as it is now, is
/// posted and reaches the widget that has the focus when the event loop runs. A code outside
/// 0 to 255 raises error 6 (overflow), as the byte it is passed in could not hold it.
void keybd_event(int virtualKey, quint8 scanCode = 0, quint32 flags = 0, quintptr extraInfo = 0);

/// Copies the key-state table.
void GetKeyboardState(KeyboardState &state);
/// Replaces the key-state table; no keystroke is sent.
void SetKeyboardState(const KeyboardState &state);

/// Posts a left click at the point (1, 1) of `widget`. It is delivered when the event loop next
/// runs, as a press and a release through the widget's own mouse path (a button that takes the
/// focus on a click takes it first); it is dropped when the widget has been deleted, disabled
/// or hidden by then.
void PostClick(QWidget *widget);

/// Lets the event loop process what is pending, as the language's DoEvents.
void DoEvents();

} // namespace forms
