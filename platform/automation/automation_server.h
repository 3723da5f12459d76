#pragma once

// The server side of automation on the D-Bus session bus: a program serves one automation class
// under its program id. The bus name is the program id; a factory object at "/" makes one object
// per CreateObject call; each object is a path of its own whose methods are the public slots of
// a QObject. The mapping of members, values and errors onto D-Bus is in README.md.

#include "platform/runtime/errors.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace automation
{

class Dispatcher;

/// D-Bus error names answered by a Host.
namespace errors
{
inline constexpr auto Failed = "org.freedesktop.DBus.Error.Failed";
inline constexpr auto AccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
inline constexpr auto UnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
inline constexpr auto UnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
inline constexpr auto InvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
/// A run-time error raised inside a member; the message is "Erreur <number> : <description>".
inline constexpr auto RuntimeError = "Migrel.Automation.RuntimeError";
} // namespace errors

/// Makes the call being served answer a D-Bus error instead of its result. Outside a served call
/// it does nothing.
void FailCall(const QString &errorName, const QString &text);
/// The same for a run-time error, under errors::RuntimeError.
void FailCall(const runtime::Error &e);

/// Runs a write-only member's conversion and store: a run-time error raised by the conversion
/// makes the call answer that error, and since it is raised before the store nothing is stored.
template <typename Store> void StoreOrFail(Store &&store)
{
    try {
        store();
    } catch (const runtime::Error &e) {
        FailCall(e);
    }
}

/// Serves one automation class under its program id.
///
/// Calls are served one at a time on the host's thread, each to its end before the next starts:
/// nothing in a member may run a nested event loop. An object answers only the client (unique
/// bus name) that created it and is released when that client leaves the bus; a host that loses
/// its bus connection releases every object so, as if every client had left, and signals
/// BusLost. A slot that answers a QObject pointer gives a sub-object: the client gets its path,
/// made of the object's path and the member's name, and it lives as long as the object that
/// owns it.
class Host : public QObject
{
    Q_OBJECT

public:
    /// Makes one object of the class. Answers nothing, with the French text in `error`, when the
    /// creation fails; nothing of the object may be left then.
    using Factory = std::function<std::unique_ptr<QObject>(QString &error)>;

    Host(QString progId, Factory factory, QObject *parent = nullptr);
    ~Host() override;

    /// Exports the factory and the objects on `bus`, then owns the program id as bus name.
    /// False with the reason in `error` when the bus cannot be reached or another program owns
    /// the name already (a second instance), or when the host has started already.
    bool Start(const QDBusConnection &bus, QString *error = nullptr);

    /// In automation mode the host signals LastObjectReleased when its last object goes, so that
    /// a program started by activation can end as a local server did.
    void SetAutomationMode(bool on) { automationMode_ = on; }
    bool AutomationMode() const { return automationMode_; }

    const QString &ProgId() const { return progId_; }
    /// Objects alive; safe to read from any thread.
    int ObjectCount() const { return count_; }

signals:
    void ObjectReleased(const QString &path);
    /// In automation mode: the last object was released.
    void LastObjectReleased();
    /// The connection to the bus was lost; every object has been released. Nobody can reach the
    /// host any more.
    void BusLost();

private slots:
    void NameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);
    void Disconnected();

private:
    friend class Dispatcher;
    struct Entry {
        std::unique_ptr<QObject> object;
        QString client;
        std::map<QString, QObject *> subObjects; // by member name; owned by the object
    };

    void Serve(const QDBusMessage &msg);
    void Create(const QDBusMessage &msg);
    void Call(const QDBusMessage &msg, const QString &path, Entry &entry, QObject *target);
    void Release(const QString &path);
    QString Introspect(const QString &path) const;

    QString progId_;
    QString className_;
    Factory factory_;
    QDBusConnection bus_;
    bool started_ = false;
    bool automationMode_ = false;
    bool busLost_ = false;
    std::map<QString, Entry> objects_;
    std::atomic<int> count_ = 0;
    quint64 nextId_ = 0;
    std::unique_ptr<Dispatcher> dispatcher_;
};

} // namespace automation
