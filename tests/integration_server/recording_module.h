#pragma once

// The recording stand-in of the financial module, run by a test on its session bus: it logs
// every call it receives, one line each, in the order they came.

#include "support/private_bus.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace server_test
{

class RecordingModule
{
public:
    static inline const QString Name = QStringLiteral("ORVLFINE.ClsProjet");

    explicit RecordingModule(QString logFile) : logFile_(std::move(logFile)) {}
    ~RecordingModule() { stop(); }

    /// Starts it with the stand-in's `options` on an empty log, and waits until it serves.
    void start(const QStringList &options = {})
    {
        QFile::remove(logFile_);
        process_.start(QStringLiteral(FAKE_FINANCIAL_MODULE),
                       QStringList{QStringLiteral("--log"), logFile_} + options);
        ASSERT_TRUE(process_.waitForStarted(5000));
        ASSERT_TRUE(
            testing_support::PrivateBus::WaitForName(QDBusConnection::sessionBus(), Name, true));
    }

    /// Ends it, when it runs, and waits until its name has left the bus.
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(5000);
        testing_support::PrivateBus::WaitForName(QDBusConnection::sessionBus(), Name, false);
    }

    /// Every call logged, in order.
    QStringList calls() const
    {
        QFile f(logFile_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString logFile_;
    QProcess process_;
};

} // namespace server_test
