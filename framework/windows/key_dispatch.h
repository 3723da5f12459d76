#pragma once

// Function keys pressing buttons: a button whose caption names a key after a ";"
// ("&Valider;F2", "&Quitter;Ech") is pressed when that key goes down on its form. The press goes
// through the window system like a user's click: the button takes the focus first (the field
// being left runs its validation), and it is pressed only once the focus has reached it.

#include "platform/forms/control.h"
#include "platform/forms/form.h"

#include <functional>

namespace framework
{

/// A form's key-down handler hands its key here. Without Shift, Ctrl or Alt: Escape, F2 to
/// F12, Enter and the keypad "+" and "-" press the first enabled, visible button named
/// "Bouton" whose caption's key occurs in the key's name ("Ech" and "Esc" answer Escape,
/// "Entree" and "Entrée" Enter); F1 opens the form's help and F10 is swallowed (`keyCode` set
/// to 0) before any button is looked for. The click is posted: it reaches the button after the
/// caller has returned. While a press is under way further keys are ignored, so that an
/// auto-repeated key cannot press twice. A form or button that goes meanwhile ends the routine
/// quietly; other errors are shown under the title "(FKD)".
void GereTouchesFormulaire(forms::Form *form, int &keyCode, int shift);

/// Presses a control as a left click does: the click is posted and reaches the control when
/// the event loop next runs, unless it is gone, disabled or hidden by then.
void CliqueControle(forms::Control &control);

/// Gives a control the focus; an entry field is told first (GardeFocus) that it gets the focus
/// back. Raises 5 when the control cannot take the focus.
void DonneFocus(forms::Control &control);

/// What F1 opens for a form. The help display installs its own; until then the help viewer
/// is asked for the form's help topic in "Convertisseur.chm". nullptr puts that default back.
using FormHelp = std::function<void(forms::Form &form)>;
void SetFormHelp(FormHelp help);

} // namespace framework
