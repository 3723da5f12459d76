#include "platform/automation/automation_client.h"

#include "platform/automation/automation_server.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QRegularExpression>

namespace automation
{

using runtime::Variant;
using runtime::VarType;

QVariant ToDBus(const Variant &value)
{
    switch (value.type()) {
    case VarType::Empty:
    case VarType::Null: return QString();
    case VarType::Boolean: return value.asBool();
    case VarType::Byte: return QVariant::fromValue(uchar(value.asByte()));
    case VarType::Integer: return QVariant::fromValue(short(value.asInteger()));
    case VarType::Long: return int(value.asLong());
    case VarType::Single: return double(value.asSingle());
    case VarType::Double: return value.asDouble();
    case VarType::Currency: return value.asCurrency().toDouble();
    case VarType::Date: {
        const QDateTime dt = runtime::ToQDateTime(value.asDate());
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case VarType::String: return value.asString();
    case VarType::Binary: return value.asBinary();
    }
    return QString();
}

Variant FromDBus(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return FromDBus(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return Variant(value.value<QDBusObjectPath>().path());
    switch (value.metaType().id()) {
    case QMetaType::Bool: return Variant(value.toBool());
    case QMetaType::UChar: return Variant(quint8(value.toUInt()));
    case QMetaType::Short:
    case QMetaType::UShort: return Variant(qint16(value.toInt()));
    case QMetaType::Int: return Variant(qint32(value.toInt()));
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return Variant(value.toDouble());
    case QMetaType::QString: return Variant(value.toString());
    case QMetaType::QByteArray: return Variant(value.toByteArray());
    default: break;
    }
    if (!value.isValid())
        return Variant();
    runtime::Raise(runtime::err::TypeMismatch);
}

std::unique_ptr<Object> Object::CreateObject(const QString &progId, const QDBusConnection &bus)
{
    if (!bus.isConnected())
        runtime::Raise(429);
    QDBusMessage call = QDBusMessage::createMethodCall(progId, QStringLiteral("/"), progId,
                                                       QStringLiteral("CreateObject"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kDefaultCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        reply.arguments().constFirst().metaType() != QMetaType::fromType<QDBusObjectPath>()) {
        const QString why = reply.errorMessage();
        throw runtime::Error(429, why.isEmpty() ? runtime::ErrorDescription(429) : why);
    }
    const QString path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    return std::unique_ptr<Object>(new Object(bus, reply.service(), progId, path, true));
}

Object::Object(QDBusConnection bus, QString server, QString interface, QString path, bool owned)
    : bus_(std::move(bus)), server_(std::move(server)), interface_(std::move(interface)),
      path_(std::move(path)), owned_(owned)
{
}

Object::~Object()
{
    if (owned_ && bus_.isConnected())
        bus_.send(
            QDBusMessage::createMethodCall(server_, path_, interface_, QStringLiteral("Release")));
}

QVariant Object::Send(const QString &member, const std::vector<Variant> &args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(server_, path_, interface_, member);
    QList<QVariant> list;
    for (const Variant &a : args)
        list << QVariant::fromValue(QDBusVariant(ToDBus(a)));
    call.setArguments(list);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, timeout_);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return reply.arguments().isEmpty() ? QVariant() : reply.arguments().constFirst();

    const QString name = reply.errorName();
    const QString text = reply.errorMessage();
    if (name == QLatin1String(errors::UnknownMethod))
        throw runtime::Error(438, runtime::ErrorDescription(438));
    if (name == QLatin1String(errors::InvalidArgs))
        throw runtime::Error(runtime::err::TypeMismatch, text);
    if (name == QLatin1String(errors::RuntimeError)) {
        static const QRegularExpression numbered(QStringLiteral("^Erreur (-?\\d+) : (.*)$"),
                                                 QRegularExpression::DotMatchesEverythingOption);
        const auto m = numbered.match(text);
        if (m.hasMatch())
            throw runtime::Error(m.captured(1).toInt(), m.captured(2));
    }
    throw runtime::Error(440, text.isEmpty() ? runtime::ErrorDescription(440) : text);
}

void Object::Let(const QString &property, const Variant &value)
{
    Send(property, {value});
}

void Object::Let(const QString &property, const std::vector<Variant> &indices, const Variant &value)
{
    std::vector<Variant> args = indices;
    args.push_back(value);
    Send(property, args);
}

Variant Object::Get(const QString &property)
{
    return FromDBus(Send(property, {}));
}

Variant Object::Call(const QString &method, const std::vector<Variant> &args)
{
    return FromDBus(Send(method, args));
}

std::unique_ptr<Object> Object::Member(const QString &name)
{
    const QVariant path = Send(name, {});
    if (path.metaType() != QMetaType::fromType<QDBusObjectPath>())
        throw runtime::Error(runtime::err::ObjectNotSet, runtime::ErrorDescription(91));
    auto sub = std::unique_ptr<Object>(
        new Object(bus_, server_, interface_, path.value<QDBusObjectPath>().path(), false));
    sub->timeout_ = timeout_;
    return sub;
}

} // namespace automation
