#pragma once

// Secondary windows over the main window: the popup show with its two recoveries, its closing
// counterpart, and the centring of a window on the screen.

#include "platform/forms/form.h"
#include "platform/runtime/variant.h"

namespace framework
{

/// Loads and shows `popup`, modal when bit 0 of `mode` is set, modeless otherwise (with the
/// hourglass while it opens). A popup that unloads itself while loading gives the focus to
/// `refocus` (when given) and makes the result False, without a message; a modeless show
/// refused because a modal window is up is made again, modal. Other errors are shown under the
/// title "PopUp". The mouse pointer is the default one on every way out. `owner` is not used by
/// the show.
bool PopUp(forms::Form *owner, forms::Form *popup, forms::Control *refocus, qint16 mode);

/// Closing counterpart of PopUp, called once a popup has been answered. No popup is recorded,
/// so there is nothing to restore: it accepts any form, loaded or not, and never fails.
void FinPopUp(forms::Form *popup);

/// Places `form` in the middle of the screen, its top and left edges on the screen when it is
/// larger; its size is kept. The second value is accepted for the callers' sake and not used.
/// Screens of any size are handled (no 16-bit limit on their twips).
void CentreFenetre(forms::Form &form, const runtime::Variant &unused = runtime::Variant());

} // namespace framework
