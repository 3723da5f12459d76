// Runs under dbus-run-session: a private session bus of its own.
#include "integration_server/bus_name.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace
{

bool nameOwned()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(
        integration_server::NomBus);
}

bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 20000)
            return false;
        QThread::msleep(20);
    }
    return true;
}

class KbrfortTest : public ::testing::Test
{
protected:
    testing_support::TempFolder folder;

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
            !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
        QDir(folder.path()).mkpath("Donnees");
    }

    void start(QProcess &p, const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KBRFORT_HOME", folder.path());
        env.insert("KBRFORT_SYSTEM_DIR", folder.path());
        p.setProcessEnvironment(env);
        p.start(KBRFORT_PROGRAM, arguments);
        ASSERT_TRUE(p.waitForStarted());
    }
};

TEST_F(KbrfortTest, SecondInstanceIsRefusedAndTheFirstEndsOnSigterm)
{
    const QStringList arguments = {"/CH:" + folder.file("Donnees"), "/UT:marie"};
    QProcess first;
    start(first, arguments);
    ASSERT_TRUE(waitFor(nameOwned));
    EXPECT_EQ(first.state(), QProcess::Running);

    QProcess second;
    start(second, arguments);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardError()),
              "Kbrfort: Application encore active ! Vous ne pouvez pas charger deux "
              "applications sur le même poste.\n");
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate(); // SIGTERM
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(waitFor([] { return !nameOwned(); }));
}

TEST_F(KbrfortTest, MissingDataFolderEndsTheProgramWithItsMessage)
{
    QProcess p;
    start(p, {"/CH:" + folder.file("Absent")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError())
                    .startsWith("Client/Serveur: Le répertoire " + folder.file("Absent/")));
}

} // namespace
