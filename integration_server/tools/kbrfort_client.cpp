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
// creation answered a D-Bus error, 2 when the session bus cannot be reached or is lost: then it
// ends at once, without waiting for its next line.
#include "platform/automation/automation_client.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{

const QString kProgId = QStringLiteral("KBRFORT.ClsProjet");
/// How long the client waits for a server that is starting to own its name.
constexpr int kNameWaitMs = 10000;
/// The status without a session bus, or once it is lost.
constexpr int kBusStatus = 2;
const char *const kBusLostText = "Bus de session perdu : le client s'arrête.";

QString Answer(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage)
        return QStringLiteral("erreur %1 : %2").arg(reply.errorName(), reply.errorMessage());
    if (reply.arguments().isEmpty())
        return QStringLiteral("ok");
    return QLatin1Char('"') + reply.arguments().constFirst().toString() + QLatin1Char('"');
}

bool BusLost(const QDBusMessage &reply)
{
    return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

/// The lines of standard input, each sent to the object as it comes. The input is watched
/// rather than read in one blocking loop, so that a bus lost while the user is typing ends the
/// session at once.
class Session final : public QObject
{
    Q_OBJECT

public:
    Session(QDBusConnection bus, QString path)
        : bus_(std::move(bus)), path_(std::move(path)), input_(QSocketNotifier::Read)
    {
        input_.setSocket(STDIN_FILENO);
        connect(&input_, &QSocketNotifier::activated, this, &Session::readInput);
        input_.setEnabled(true);
        // libdbus tells a lost connection by a signal of its own, which no bus sends.
        bus_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                     QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"),
                     this, SLOT(lost()));
        // Lost before that hook was in place: its signal has gone by.
        if (!bus_.isConnected())
            QMetaObject::invokeMethod(this, &Session::lost, Qt::QueuedConnection);
    }

private slots:
    void lost()
    {
        if (ended_)
            return;
        QTextStream(stderr) << kBusLostText << Qt::endl;
        end(kBusStatus);
    }

private:
    void readInput()
    {
        if (ended_)
            return;
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n > 0) {
            pending_.append(chunk, n);
            for (qsizetype lineEnd = pending_.indexOf('\n'); lineEnd >= 0 && !ended_;
                 lineEnd = pending_.indexOf('\n')) {
                const QByteArray line = pending_.left(lineEnd);
                pending_.remove(0, lineEnd + 1);
                send(QString::fromUtf8(line));
            }
            return;
        }
        // The end of the input, or an input that cannot be read: its last line, if it has no
        // line break, then the release.
        input_.setEnabled(false);
        send(QString::fromUtf8(pending_));
        if (ended_)
            return;
        const QDBusMessage released = bus_.call(
            QDBusMessage::createMethodCall(kProgId, path_, kProgId, QStringLiteral("Release")),
            QDBus::Block, timeout_);
        if (BusLost(released))
            return lost();
        end(failed_ ? 1 : 0);
    }

    void send(QString line)
    {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            return;
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        QDBusMessage call = QDBusMessage::createMethodCall(kProgId, path_, kProgId,
                                                           blank < 0 ? line : line.left(blank));
        if (blank >= 0) {
            QString argument = line.mid(blank + 1);
            if (argument == QLatin1String("\"\""))
                argument.clear();
            call << argument;
        }
        const QDBusMessage reply = bus_.call(call, QDBus::Block, timeout_);
        if (BusLost(reply))
            return lost();
        failed_ = failed_ || reply.type() == QDBusMessage::ErrorMessage;
        QTextStream(stdout) << Answer(reply) << Qt::endl;
    }

    void end(int status)
    {
        if (ended_)
            return;
        ended_ = true;
        input_.setEnabled(false);
        QCoreApplication::exit(status);
    }

    QDBusConnection bus_;
    const QString path_;
    // Longer than the server's two-minute lock bound.
    const int timeout_ = automation::kDefaultCallTimeoutMs;
    QSocketNotifier input_;
    QByteArray pending_;
    bool failed_ = false;
    bool ended_ = false;
};

} // namespace

int main(int argc, char *argv[])
{
    // A closed input would give its number to the bus's socket, which the session would read.
    if (::fcntl(STDIN_FILENO, F_GETFD) == -1)
        ::open("/dev/null", O_RDONLY);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        err << "Bus de session inaccessible : " << bus.lastError().message() << Qt::endl;
        return kBusStatus;
    }
    // A server started just before may not own its name yet: the creation is tried again for
    // a few seconds while the bus knows no one of that name.
    const QDBusMessage create = QDBusMessage::createMethodCall(
        kProgId, QStringLiteral("/"), kProgId, QStringLiteral("CreateObject"));
    QDeadlineTimer patience(kNameWaitMs);
    QDBusMessage created = bus.call(create, QDBus::Block, automation::kDefaultCallTimeoutMs);
    while (created.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") &&
           !patience.hasExpired()) {
        QThread::msleep(100);
        created = bus.call(create, QDBus::Block, automation::kDefaultCallTimeoutMs);
    }
    if (BusLost(created)) {
        err << kBusLostText << Qt::endl;
        return kBusStatus;
    }
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        err << Answer(created) << Qt::endl;
        return 1;
    }
    const QString path = created.arguments().constFirst().value<QDBusObjectPath>().path();
    out << "objet " << path << Qt::endl;

    Session session(bus, path);
    return app.exec();
}

#include "kbrfort_client.moc"
