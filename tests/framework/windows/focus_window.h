#pragma once

// The offscreen platform keeps a hidden window as its focus window, so that the same window
// shown again is never activated (and a modal box waiting for its activation is never answered).
// A window that comes and goes in between clears it, as a real window system does on hiding.

#include "support/forms_driver.h"

#include <QWidget>

namespace testing_support
{

inline void ForgetTheFocusWindow()
{
    QWidget other;
    other.show();
    ProcessEvents();
}

} // namespace testing_support
