// A program serving the tiny test class, for the activation tests: "/Automation" on its command
// line makes it end after its last object, as a program started by activation does.

#include "platform/automation/automation_server.h"
#include "support/test_server.h"
#include "test_class.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    automation::Host host(QStringLiteral("MIGRELTEST.ClsEssai"),
                          [](QString &) { return std::make_unique<testing_support::ClsEssai>(); });
    host.SetAutomationMode(app.arguments().contains(QStringLiteral("/Automation")));
    QObject::connect(&host, &automation::Host::LastObjectReleased, &app, &QCoreApplication::quit);
    return testing_support::ServeUntilTheBusGoes(app, host);
}
