#include "platform/files/files.h"

#include "platform/files/text_file.h"
#include "platform/runtime/errors.h"
#include "support/another_user.h"
#include "support/full_disk.h"
#include "support/permission_bits.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace files;

namespace
{

class FilesTest : public ::testing::Test
{
protected:
    void write(const QString &name, const QByteArray &bytes = "x")
    {
        QFile file(temp.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(name);
        file.write(bytes);
    }
    QByteArray read(const QString &name)
    {
        QFile file(temp.file(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void mkdir(const QString &name) { ASSERT_TRUE(QDir(temp.path()).mkpath(name)); }
    QStringList entries(const QString &folder = QString())
    {
        return QDir(temp.file(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    testing_support::TempFolder temp;
};

} // namespace

TEST_F(FilesTest, FileCopyReplacesTheDestinationAndFindsItWithoutRegardToCase)
{
    write("Tecmo.mdb", "new base");
    write("STE.DAT", "old");
    write("Ste.src", "company");
    mkdir("Qor");

    FileCopy(temp.file("TECMO.MDB"), temp.file("Qor/Tecmo.mdb"));
    FileCopy(temp.file("Ste.src"), temp.file("Ste.dat"));

    EXPECT_EQ(read("Qor/Tecmo.mdb"), "new base");
    EXPECT_EQ(read("STE.DAT"), "company");
    EXPECT_EQ(entries(), QStringList({"Qor", "STE.DAT", "Ste.src", "Tecmo.mdb"}));
}

TEST_F(FilesTest, AScratchCopyReplacesTheDestinationAndFindsItWithoutRegardToCase)
{
    write("Fortem.mdb", "company base");
    mkdir("QOR");
    write("QOR/ORIGINE.MDB", "an older run's copy, longer than the new one");

    FileCopyScratch(temp.file("FORTEM.MDB"), temp.file("Qor/Origine.mdb"));

    EXPECT_EQ(read("QOR/ORIGINE.MDB"), "company base");
    EXPECT_EQ(entries("QOR"), QStringList({"ORIGINE.MDB"}));
}

TEST_F(FilesTest, NameRenamesFilesAndFoldersAndChangesTheCaseOfAName)
{
    write("ste.ini", "ini");
    mkdir("Qor/Sub");

    Name(temp.file("Ste.Ini"), temp.file("Ste.ini"));
    Name(temp.file("Qor"), temp.file("Dossier"));
    Name(temp.file("Ste.ini"), temp.file("Dossier/Ste.ini"));

    EXPECT_EQ(entries(), QStringList({"Dossier"}));
    EXPECT_EQ(entries("Dossier"), QStringList({"Ste.ini", "Sub"}));
}

TEST_F(FilesTest, AFullDiskRaises61AndLeavesWhatWasThere)
{
    write("Tecmo.mdb", QByteArray(100 * 1024, 'b'));
    mkdir("Dest");
    mkdir("Dest/Qor");
    struct Case {
        const char *what;
        qint64 free;
        std::function<void(const testing_support::TempFolder &)> call;
    };
    const std::vector<Case> cases = {
        {"copy into a new file", 10 * 1024,
         [](auto &t) { FileCopy(t.file("Tecmo.mdb"), t.file("Dest/New.mdb")); }},
        {"copy over a file", 10 * 1024,
         [](auto &t) { FileCopy(t.file("Tecmo.mdb"), t.file("Dest/Old.mdb")); }},
        {"folder made", 0, [](auto &t) { MkDir(t.file("Dest/Sub")); }},
        {"file written whole", 10,
         [](auto &t) { WriteWholeFile(t.file("Dest/Old.mdb"), QByteArray(100, 'n')); }},
        {"text written", 10 * 1024,
         [](auto &t) {
             TextWriter out(t.file("Dest/Rapport.txt"));
             for (int i = 0; i < 2000; ++i)
                 out.PrintLine(QStringLiteral("Document %1 : critères remplis").arg(i));
             out.Close();
         }},
    };
    for (const int error : {ENOSPC, EDQUOT}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (error == ENOSPC ? " (disk)" : " (quota)"));
            write("Dest/Old.mdb", "old");
            QFile::remove(temp.file("Dest/Rapport.txt"));
            {
                testing_support::FullDisk disk(temp.file("Dest"), c.free, error);
                try {
                    c.call(temp);
                    ADD_FAILURE() << "no error";
                } catch (const runtime::Error &e) {
                    EXPECT_EQ(e.number(), err::DiskFull);
                    EXPECT_EQ(e.description().toStdString(), "Disque plein");
                }
                EXPECT_TRUE(disk.Filled());
            }
            // The replaced file is whole, and nothing half-made is left beside it.
            EXPECT_EQ(read("Dest/Old.mdb"), "old");
            const QStringList left = entries("Dest");
            EXPECT_TRUE(left == QStringList({"Old.mdb", "Qor"}) ||
                        left == QStringList({"Old.mdb", "Qor", "Rapport.txt"}))
                << left.join(' ').toStdString();
        }
    }
}

TEST_F(FilesTest, AFilePutInPlaceHasItsFolderSyncedSoThatItOutlivesAPowerLoss)
{
    write("Tecmo.mdb", "base");
    mkdir("Dest");
    write("Dest/Old.mdb", "old");
    testing_support::FullDisk disk(temp.file("Dest"), 1 << 20);
    const struct {
        const char *what;
        std::function<void(const testing_support::TempFolder &)> call;
    } cases[] = {
        {"new file copied", [](auto &t) { FileCopy(t.file("Tecmo.mdb"), t.file("Dest/New.mdb")); }},
        {"file copied over",
         [](auto &t) { FileCopy(t.file("Tecmo.mdb"), t.file("Dest/Old.mdb")); }},
        {"file written whole", [](auto &t) { WriteWholeFile(t.file("Dest/Old.mdb"), "new"); }},
    };
    for (const auto &c : cases) {
        const int before = disk.FolderSyncs();
        c.call(temp);
        EXPECT_EQ(disk.FolderSyncs(), before + 1) << c.what;
    }
    EXPECT_EQ(read("Dest/New.mdb"), "base");
    EXPECT_EQ(read("Dest/Old.mdb"), "new");
}

TEST_F(FilesTest, TextWrittenToAFullDeviceRaises61)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    TextWriter out("/dev/full");
    out.PrintLine("Document 1");
    try {
        out.Close();
        ADD_FAILURE() << "no error";
    } catch (const runtime::Error &e) {
        EXPECT_EQ(e.number(), err::DiskFull);
    }
}

TEST_F(FilesTest, NameMovesAFileToAnotherDisk)
{
    // Shared memory is a disk of its own on most systems.
    QTemporaryDir other(QStringLiteral("/dev/shm/migrel-test-XXXXXX"));
    struct stat here {
    }, there{};
    if (!other.isValid() || ::stat(QFile::encodeName(temp.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second disk at hand";
    write("Ste.dat", "company");
    QFile::setPermissions(temp.file("Ste.dat"), QFile::ReadOwner | QFile::WriteOwner);

    Name(temp.file("STE.DAT"), other.path() + "/Ste.dat");

    EXPECT_FALSE(QFile::exists(temp.file("Ste.dat")));
    QFile moved(other.path() + "/Ste.dat");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "company");
    ASSERT_EQ(::stat(QFile::encodeName(moved.fileName()).constData(), &there), 0);
    EXPECT_EQ(there.st_mode & 0777, 0600u) << "its permissions go with it";
    EXPECT_EQ(QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Ste.dat"});
}

TEST_F(FilesTest, DeletesRegularVisibleFilesByPatternOnly)
{
    write("A.MDB");
    write("b.mdb");
    write("c.txt");
    write(".hidden.mdb");
    mkdir("d.mdb");

    EXPECT_EQ(DeleteFiles(temp.path(), "*.mdb"), 2);
    EXPECT_EQ(entries(), QStringList({".hidden.mdb", "c.txt", "d.mdb"}));
    Kill(temp.file("*.*"));
    EXPECT_EQ(entries(), QStringList({".hidden.mdb", "d.mdb"}));
    EXPECT_EQ(DeleteFiles(temp.path(), "*.*"), 0);
}

TEST_F(FilesTest, APatternDeleteRefusesAFolderThatIsEmptyOrRelative)
{
    write("Ste.dat");
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(temp.path()));
    const std::vector<std::function<void()>> deletes = {
        [] { DeleteFiles("", "*.*"); },  [] { DeleteFiles(".", "*.*"); },
        [] { DeleteFiles("/", "*.*"); }, [] { Kill("*.*"); },
        [] { Kill("Ste.dat"); },         [] { Kill("/*.*"); },
    };
    for (std::size_t i = 0; i < deletes.size(); ++i) {
        try {
            deletes[i]();
            ADD_FAILURE() << "case " << i << " deleted";
        } catch (const runtime::Error &e) {
            EXPECT_EQ(e.number(), err::PathFileAccess) << "case " << i;
        }
    }
    QDir::setCurrent(saved);
    EXPECT_EQ(entries(), QStringList({"Ste.dat"}));
}

TEST_F(FilesTest, RaisesTheLanguagesErrorNumbers)
{
    write("Ste.dat");
    write("Date.Mdb");
    mkdir("Full/Sub");
    struct Case {
        const char *what;
        std::function<void(const testing_support::TempFolder &)> call;
        int number;
    };
    const std::vector<Case> cases = {
        {"copy of a missing file", [](auto &t) { FileCopy(t.file("No.mdb"), t.file("x")); }, 53},
        {"copy into a missing folder",
         [](auto &t) { FileCopy(t.file("Ste.dat"), t.file("No/Ste.dat")); }, 76},
        {"copy onto a folder", [](auto &t) { FileCopy(t.file("Ste.dat"), t.file("Full")); }, 75},
        {"scratch copy of a missing file",
         [](auto &t) { FileCopyScratch(t.file("No.mdb"), t.file("x")); }, 53},
        {"scratch copy into a missing folder",
         [](auto &t) { FileCopyScratch(t.file("Ste.dat"), t.file("No/Ste.dat")); }, 76},
        {"scratch copy onto a folder",
         [](auto &t) { FileCopyScratch(t.file("Ste.dat"), t.file("Full")); }, 75},
        {"rename of a missing file", [](auto &t) { Name(t.file("No.mdb"), t.file("x")); }, 53},
        {"rename onto a file", [](auto &t) { Name(t.file("Ste.dat"), t.file("DATE.MDB")); }, 58},
        {"rename into a missing folder",
         [](auto &t) { Name(t.file("Ste.dat"), t.file("No/Ste.dat")); }, 76},
        {"delete of a missing file", [](auto &t) { Kill(t.file("No.mdb")); }, 53},
        {"delete of a folder as a file", [](auto &t) { Kill(t.file("Full")); }, 53},
        {"pattern matching nothing", [](auto &t) { Kill(t.file("*.ldb")); }, 53},
        {"folder that exists", [](auto &t) { MkDir(t.file("FULL")); }, 75},
        {"folder in a missing folder", [](auto &t) { MkDir(t.file("No/Sub")); }, 76},
        {"removal of a full folder", [](auto &t) { RmDir(t.file("Full")); }, 75},
        {"removal of a missing folder", [](auto &t) { RmDir(t.file("No")); }, 76},
        {"size of a missing file", [](auto &t) { FileLen(t.file("No.mdb")); }, 53},
    };
    for (const Case &c : cases) {
        try {
            c.call(temp);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const runtime::Error &e) {
            EXPECT_EQ(e.number(), c.number) << c.what;
        }
    }
    EXPECT_EQ(entries(), QStringList({"Date.Mdb", "Full", "Ste.dat"}));
}

TEST_F(FilesTest, CreatesMeasuresAndRemovesFolders)
{
    write("Ste.dat", "12345");
    MkDir(temp.file("Qor/"));
    EXPECT_TRUE(FolderExists(temp.file("QOR")));
    EXPECT_FALSE(FileExists(temp.file("Qor")));
    EXPECT_TRUE(FileExists(temp.file("ste.DAT")));
    EXPECT_EQ(FileLen(temp.file("STE.dat")), 5);
    RmDir(temp.file("qor"));
    EXPECT_FALSE(FolderExists(temp.file("Qor")));
    EXPECT_FALSE(FileExists(""));
}

TEST_F(FilesTest, ListsFilesOrFoldersByPatternSkippingHiddenOnes)
{
    write("b.MDB");
    write("A.mdb");
    write("Ste.dat");
    write(".cache.mdb");
    mkdir("Sub.mdb");
    mkdir("Logo");
    mkdir(".git");

    EXPECT_EQ(ListFolder(temp.path(), "*.mdb"), QStringList({"A.mdb", "b.MDB"}));
    EXPECT_EQ(ListFolder(temp.path(), "*.*", Entries::Folders), QStringList({"Logo", "Sub.mdb"}));
    EXPECT_EQ(ListFolder(temp.path(), "*.mdb", Entries::All, true),
              QStringList({".cache.mdb", "A.mdb", "b.MDB", "Sub.mdb"}));
    EXPECT_TRUE(ListFolder(temp.file("Missing")).isEmpty());
}

namespace
{

TEST_F(FilesTest, ListingAFolderThatCannotBeReadRaises70NamingIt)
{
    mkdir("Photos");
    write("Photos/a.jpg");
    const testing_support::ObeyPermissionBits obey;
    if (!obey.Active())
        GTEST_SKIP() << "this system lets every folder be read";
    const testing_support::Unreadable locked(temp.file("Photos"));
    for (const Entries which : {Entries::Files, Entries::Folders, Entries::All}) {
        try {
            ListFolder(temp.file("photos"), "*.*", which);
            ADD_FAILURE() << "listed without an error";
        } catch (const runtime::Error &e) {
            EXPECT_EQ(e.number(), err::PermissionDenied);
            EXPECT_EQ(e.description(),
                      QStringLiteral("Permission refusée : ") + temp.file("Photos"));
        }
    }
    // A pattern delete cannot tell "nothing matches" from "nothing could be seen".
    EXPECT_THROW(DeleteFiles(temp.file("Photos"), "*.*"), runtime::Error);
    // A folder that is not there still lists nothing.
    EXPECT_TRUE(ListFolder(temp.file("Missing")).isEmpty());
}

} // namespace

namespace
{

struct Entry {
    QByteArray bytes;
    bool link = false;
    uid_t owner = 0;
    mode_t mode = 0;
};

Entry entryAt(const QString &path)
{
    Entry e;
    struct stat info {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return e;
    e.link = S_ISLNK(info.st_mode);
    e.owner = info.st_uid;
    e.mode = info.st_mode & 07777;
    QFile file(path);
    e.bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    return e;
}

void put(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile::remove(path);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

/// The error number that `call` raises, 0 when it raises none.
int raised(const std::function<void()> &call)
{
    try {
        call();
        return 0;
    } catch (const runtime::Error &e) {
        return e.number();
    }
}

} // namespace

TEST(WriteWholeFile, AsAnotherUserWritesOnlyWhatThatUserMayWriteAndKeepsOwnerAndMode)
{
    const testing_support::AnotherUser user;
    if (!user.Available())
        GTEST_SKIP() << "no unprivileged user to run as";
    const QByteArray old = "[Facture]\r\nDernier code=F000123\r\n";
    const QByteArray shorter = "[TVA]\r\n";
    const QByteArray longer = "[TVA]\r\nNombre d\xE9"
                              "cimales=2\r\n" +
                              old;
    enum Owner { Test, Child };
    struct Case {
        const char *what;
        bool anotherUsersFile; // the file is the test's, not the child's
        mode_t folderMode;
        mode_t fileMode;
        qint64 room; // -1: no full disk
        QByteArray written;
        int error;
        QByteArray after;
        Owner owner;
    };
    const std::vector<Case> cases = {
        {"folder closed, file written in place, shorter", true, 0555, 0666, -1, shorter, 0, shorter,
         Test},
        {"folder closed, file written in place, longer", true, 0555, 0666, -1, longer, 0, longer,
         Test},
        // Room for a part of the new bytes: none of the old ones is overwritten.
        {"folder closed, disk full", true, 0555, 0666, 10, longer, 61, old, Test},
        {"folder closed, disk full, shorter", true, 0555, 0666, 5, shorter, 61, old, Test},
        {"own file marked read-only", false, 0777, 0444, -1, shorter, 75, old, Child},
        {"own file marked read-only, folder closed", false, 0555, 0444, -1, shorter, 75, old,
         Child},
        {"another user's file that user may not write", true, 0777, 0644, -1, shorter, 75, old,
         Test},
        {"another user's file that anyone may write", true, 0777, 0666, -1, longer, 0, longer,
         Test},
        {"own file with its own mode", false, 0777, 0640, -1, shorter, 0, shorter, Child},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherUsersFile && !user.Distinct())
            continue; // every file is the test's own user's
        testing_support::SharedFolder folder;
        const QString path = folder.file("Ste.Ini");
        const QByteArray name = QFile::encodeName(path);
        put(path, old, c.fileMode);
        if (!c.anotherUsersFile && user.Distinct()) {
            ASSERT_EQ(::chown(name.constData(), user.Uid(), user.Gid()), 0);
        }
        folder.SetMode(c.folderMode);
        const int code = testing_support::RunAs(user, [&] {
            std::optional<testing_support::FullDisk> disk;
            if (c.room >= 0)
                disk.emplace(QFileInfo(path).path(), c.room);
            return raised([&] { WriteWholeFile(path, c.written); });
        });
        folder.SetMode(0777);
        EXPECT_EQ(code, c.error);
        const Entry after = entryAt(path);
        EXPECT_EQ(after.bytes, c.after);
        EXPECT_EQ(after.mode, c.fileMode);
        if (c.owner == Test) {
            EXPECT_EQ(after.owner, geteuid());
        } else if (user.Distinct()) {
            EXPECT_EQ(after.owner, user.Uid());
        }
        EXPECT_EQ(QDir(QFileInfo(path).path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"Ste.Ini"});
    }
}

TEST(WriteWholeFile, WritesThroughASymbolicLinkToItsTarget)
{
    testing_support::TempFolder temp;
    ASSERT_TRUE(QDir(temp.path()).mkpath("Modeles"));
    put(temp.file("Modeles/Ste.dat"), "Modele\r\n", 0640);
    ASSERT_TRUE(QFile::link("Modeles/Ste.dat", temp.file("Ste.dat")));
    ASSERT_TRUE(QFile::link("Modeles/Nouveau.dat", temp.file("Nouveau.dat"))); // nothing there yet

    WriteWholeFile(temp.file("STE.DAT"), "Societe\r\n");
    WriteWholeFile(temp.file("Nouveau.dat"), "Nouveau\r\n");

    for (const char *name : {"Ste.dat", "Nouveau.dat"})
        EXPECT_TRUE(entryAt(temp.file(name)).link) << name << " stays a link";
    const Entry target = entryAt(temp.file("Modeles/Ste.dat"));
    EXPECT_EQ(target.bytes, "Societe\r\n");
    EXPECT_EQ(target.mode, 0640u);
    EXPECT_EQ(entryAt(temp.file("Modeles/Nouveau.dat")).bytes, "Nouveau\r\n");
}
