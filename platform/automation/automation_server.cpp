#include "platform/automation/automation_server.h"

#include "platform/automation/automation_client.h"
#include "platform/runtime/conversions.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMetaMethod>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

namespace automation
{

namespace
{

constexpr auto kDaemon = "org.freedesktop.DBus";
constexpr auto kDaemonPath = "/org/freedesktop/DBus";
constexpr auto kIntrospectable = "org.freedesktop.DBus.Introspectable";

/// The failure the member being served asked for, if any.
struct CallState {
    bool failed = false;
    QString name;
    QString text;
};
thread_local CallState *currentCall = nullptr;

/// The D-Bus signature of a member's value type; empty when it cannot travel.
QString Signature(QMetaType type)
{
    if (type.flags() & QMetaType::PointerToQObject)
        return QStringLiteral("o");
    switch (type.id()) {
    case QMetaType::QString: return QStringLiteral("s");
    case QMetaType::Bool: return QStringLiteral("b");
    case QMetaType::Short: return QStringLiteral("n");
    case QMetaType::Int: return QStringLiteral("i");
    case QMetaType::Double: return QStringLiteral("d");
    case QMetaType::UChar: return QStringLiteral("y");
    case QMetaType::LongLong: return QStringLiteral("x");
    case QMetaType::QByteArray: return QStringLiteral("ay");
    case QMetaType::QVariant: return QStringLiteral("v");
    default: break;
    }
    if (type == QMetaType::fromType<QDBusObjectPath>())
        return QStringLiteral("o");
    if (type == QMetaType::fromType<QDBusVariant>())
        return QStringLiteral("v");
    return {};
}

bool IsMember(const QMetaMethod &m)
{
    return m.access() == QMetaMethod::Public &&
           (m.methodType() == QMetaMethod::Slot || m.methodType() == QMetaMethod::Method);
}

/// A received argument as the member's parameter type, through the language's own conversions
/// (French conventions): a number out of the parameter's range, a NaN or an infinity raises 6,
/// a text that is no number or Boolean 13, as assigning it in the language would. False when the
/// value cannot be read as that type at all.
bool ConvertArgument(QVariant &arg, QMetaType type)
{
    // A variant may hold a variant, to any depth: the value is the one inside the last.
    while (arg.metaType() == QMetaType::fromType<QDBusVariant>())
        arg = arg.value<QDBusVariant>().variant();
    // A D-Bus double can carry a NaN or an infinity, which no value of the language is: refused
    // as out of range whatever the parameter, as CDbl refuses it.
    if (arg.metaType().id() == QMetaType::Double && !std::isfinite(arg.toDouble()))
        runtime::Raise(runtime::err::Overflow);
    if (type.id() == QMetaType::QVariant || arg.metaType() == type)
        return true;
    const auto value = [&] { return FromDBus(arg); };
    switch (type.id()) {
    case QMetaType::QString: arg = runtime::CStr(value()); return true;
    case QMetaType::Bool: arg = runtime::CBool(value()); return true;
    case QMetaType::UChar: arg = QVariant::fromValue(uchar(runtime::CByte(value()))); return true;
    case QMetaType::Short: arg = QVariant::fromValue(short(runtime::CInt(value()))); return true;
    case QMetaType::Int: arg = int(runtime::CLng(value())); return true;
    case QMetaType::Double: arg = runtime::CDbl(value()); return true;
    default: break;
    }
    return arg.convert(type);
}

/// How a run-time error travels: "Erreur <number> : <description>", read back by the client.
QString RuntimeErrorText(const runtime::Error &e)
{
    return QStringLiteral("Erreur %1 : %2").arg(e.number()).arg(e.description());
}

/// The answer to a call of a member the object has, with another number of arguments: the
/// language's 450, naming what the member takes ("Ligne_Quantite attend 1 argument").
QDBusMessage WrongArgumentCount(const QDBusMessage &msg, std::vector<int> counts)
{
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    QString takes;
    if (counts == std::vector<int>{0}) {
        takes = QStringLiteral("n'attend aucun argument");
    } else {
        QStringList numbers;
        for (int n : counts)
            numbers << QString::number(n);
        takes = QStringLiteral("attend %1 argument%2")
                    .arg(numbers.join(QStringLiteral(" ou ")))
                    .arg(counts.back() > 1 ? QStringLiteral("s") : QString());
    }
    const int number = runtime::err::WrongNumberOfArguments;
    const runtime::Error e(
        number,
        QStringLiteral("%1 (%2 %3)").arg(runtime::ErrorDescription(number), msg.member(), takes));
    return msg.createErrorReply(QString::fromLatin1(errors::RuntimeError), RuntimeErrorText(e));
}

/// The answer to a call that no member of `mo` takes: 450 when a member of that name takes
/// another number of arguments, else 438. Names are matched as spelled; one that matches a
/// member only without regard to case is told the member's spelling.
QDBusMessage NoSuchMember(const QDBusMessage &msg, const QMetaObject *mo)
{
    const QByteArray name = msg.member().toUtf8();
    std::vector<int> counts;
    QString spelled;
    for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (!IsMember(m))
            continue;
        if (m.name() == name)
            counts.push_back(m.parameterCount());
        else if (spelled.isEmpty() &&
                 QString::fromUtf8(m.name()).compare(msg.member(), Qt::CaseInsensitive) == 0)
            spelled = QString::fromUtf8(m.name());
    }
    if (!counts.empty())
        return WrongArgumentCount(msg, std::move(counts));
    QString text = runtime::ErrorDescription(438);
    if (!spelled.isEmpty())
        text += QStringLiteral(" (les noms distinguent les majuscules : %1)").arg(spelled);
    return msg.createErrorReply(QString::fromLatin1(errors::UnknownMethod), text);
}

QString XmlEscape(const QString &s)
{
    return s.toHtmlEscaped();
}

} // namespace

