#pragma once

// Keystrokes typed into the widget that has the focus, from a short key string:
//   "+", "^", "%"     hold Shift, Ctrl, Alt for the next key or group;
//   "(" chars ")"     a group of characters typed with the modifiers held for all of them;
//   "{" name "}"      a named key ("{TAB}", "{esc}"), "{" name blank count "}" repeats it;
//   any other char    the key whose code is the character's ANSI code in capitals.
// "+{TAB}" is Shift down, Tab down, Tab up, Shift up. The keystrokes reach their window when
// the event loop next runs.

#include "platform/runtime/variant.h"

#include <QString>

namespace framework
{

/// Types `keys`, yields once to the event loop when `wait` is true (missing: false), and puts
/// the NumLock, CapsLock and ScrollLock entries of the key-state table back as they were. An
/// error in the string ends the typing there and is not passed on.
void EnvoieTouches(const QString &keys, const runtime::Variant &wait = runtime::Variant());

/// Parses and types `keys`. An unknown key name types nothing; a "{" or "(" without its closing
/// character ends the string. Every modifier pressed is released at the end, also when an error
/// (a repeat count beyond 16 bits) ends the typing, and the error is passed on.
void TapeTouches(QString keys);

/// Sets the entry `code` (the virtual-key code as decimal text) of the key-state table to
/// `state`; no keystroke is sent. Raises 9 for a code outside 0 to 255, 6 for a state outside
/// 0 to 255.
void ForceEtatTouche(const QString &code, qint16 state);

/// The number a value stands for: the French-convention conversion, else the text read with "."
/// for its first ",", else the number leading the text; 0 for Null and for no number.
double ValeurNumeriqueVirgule(const runtime::Variant &value);

} // namespace framework
