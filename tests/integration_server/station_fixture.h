#pragma once

#include "integration_server/task_file.h"

#include "support/temp_folder.h"
#include "task_table.h"

#include <QDir>
#include <QFile>

#include <memory>

#include <gtest/gtest.h>

namespace testing_support
{

/// A data folder with its task-lock file, and stations on it.
class StationFixture : public ::testing::Test
{
protected:
    TempFolder folder;

    integration_server::ParametresPostes parametres() const
    {
        integration_server::ParametresPostes p;
        p.RepDonnees = folder.path();
        p.FichierIni = folder.file(QStringLiteral("Fortem.ini"));
        p.RepSysteme = folder.file(QStringLiteral("system/"));
        p.TitreApplication = QStringLiteral("Kbrfort");
        return p;
    }

    /// A station that took its slot.
    std::unique_ptr<integration_server::Poste> station()
    {
        auto poste = std::make_unique<integration_server::Poste>(parametres());
        QString erreur;
        EXPECT_TRUE(poste->InitTache(20, erreur)) << qPrintable(erreur);
        return poste;
    }

    QString tasksPath() const { return folder.file(QStringLiteral("TacheRes.Dat")); }
    QString usersPath() const { return folder.file(QStringLiteral("LOGUTIL.DAT")); }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeAll(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray tasks() const { return readAll(tasksPath()); }

    /// The 30 bytes of the entry at 0-based index `j` of the table (block j / 300).
    QByteArray entryAt(int j) const { return tasks().mid(511 + 30 * j, 30); }

    /// An entry as the stations write it, with an 8-character company code.
    static QByteArray entry(const char *company, const char *task, char letter)
    {
        return testing_support::EntreeTache(company, task, letter);
    }

    /// LOGUTIL.DAT with one user per slot, in slot order ("" for a free record).
    void writeUsers(const QList<QByteArray> &users)
    {
        QByteArray bytes;
        for (const QByteArray &user : users)
            bytes += user.leftJustified(20, ' ', true);
        writeAll(usersPath(), bytes);
    }
};

} // namespace testing_support