void FailCall(const QString &errorName, const QString &text)
{
    if (!currentCall)
        return;
    currentCall->failed = true;
    currentCall->name = errorName;
    currentCall->text = text;
}

void FailCall(const runtime::Error &e)
{
    FailCall(QString::fromLatin1(errors::RuntimeError), RuntimeErrorText(e));
}

/// Receives every message for "/" and the paths below it and serves it on the host's thread, so
/// that calls are served in order, one at a time, whatever thread the bus delivers them on.
class Dispatcher : public QDBusVirtualObject
{
public:
    explicit Dispatcher(Host *host) : host_(host) {}

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        // The bus delivers to the host's thread, in order, one event a message: served at once,
        // a second pass through the event loop would cost each call a wake-up of the thread.
        if (QThread::currentThread() == host_->thread())
            host_->Serve(message);
        else
            QMetaObject::invokeMethod(
                host_, [host = host_, message] { host->Serve(message); }, Qt::QueuedConnection);
        return true;
    }

    // Introspection reaches handleMessage like any call and is answered on the host's thread.
    QString introspect(const QString &) const override { return {}; }

private:
    Host *host_;
};

Host::Host(QString progId, Factory factory, QObject *parent)
    : QObject(parent), progId_(std::move(progId)), factory_(std::move(factory)), bus_(QString())
{
    className_ = progId_.section(QLatin1Char('.'), -1);
}

Host::~Host()
{
    if (started_) {
        bus_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        bus_.unregisterService(progId_);
    }
    objects_.clear();
}

bool Host::Start(const QDBusConnection &bus, QString *error)
{
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (started_)
        return fail(QStringLiteral("Le serveur %1 est déjà démarré.").arg(progId_));
    if (!bus.isConnected())
        return fail(QStringLiteral("Le bus de session n'est pas joignable."));
    bus_ = bus;
    dispatcher_ = std::make_unique<Dispatcher>(this);
    if (!bus_.registerVirtualObject(QStringLiteral("/"), dispatcher_.get(),
                                    QDBusConnection::SubPath)) {
        dispatcher_.reset();
        return fail(QStringLiteral("Les objets de %1 ne peuvent pas être publiés.").arg(progId_));
    }
    // Registered from the calling thread, then handled on the host's.
    dispatcher_->moveToThread(thread());
    // Watching every owner change from the start leaves no window in which a client could leave
    // unseen between its CreateObject and the watch.
    bus_.connect(QString::fromLatin1(kDaemon), QString::fromLatin1(kDaemonPath),
                 QString::fromLatin1(kDaemon), QStringLiteral("NameOwnerChanged"), this,
                 SLOT(NameOwnerChanged(QString, QString, QString)));

    // RequestName with DO_NOT_QUEUE; a blocking call runs no event loop.
    QDBusMessage request = QDBusMessage::createMethodCall(
        QString::fromLatin1(kDaemon), QString::fromLatin1(kDaemonPath),
        QString::fromLatin1(kDaemon), QStringLiteral("RequestName"));
    request << progId_ << quint32(4);
    const QDBusMessage reply = bus_.call(request, QDBus::Block);
    const auto undo = [&] {
        bus_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        bus_.disconnect(QString::fromLatin1(kDaemon), QString::fromLatin1(kDaemonPath),
                        QString::fromLatin1(kDaemon), QStringLiteral("NameOwnerChanged"), this,
                        SLOT(NameOwnerChanged(QString, QString, QString)));
        dispatcher_.reset();
    };
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        undo();
        return fail(reply.errorMessage());
    }
    const quint32 result = reply.arguments().constFirst().toUInt();
    if (result != 1 && result != 4) {
        undo();
        return fail(QStringLiteral("%1 est déjà servi par un autre programme.").arg(progId_));
    }
    // libdbus tells a lost connection by a signal of its own, which no bus sends.
    bus_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                 QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                 SLOT(Disconnected()));
    started_ = true;
    // Lost before that hook was in place: its signal has gone by.
    if (!bus_.isConnected())
        QMetaObject::invokeMethod(this, &Host::Disconnected, Qt::QueuedConnection);
    return true;
}

