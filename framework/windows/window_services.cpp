#include "framework/windows/window_services.h"

#include "framework/windows/key_dispatch.h"

namespace framework
{

WindowServices::WindowServices()
{
    SetMessageBox(&messageBox_);
    SetHelpViewer(&helpViewer_);
    SetDesktopOpener(&desktopOpener_);
    SetFormHelp([](forms::Form &form) { AfficheAide(&form); });
}

WindowServices::~WindowServices()
{
    SetFormHelp(nullptr);
    SetDesktopOpener(nullptr);
    SetHelpViewer(nullptr);
    SetMessageBox(nullptr);
}

} // namespace framework
