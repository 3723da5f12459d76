// A program serving the tiny test class, for the activation tests: "/Automation" on its command
// line makes it end after its last object, as a program started by activation does.

#include "platform/automation/automation_server.h"
#include "test_class.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    automation::Host host(QStringLiteral("MIGRELTEST.ClsEssai"),
                          [](QString &) { return std::make_unique<testing_support::ClsEssai>(); });
    host.SetAutomationMode(app.arguments().contains(QStringLiteral("/Automation")));
    QObject::connect(&host, &automation::Host::LastObjectReleased, &app, &QCoreApplication::quit);
    QString error;
    if (!host.Start(QDBusConnection::sessionBus(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    // A test's bus that goes away takes the program with it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (!QDBusConnection::sessionBus().isConnected())
            app.quit();
    });
    watch.start(200);
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    return app.exec();
}