void Host::Serve(const QDBusMessage &msg)
{
    const QString path = msg.path();
    const QString member = msg.member();
    if (msg.interface() == QLatin1String(kIntrospectable)) {
        bus_.send(msg.createReply(
            QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object "
                           "Introspection 1.0//EN\"\n \"http://www.freedesktop.org/standards/"
                           "dbus/1.0/introspect.dtd\">\n<node>\n") +
            Introspect(path) + QStringLiteral("</node>\n")));
        return;
    }
    if (!msg.interface().isEmpty() && msg.interface() != progId_) {
        bus_.send(msg.createErrorReply(QString::fromLatin1(errors::UnknownMethod),
                                       runtime::ErrorDescription(438)));
        return;
    }
    if (path == QLatin1String("/")) {
        if (member != QLatin1String("CreateObject"))
            bus_.send(msg.createErrorReply(QString::fromLatin1(errors::UnknownMethod),
                                           runtime::ErrorDescription(438)));
        else if (!msg.signature().isEmpty())
            bus_.send(WrongArgumentCount(msg, {0}));
        else
            Create(msg);
        return;
    }
    // The object itself, or one of its sub-objects one level below.
    QString objectPath = path;
    QObject *target = nullptr;
    auto it = objects_.find(path);
    if (it == objects_.end()) {
        objectPath = path.section(QLatin1Char('/'), 0, -2);
        it = objects_.find(objectPath);
        if (it != objects_.end()) {
            const auto sub = it->second.subObjects.find(path.section(QLatin1Char('/'), -1));
            if (sub != it->second.subObjects.end())
                target = sub->second;
        }
        if (!target) {
            bus_.send(msg.createErrorReply(QString::fromLatin1(errors::UnknownObject),
                                           QStringLiteral("Objet inconnu : %1").arg(path)));
            return;
        }
    } else {
        target = it->second.object.get();
    }
    if (msg.service() != it->second.client) {
        bus_.send(msg.createErrorReply(
            QString::fromLatin1(errors::AccessDenied),
            QStringLiteral("Cet objet appartient au programme qui l'a créé.")));
        return;
    }
    if (target == it->second.object.get() && member == QLatin1String("Release")) {
        if (!msg.signature().isEmpty()) {
            bus_.send(WrongArgumentCount(msg, {0}));
            return;
        }
        bus_.send(msg.createReply());
        Release(objectPath);
        return;
    }
    Call(msg, objectPath, it->second, target);
}

void Host::Create(const QDBusMessage &msg)
{
    QString error;
    std::unique_ptr<QObject> object;
    try {
        object = factory_(error);
    } catch (const runtime::Error &e) {
        object.reset();
        error = e.description();
    }
    if (!object) {
        bus_.send(msg.createErrorReply(QString::fromLatin1(errors::Failed),
                                       error.isEmpty() ? runtime::ErrorDescription(429) : error));
        return;
    }
    const QString path = QStringLiteral("/%1/%2").arg(className_).arg(++nextId_);
    objects_[path] = Entry{std::move(object), msg.service(), {}};
    ++count_;
    bus_.send(msg.createReply(QVariant::fromValue(QDBusObjectPath(path))));
}

