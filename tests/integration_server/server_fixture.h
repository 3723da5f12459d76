#pragma once

#include "integration_server/messages.h"
#include "integration_server/server_state.h"
#include "platform/ini/private_profile.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include <functional>
#include <vector>

namespace server_test
{

/// A clock that moves only when slept on; each sleep can run a step of the test.
class FakeClock : public integration_server::Horloge
{
public:
    double now = 1000;
    int sleeps = 0;
    std::function<void(int)> onSleep;

    double Secondes() override { return now; }
    void Dort(double secondes) override
    {
        if (secondes > 0)
            now += secondes;
        ++sleeps;
        if (onSleep)
            onSleep(sleeps);
    }
};

struct Shown {
    QString text;
    QString title;
};

/// A server state of the test's own: program and data folders in a temporary folder, a fake
/// clock, and the message boxes recorded.
class ServerTest : public ::testing::Test
{
protected:
    testing_support::TempFolder folder;
    integration_server::EtatServeur etat;
    FakeClock clock;
    std::vector<Shown> shown;

    void SetUp() override
    {
        QDir(folder.path()).mkpath(QStringLiteral("Programme"));
        QDir(folder.path()).mkpath(QStringLiteral("Données"));
        etat.RepProgramme = programFolder();
        etat.RepDonnees = etat.RepProgramme;
        etat.RepSysteme = folder.path();
        etat.LargeurCode = 8;
        etat.horloge = &clock;
        integration_server::SetSortieMessages([this](const QString &text, const QString &title) {
            shown.push_back({text, title});
        });
    }
    void TearDown() override { integration_server::SetSortieMessages({}); }

    QString programFolder() const { return folder.file(QStringLiteral("Programme/")); }
    QString dataFolder() const { return folder.file(QStringLiteral("Données/")); }
};

/// A server started on the test's data folder ("/CH:"), whose lock retries pause one second.
class DataFolderTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        etat.Arguments = {QStringLiteral("/CH:") + dataFolder()};
        ini::WritePrivateProfileString(QStringLiteral("ISAM"), QStringLiteral("Pause"),
                                       QStringLiteral("1"), dataFolder() + "Fortem.ini");
    }
};

} // namespace server_test
