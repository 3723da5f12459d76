#include "workbench/subfolder_copy.h"

#include "platform/runtime/errors.h"
#include "support/fake_services.h"
#include "support/permission_bits.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace
{

using workbench::CopieSousDossiers;
using workbench::ProgressionOctets;

const QString Title = QStringLiteral("Migrel - (T)");

/// A source company folder and a new company folder, side by side or one inside the other.
class CopieSousDossiersTest : public ::testing::Test
{
protected:
    testing_support::TempFolder folder;
    framework::RunState state;
    testing_support::FakeProgress menu{state};
    testing_support::FakeMessageBox box;
    QString source = folder.file("DUPONT");
    QString destination = folder.file("Data/NOUVEAU");

    CopieSousDossiersTest()
    {
        state.FrmMenu = &menu;
        QDir().mkpath(source);
        QDir().mkpath(destination);
    }
    ~CopieSousDossiersTest() override { runtime::Err().Clear(); }

    static void write(const QString &path, const QByteArray &bytes = "x")
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void files(const QStringList &relative)
    {
        for (const QString &r : relative)
            write(source + "/" + r);
    }
    /// Every entry under `root`, hidden ones included, folders ending with "/".
    static QStringList tree(const QString &root)
    {
        QStringList entries;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QString rel = QDir(root).relativeFilePath(it.filePath());
            entries << (it.fileInfo().isDir() && !it.fileInfo().isSymLink() ? rel + "/" : rel);
        }
        entries.sort();
        return entries;
    }
    bool copy(bool ticked = true)
    {
        return CopieSousDossiers(state, source, destination, ticked, Title);
    }
};

TEST_F(CopieSousDossiersTest, CopiesTheUsersFilesAndFoldersButNotTheCompanyFilesOwn)
{
    files({"Ste.dat", "DATE.MDB", "Fortem.mdb", "Ste.ini.txt", "LogoSte.bmp", "ste", "e.mdb",
           "ini.txt", "Notes.txt", "Date.mdb.old", ".cache", "Photos/a.jpg", "Photos/Ste.dat",
           "Photos/.vignette", "Archives/2019/Mars/devis.pdf", ".config/x"});
    QDir().mkpath(source + "/Vide");
    ASSERT_TRUE(copy());
    EXPECT_EQ(tree(destination),
              QStringList({"Archives/", "Archives/2019/", "Archives/2019/Mars/",
                           "Archives/2019/Mars/devis.pdf", "Date.mdb.old", "Notes.txt", "Photos/",
                           "Photos/Ste.dat", "Photos/a.jpg", "Vide/"}));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(CopieSousDossiersTest, UntickedCopiesNothing)
{
    files({"Notes.txt", "Photos/a.jpg"});
    EXPECT_TRUE(copy(false));
    EXPECT_TRUE(tree(destination).isEmpty());
}

TEST_F(CopieSousDossiersTest, ANewCompanyFolderInsideTheSourceIsNotCopiedIntoItself)
{
    destination = source + "/Sauvegardes/NOUVEAU";
    files({"Notes.txt", "Sauvegardes/ancien.zip", "Sauvegardes/NOUVEAU/Tecmo.mdb"});
    ASSERT_TRUE(copy());
    EXPECT_EQ(tree(destination),
              QStringList({"Notes.txt", "Sauvegardes/", "Sauvegardes/ancien.zip", "Tecmo.mdb"}));
    EXPECT_FALSE(QDir(source + "/Sauvegardes/NOUVEAU/Sauvegardes/NOUVEAU").exists());
}

TEST_F(CopieSousDossiersTest, ALinkToAFolderIsNotFollowedALinkToAFileIsCopied)
{
    files({"Notes.txt"});
    write(folder.file("ailleurs.txt"), "contenu");
    ASSERT_TRUE(QFile::link(source, source + "/Boucle"));
    ASSERT_TRUE(QFile::link(folder.file("ailleurs.txt"), source + "/Lien.txt"));
    ASSERT_TRUE(copy());
    EXPECT_EQ(tree(destination), QStringList({"Lien.txt", "Notes.txt"}));
    QFile copied(destination + "/Lien.txt");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("contenu"));
    EXPECT_FALSE(QFileInfo(destination + "/Lien.txt").isSymLink());
}

TEST_F(CopieSousDossiersTest, AFolderThatExistsAlreadyEndsTheCopyWithTheErrorShown)
{
    files({"A.txt", "Photos/a.jpg", "Z.txt"});
    QDir().mkpath(destination + "/Photos");
    EXPECT_FALSE(copy());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, Title);
    EXPECT_EQ(box.shown[0].text,
              "!#Erreur 75\r\nErreur d'accès au chemin/fichier : " + destination + "/Photos");
    // Done in the listing's order: what came before the folder stays, what follows is not copied.
    EXPECT_EQ(tree(destination), QStringList({"A.txt", "Photos/"}));
    EXPECT_EQ(runtime::Err().Number, 0);
}

TEST_F(CopieSousDossiersTest, WhatCannotBeReadEndsTheCopyWithAnErrorNamingIt)
{
    struct Case {
        const char *locked;
        QStringList copied; // before the error, in the listing's order
    };
    const Case cases[] = {
        // The whole copy is listed before anything is written.
        {"Photos", {}},
        {"Photos/Vacances", {}},
        {"B.txt", {"A.txt"}},
        {"Photos/a.jpg", {"A.txt", "B.txt", "Photos/"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locked);
        QDir(destination).removeRecursively();
        QDir().mkpath(destination);
        box.shown.clear();
        files({"A.txt", "B.txt", "Photos/a.jpg", "Photos/Vacances/b.jpg"});
        const QString locked = source + "/" + c.locked;
        const testing_support::ObeyPermissionBits obey;
        if (!obey.Active())
            GTEST_SKIP() << "this system lets every file be read";
        const testing_support::Unreadable unreadable(locked);

        EXPECT_FALSE(copy());
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].title, Title);
        EXPECT_EQ(box.shown[0].text, "!#Erreur 70\r\nPermission refusée : " + locked);
        EXPECT_EQ(tree(destination), c.copied);
    }
}

TEST_F(CopieSousDossiersTest, TheBarFollowsTheBytesCopied)
{
    write(source + "/a.bin", QByteArray(300, 'a'));
    write(source + "/b.bin", QByteArray(100, 'b'));
    ASSERT_TRUE(copy());
    EXPECT_EQ(menu.progress,
              (std::vector<std::pair<qint32, qint32>>{{0, 100}, {75, 100}, {100, 100}}));
}

TEST(ProgressionOctets, ShowsThePercentageOfLargeTotalsAndNeverDividesByZero)
{
    constexpr qint64 GB = 1024LL * 1024 * 1024;
    const struct {
        qint64 total;
        std::vector<qint64> steps;
        qint32 expected;
    } cases[] = {
        {0, {}, 100},  {0, {0}, 100},          {200, {1}, 0},
        {200, {2}, 1}, {6 * GB, {3 * GB}, 50}, {6 * GB, {5 * GB, 2 * GB}, 100},
    };
    for (const auto &c : cases) {
        ProgressionOctets bar(nullptr, c.total);
        for (qint64 s : c.steps)
            bar.Ajoute(s);
        EXPECT_EQ(bar.Pourcentage(), c.expected) << c.total;
    }
}

} // namespace
