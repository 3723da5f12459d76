#pragma once

// The event loop of a test's own automation server program.

#include "platform/automation/automation_server.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <cstdio>

namespace testing_support
{

/// Starts `host` on the session bus and serves until the test's bus goes away (or two minutes
/// pass, so that no test leaves it behind); 2 when the host cannot start.
inline int ServeUntilTheBusGoes(QCoreApplication &app, automation::Host &host)
{
    QString error;
    if (!host.Start(QDBusConnection::sessionBus(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (!QDBusConnection::sessionBus().isConnected())
            app.quit();
    });
    watch.start(200);
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace testing_support