void Host::Call(const QDBusMessage &msg, const QString &path, Entry &entry, QObject *target)
{
    QList<QVariant> args = msg.arguments();
    const QMetaObject *mo = target->metaObject();
    const QByteArray name = msg.member().toUtf8();
    QMetaMethod method;
    for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (IsMember(m) && m.name() == name && m.parameterCount() == args.size()) {
            method = m;
            break;
        }
    }
    if (!method.isValid()) {
        bus_.send(NoSuchMember(msg, mo));
        return;
    }
    std::vector<void *> argv(size_t(args.size()) + 1, nullptr);
    for (int k = 0; k < args.size(); ++k) {
        bool converted = false;
        try {
            converted = ConvertArgument(args[k], method.parameterMetaType(k));
        } catch (const runtime::Error &e) {
            // Refused before the member runs: nothing is stored.
            bus_.send(msg.createErrorReply(QString::fromLatin1(errors::RuntimeError),
                                           RuntimeErrorText(e)));
            return;
        }
        if (!converted) {
            bus_.send(msg.createErrorReply(QString::fromLatin1(errors::InvalidArgs),
                                           runtime::ErrorDescription(runtime::err::TypeMismatch)));
            return;
        }
        argv[size_t(k) + 1] = args[k].data();
    }
    const QMetaType returnType = method.returnMetaType();
    const bool returns = returnType.isValid() && returnType.id() != QMetaType::Void;
    QVariant result = returns ? QVariant(returnType) : QVariant();
    if (returns)
        argv[0] = result.data();

    CallState state;
    CallState *outer = currentCall;
    currentCall = &state;
    try {
        QMetaObject::metacall(target, QMetaObject::InvokeMetaMethod, method.methodIndex(),
                              argv.data());
    } catch (const runtime::Error &e) {
        FailCall(e);
    }
    currentCall = outer;

    if (state.failed) {
        bus_.send(msg.createErrorReply(state.name, state.text));
        return;
    }
    if (!returns) {
        bus_.send(msg.createReply());
        return;
    }
    if (returnType.flags() & QMetaType::PointerToQObject) {
        QObject *sub = *static_cast<QObject **>(result.data());
        if (!sub || target != entry.object.get()) {
            bus_.send(msg.createErrorReply(QString::fromLatin1(errors::Failed),
                                           runtime::ErrorDescription(91)));
            return;
        }
        entry.subObjects[msg.member()] = sub;
        bus_.send(msg.createReply(
            QVariant::fromValue(QDBusObjectPath(path + QLatin1Char('/') + msg.member()))));
        return;
    }
    if (returnType.id() == QMetaType::QVariant)
        result = result.value<QVariant>();
    bus_.send(msg.createReply(result));
}

void Host::Release(const QString &path)
{
    auto it = objects_.find(path);
    if (it == objects_.end())
        return;
    // Out of the table first: the object's clean-up may serve nothing more.
    std::unique_ptr<QObject> object = std::move(it->second.object);
    objects_.erase(it);
    --count_;
    object.reset();
    emit ObjectReleased(path);
    if (automationMode_ && objects_.empty())
        emit LastObjectReleased();
}

void Host::NameOwnerChanged(const QString &name, const QString &, const QString &newOwner)
{
    if (!newOwner.isEmpty() || !name.startsWith(QLatin1Char(':')))
        return;
    std::vector<QString> left;
    for (const auto &[path, entry] : objects_)
        if (entry.client == name)
            left.push_back(path);
    for (const QString &path : left)
        Release(path);
}

void Host::Disconnected()
{
    if (busLost_)
        return;
    busLost_ = true;
    // Every client has left at once: each object goes as when its own client leaves.
    std::vector<QString> left;
    for (const auto &[path, entry] : objects_)
        left.push_back(path);
    for (const QString &path : left)
        Release(path);
    emit BusLost();
}

QString Host::Introspect(const QString &path) const
{
    QString xml;
    const auto method = [&](const QString &name, const QStringList &in, const QString &out) {
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(XmlEscape(name));
        for (int k = 0; k < in.size(); ++k)
            xml += QStringLiteral("      <arg name=\"a%1\" type=\"%2\" direction=\"in\"/>\n")
                       .arg(k + 1)
                       .arg(in[k]);
        if (!out.isEmpty())
            xml += QStringLiteral("      <arg type=\"%1\" direction=\"out\"/>\n").arg(out);
        xml += QStringLiteral("    </method>\n");
    };
    const auto open = [&] {
        xml += QStringLiteral("  <interface name=\"%1\">\n").arg(XmlEscape(progId_));
    };
    if (path == QLatin1String("/")) {
        open();
        method(QStringLiteral("CreateObject"), {}, QStringLiteral("o"));
        xml += QStringLiteral("  </interface>\n");
        return xml;
    }
    const QObject *target = nullptr;
    const auto it = objects_.find(path);
    if (it != objects_.end()) {
        target = it->second.object.get();
    } else {
        const auto parent = objects_.find(path.section(QLatin1Char('/'), 0, -2));
        if (parent != objects_.end()) {
            const auto sub = parent->second.subObjects.find(path.section(QLatin1Char('/'), -1));
            if (sub != parent->second.subObjects.end())
                target = sub->second;
        }
    }
    if (!target)
        return {};
    open();
    const QMetaObject *mo = target->metaObject();
    for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (!IsMember(m))
            continue;
        QStringList in;
        for (int k = 0; k < m.parameterCount(); ++k)
            in << Signature(m.parameterMetaType(k));
        const QMetaType r = m.returnMetaType();
        method(QString::fromUtf8(m.name()), in,
               r.isValid() && r.id() != QMetaType::Void ? Signature(r) : QString());
    }
    if (it != objects_.end())
        method(QStringLiteral("Release"), {}, {});
    xml += QStringLiteral("  </interface>\n");
    return xml;
}

} // namespace automation
