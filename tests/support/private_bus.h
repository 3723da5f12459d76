#pragma once

#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace testing_support
{

/// One QCoreApplication for the whole test program (the bus needs one).
class QtCoreEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[6] = "tests";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

inline ::testing::Environment *const qtCoreEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtCoreEnvironment);

/// A session bus of the test's own: a dbus-daemon with a configuration under the test's
/// temporary folder, whose activation files are looked up in `serviceFolders`. It becomes the
/// process's session bus (DBUS_SESSION_BUS_ADDRESS, also for the programs the test starts), so
/// it must be made before the first use of QDBusConnection::sessionBus().
class PrivateBus
{
public:
    explicit PrivateBus(const QStringList &serviceFolders = {})
    {
        QString dirs;
        for (const QString &f : serviceFolders)
            dirs += QStringLiteral("  <servicedir>%1</servicedir>\n").arg(f.toHtmlEscaped());
        const QString config =
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=%1</listen>\n%2"
                "  <policy context=\"default\">\n    <allow send_destination=\"*\"/>\n"
                "    <allow receive_sender=\"*\"/>\n    <allow own=\"*\"/>\n"
                "  </policy>\n</busconfig>\n")
                .arg(folder_.path().toHtmlEscaped(), dirs);
        QFile file(folder_.file(QStringLiteral("bus.conf")));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(config.toUtf8());
        file.close();
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--config-file=") + file.fileName(),
                              QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        daemon_.start();
        if (!daemon_.waitForStarted(5000))
            return;
        QDeadlineTimer deadline(5000);
        while (!daemon_.canReadLine() && !deadline.hasExpired())
            daemon_.waitForReadyRead(100);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (!address_.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }

    ~PrivateBus()
    {
        for (const QString &name : connections_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    bool isValid() const { return !address_.isEmpty(); }
    const QString &address() const { return address_; }

    /// Ends the daemon at once (SIGKILL), as a session that dies under its programs.
    void Kill()
    {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    /// A connection of its own to this bus, under `name`; closed with the bus.
    QDBusConnection Connect(const QString &name)
    {
        connections_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

    /// Waits until `name` is owned (or, with `owned` false, no longer owned) on `bus`.
    static bool WaitForName(const QDBusConnection &bus, const QString &name, bool owned,
                            int milliseconds = 10000)
    {
        QDeadlineTimer deadline(milliseconds);
        do {
            QDBusMessage m = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
            m << name;
            const QDBusMessage r = bus.call(m, QDBus::Block);
            if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty() &&
                r.arguments().constFirst().toBool() == owned)
                return true;
            QThread::msleep(20);
        } while (!deadline.hasExpired());
        return false;
    }

private:
    TempFolder folder_;
    QProcess daemon_;
    QString address_;
    QStringList connections_;
};

/// Waits up to `milliseconds` for `condition`, letting the test's own events run between tries.
template <typename Condition> bool WaitUntil(Condition condition, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return true;
}

} // namespace testing_support
