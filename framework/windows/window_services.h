#pragma once

// The converter's services on the window layer, installed by its main once the application
// object exists: the message box, the help viewer program, F1's help on every form and the
// desktop's opener.

#include "framework/windows/desktop_opener.h"
#include "framework/windows/help.h"
#include "framework/windows/message_box.h"

namespace framework
{

/// Installs the window services for its lifetime and puts the windowless defaults back when it
/// goes. Make it after the QApplication and let it go before.
class WindowServices
{
public:
    WindowServices();
    ~WindowServices();
    WindowServices(const WindowServices &) = delete;
    WindowServices &operator=(const WindowServices &) = delete;

    WindowMessageBox &MessageBox() { return messageBox_; }

private:
    WindowMessageBox messageBox_;
    HelpViewerProgram helpViewer_;
    XdgDesktopOpener desktopOpener_;
};

} // namespace framework
