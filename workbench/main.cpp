// Migrel, the converter: its main window is the program. Loading the window starts it (or ends
// it at once for "/REGAPPLI" or a second instance); unloading the window ends it.

#include "framework/windows/window_services.h"
#include "platform/runtime/errors.h"
#include "workbench/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Migrel"));
    framework::WindowServices services;

    workbench::FrmMenu menu;
    QObject::connect(&menu, &workbench::FrmMenu::Ferme, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    try {
        menu.Show();
    } catch (const runtime::Error &) {
        return 0; // the window unloaded itself while loading
    }
    if (!menu.IsLoaded())
        return 0;
    return app.exec();
}
