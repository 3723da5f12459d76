#pragma once

// The client side of automation on the D-Bus session bus: late-bound access to another
// program's automation class by its program id, by member name, as the programs' language did
// with CreateObject. Properties, methods and sub-objects travel as described in README.md.

#include "platform/runtime/variant.h"

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <vector>

namespace automation
{

/// A call timeout longer than a server's two-minute lock bound.
inline constexpr int kDefaultCallTimeoutMs = 5 * 60 * 1000;

/// One object of another program's automation class, or one of its sub-objects.
///
/// Calls block without running an event loop, so that a program serving its own automation
/// calls serves nothing else while it waits. Failures raise run-time errors: 429 when the
/// object cannot be created, 438 for a member the object does not have, 450 for one it has
/// with another number of arguments, 13 for arguments it cannot read, the server's own error
/// for one raised inside a member, 440 for anything else (the server gone, a timeout).
class Object
{
public:
    /// Creates an object of the class `progId` served on `bus`; the bus starts the program
    /// through its activation file when none serves it. Raises 429 with the reason when no
    /// program serves the class.
    static std::unique_ptr<Object>
    CreateObject(const QString &progId, const QDBusConnection &bus = QDBusConnection::sessionBus());

    /// Releases the object (not a sub-object) without waiting for the server.
    ~Object();
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;

    /// Writes a property: a one-argument method named after it.
    void Let(const QString &property, const runtime::Variant &value);
    /// Writes an indexed property: the indices, then the value.
    void Let(const QString &property, const std::vector<runtime::Variant> &indices,
             const runtime::Variant &value);
    /// Reads a property: a method without argument named after it.
    runtime::Variant Get(const QString &property);
    /// Calls a method with its arguments by position. Arguments passed by reference in the
    /// original travel by value; nothing comes back through them.
    runtime::Variant Call(const QString &method, const std::vector<runtime::Variant> &args = {});
    /// A sub-object (as `Cls_Ech`): a method without argument answering the sub-object's path.
    /// It belongs to this object and is not released on its own.
    std::unique_ptr<Object> Member(const QString &name);

    /// The object's path on the bus, and the unique bus name of its server.
    const QString &Path() const { return path_; }
    const QString &Server() const { return server_; }
    void SetTimeout(int milliseconds) { timeout_ = milliseconds; }

private:
    Object(QDBusConnection bus, QString server, QString interface, QString path, bool owned);
    QVariant Send(const QString &member, const std::vector<runtime::Variant> &args);

    QDBusConnection bus_;
    QString server_;
    QString interface_;
    QString path_;
    bool owned_;
    int timeout_ = kDefaultCallTimeoutMs;
};

/// A value as it travels in a D-Bus variant, and back. Empty and Null travel as "", a Date as
/// text "yyyy-mm-dd" (with " hh:nn:ss" when it has a time), Currency and Single as doubles.
QVariant ToDBus(const runtime::Variant &value);
runtime::Variant FromDBus(const QVariant &value);

} // namespace automation
