#include "platform/files/paths.h"

#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace files;

namespace
{

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
}

} // namespace

TEST(Paths, TurnsTheProgramsPathsIntoLinuxPaths)
{
    const QString home = QDir::homePath();
    struct Case {
        QString path;
        QString slashed;
        QString mapped;
    };
    const std::vector<Case> cases = {
        {"C:\\ORVELLO\\Migrel\\", "C:/ORVELLO/Migrel/", home + "/ORVELLO/Migrel/"},
        {"c:\\", "c:/", home + "/"},
        {"D:\\Data\\Ste.dat", "D:/Data/Ste.dat", home + "/Data/Ste.dat"},
        {"Qor\\Ste.Ini", "Qor/Ste.Ini", "Qor/Ste.Ini"},
        {"/srv/tecmo/", "/srv/tecmo/", "/srv/tecmo/"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ToSlashes(c.path), c.slashed) << qPrintable(c.path);
        EXPECT_EQ(DriveToHome(c.path), c.mapped) << qPrintable(c.path);
    }
}

TEST(Paths, MatchesWindowsWildcardsWithoutRegardToCase)
{
    struct Case {
        const char *name;
        const char *pattern;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"STE.DAT", "*.*", true},
        {"README", "*.*", true},
        {"Base.MDB", "*.mdb", true},
        {"Base.mdbx", "*.mdb", false},
        {"Tecmo.ldb", "*.mdb", false},
        {"Ste.ini.txt", "*.txt", true},
        {"Fortem12.mdb", "Fortem??.mdb", true},
        {"Fortem1.mdb", "Fortem??.mdb", false},
        {"Ste", "Ste.*", true},
        {"Ste.dat", "ste.DAT", true},
        {"Société.txt", "SOCIÉTÉ.*", true},
        {"abcabd", "*abd", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesPattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)),
                  c.matches)
            << c.name << " / " << c.pattern;
}

TEST(Paths, FindsANameInAFolderWithoutRegardToCase)
{
    testing_support::TempFolder temp;
    touch(temp.file("STE.DAT"));
    touch(temp.file("Date.Mdb"));
    touch(temp.file("date.mdb"));

    EXPECT_EQ(FindFileNoCase(temp.path(), "Ste.dat"), temp.file("STE.DAT"));
    EXPECT_EQ(FindFileNoCase(temp.path(), "date.mdb"), temp.file("date.mdb")); // exact first
    EXPECT_EQ(FindFileNoCase(temp.path(), "Tecmo.mdb"), std::nullopt);
}

TEST(Paths, ResolvesEveryPartOfAPathAsWindowsWouldFindIt)
{
    testing_support::TempFolder temp;
    ASSERT_TRUE(QDir(temp.path()).mkdir("QOR"));
    touch(temp.file("QOR/ste.ini"));

    EXPECT_EQ(ResolveNoCase(temp.file("Qor/Ste.Ini")), temp.file("QOR/ste.ini"));
    // A new file keeps its name as written, in the folder as the disk spells it.
    EXPECT_EQ(ResolveNoCase(temp.file("Qor/Ste.Dat")), temp.file("QOR/Ste.Dat"));
    EXPECT_EQ(ResolveNoCase(temp.file("Fortem/Ste.Ini")), temp.file("Fortem/Ste.Ini"));
}

TEST(ProgramFolder, IsMigrelHomeWhenSetElseTheExecutablesFolder)
{
    const QByteArray saved = qgetenv("MIGREL_HOME");
    qputenv("MIGREL_HOME", "/srv/migrel");
    EXPECT_EQ(ProgramFolder(), "/srv/migrel/");
    qunsetenv("MIGREL_HOME");
    const QString exe = QFileInfo("/proc/self/exe").canonicalFilePath();
    EXPECT_EQ(ProgramFolder(), QFileInfo(exe).absolutePath() + "/");
    if (!saved.isNull())
        qputenv("MIGREL_HOME", saved);
}
