// kbrfort-client: drives one object of the integration server by hand. An object answers only
// the connection that created it, so this program keeps one connection for the whole session:
// it creates one object, then reads lines "Member [argument]" from standard input and prints
// each answer on a line of its own:
//   "value"                       a member's result, in quotes ("" for Empty)
//   ok                            a member without result
//   erreur <D-Bus error> : text   a refused or failed call
// The argument is the rest of the line after the first blank, sent as text; the server converts
// it to the member's type as the language does ("12,5", "Vrai", "0"); "" stands for an empty
// text. A server that is starting is waited for a few seconds. Blank lines and lines starting with
// "#" are skipped. At the end of the input the object is released.
// Every line is answered; the program then ends with status 0 when every call answered a result
// (a member's own error text, such as one ending "(Err_TLL)", is a result), 1 when a call or the
// creation answered a D-Bus error, 2 when the session bus cannot be reached.

#include "platform/automation/automation_client.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace
{

const QString kProgId = QStringLiteral("KBRFORT.ClsProjet");
/// How long the client waits for a server that is starting to own its name.
constexpr int kNameWaitMs = 10000;

QString Answer(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage)
        return QStringLiteral("erreur %1 : %2").arg(reply.errorName(), reply.errorMessage());
    if (reply.arguments().isEmpty())
        return QStringLiteral("ok");
    return QLatin1Char('"') + reply.arguments().constFirst().toString() + QLatin1Char('"');
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        err << "Bus de session inaccessible : " << bus.lastError().message() << Qt::endl;
        return 2;
    }
    // Longer than the server's two-minute lock bound.
    const int timeout = automation::kDefaultCallTimeoutMs;
    // A server started just before may not own its name yet: the creation is tried again for
    // a few seconds while the bus knows no one of that name.
    const QDBusMessage create = QDBusMessage::createMethodCall(
        kProgId, QStringLiteral("/"), kProgId, QStringLiteral("CreateObject"));
    QDeadlineTimer patience(kNameWaitMs);
    QDBusMessage created = bus.call(create, QDBus::Block, timeout);
    while (created.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") &&
           !patience.hasExpired()) {
        QThread::msleep(100);
        created = bus.call(create, QDBus::Block, timeout);
    }
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        err << Answer(created) << Qt::endl;
        return 1;
    }
    const QString path = created.arguments().constFirst().value<QDBusObjectPath>().path();
    out << "objet " << path << Qt::endl;

    QTextStream in(stdin);
    QString line;
    bool failed = false;
    while (in.readLineInto(&line)) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        QDBusMessage call = QDBusMessage::createMethodCall(kProgId, path, kProgId,
                                                           blank < 0 ? line : line.left(blank));
        if (blank >= 0) {
            QString argument = line.mid(blank + 1);
            if (argument == QLatin1String("\"\""))
                argument.clear();
            call << argument;
        }
        const QDBusMessage reply = bus.call(call, QDBus::Block, timeout);
        failed = failed || reply.type() == QDBusMessage::ErrorMessage;
        out << Answer(reply) << Qt::endl;
    }
    bus.call(QDBusMessage::createMethodCall(kProgId, path, kProgId, QStringLiteral("Release")),
             QDBus::Block, timeout);
    return failed ? 1 : 0;
}
