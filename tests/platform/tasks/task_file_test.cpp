#include "platform/tasks/task_file.h"

#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

#include <gtest/gtest.h>

using namespace tasks;

namespace
{

class TaskFile : public ::testing::Test
{
protected:
    testing_support::TempFolder folder;
    QString path = folder.file(QStringLiteral("TacheRes.Dat"));

    QByteArray bytesOnDisk() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(TaskFile, OpenCreatesAnEmptyFileAndPutGetReadBackAtOneBasedPositions)
{
    const qint32 h = Tache_Open(path);
    ASSERT_GT(h, 0);
    EXPECT_EQ(Tache_LOF(h), 0);

    EXPECT_EQ(Tache_Put(h, 3, "abc"), 0);
    EXPECT_EQ(Tache_LOF(h), 5);
    EXPECT_EQ(bytesOnDisk(), QByteArray("\0\0abc", 5));

    QByteArray buffer(8, 'x');
    EXPECT_EQ(Tache_Get(h, 2, buffer), 0);
    EXPECT_EQ(buffer, QByteArray("\0abc\0\0\0\0", 8)); // past the end reads as NUL
    EXPECT_EQ(Tache_Close(h), 0);
}

TEST_F(TaskFile, OpenKeepsTheContentOfAnExistingFile)
{
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    const qint32 h = Tache_Open(path);
    EXPECT_EQ(Tache_LOF(h), 4);
    Tache_Close(h);
    EXPECT_EQ(bytesOnDisk(), "kept");
}

TEST_F(TaskFile, EachHandleIsAnOpenFileOfItsOwnWithItsOwnLocks)
{
    const qint32 a = Tache_Open(path);
    const qint32 b = Tache_Open(path);
    ASSERT_NE(a, b);

    EXPECT_EQ(Tache_Lock(a, 1, 1), LockTaken);
    EXPECT_EQ(Tache_Lock(a, 1, 1), LockTaken) << "a handle's own lock is no conflict";
    EXPECT_EQ(Tache_Lock(b, 1, 1), LockHeldByOther);
    EXPECT_EQ(Tache_Lock(b, 1, 5), LockHeldByOther) << "a range overlapping the held byte";
    EXPECT_EQ(Tache_Lock(b, 2, 2), LockTaken) << "the next byte is free";

    EXPECT_EQ(Tache_Unlock(b, 1, 1), 0) << "unlocking what another handle holds is harmless";
    const qint32 c = Tache_Open(path);
    EXPECT_EQ(Tache_Lock(c, 1, 1), LockHeldByOther);

    EXPECT_EQ(Tache_Close(c), 0);
    EXPECT_EQ(Tache_Lock(b, 1, 1), LockHeldByOther) << "closing one handle keeps the others' locks";

    EXPECT_EQ(Tache_Unlock(a, 1, 1), 0);
    EXPECT_EQ(Tache_Lock(b, 1, 1), LockTaken);
    EXPECT_EQ(Tache_Close(b), 0);
    EXPECT_EQ(Tache_Lock(a, 2, 2), LockTaken) << "closing a handle ends its locks";
    Tache_Close(a);
}

TEST_F(TaskFile, FailuresGiveNegativeCodesNeverReadAsHeld)
{
    EXPECT_EQ(Tache_Open(folder.file(QStringLiteral("missing/TacheRes.Dat"))), 0);

    const qint32 h = Tache_Open(path);
    QByteArray buffer(4, '\0');
    const qint32 unknown = h + 1000;
    const qint64 codes[] = {
        Tache_LOF(unknown),        Tache_Get(unknown, 1, buffer), Tache_Put(unknown, 1, "a"),
        Tache_Lock(unknown, 1, 1), Tache_Unlock(unknown, 1, 1),   Tache_Close(unknown),
        Tache_Lock(h, 0, 0),       Tache_Lock(h, 3, 2),           Tache_Get(h, 0, buffer),
        Tache_Put(h, 0, "a"),
    };
    for (qint64 code : codes)
        EXPECT_LT(code, 0);
    EXPECT_EQ(Tache_Close(h), 0);
    EXPECT_LT(Tache_Close(h), 0) << "a closed handle is unknown";
    EXPECT_LT(Tache_Lock(h, 1, 1), 0);
}

TEST_F(TaskFile, TheFileIsClosedOnExec)
{
    const qint32 h = Tache_Open(path);
    const QString target = QFileInfo(path).canonicalFilePath();
    int found = 0;
    for (const QFileInfo &entry :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        if (entry.symLinkTarget() != target)
            continue;
        ++found;
        const int flags = ::fcntl(entry.fileName().toInt(), F_GETFD);
        EXPECT_TRUE(flags & FD_CLOEXEC);
    }
    EXPECT_EQ(found, 1);
    Tache_Close(h);
}

} // namespace
