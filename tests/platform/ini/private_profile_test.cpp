#include "platform/ini/private_profile.h"

#include "support/another_user.h"
#include "support/full_disk.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <gtest/gtest.h>

using namespace ini;

namespace
{

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

std::optional<QByteArray> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

TEST(GetPrivateProfileString, ReadsAsWindowsReads)
{
    const QString defaut = QStringLiteral("dft");
    struct Case {
        const char *what;
        std::optional<QByteArray> file; // none: no file
        QString section;
        QString key;
        qint32 bufferSize;
        QString expected;
        QString defaultValue = QStringLiteral("dft");
    };
    const QByteArray chemin = "[Logiciel]\r\nOrigine=Tecmora SOLANE V1.xx\r\n"
                              "[Chemin]\r\nOrigine=C:\\SOLANE\r\nDestination=\r\n";
    const QByteArray tva1252 = "[TVA]\r\nCode par d\xE9"
                               "faut=3\r\n";
    const std::vector<Case> cases = {
        {"section and key", chemin, "Chemin", "Origine", 500, "C:\\SOLANE"},
        {"without regard to case", chemin, "CHEMIN", "origine", 500, "C:\\SOLANE"},
        {"each section its keys", chemin, "Logiciel", "Destination", 500, defaut},
        {"empty value", chemin, "Chemin", "Destination", 500, ""},
        {"missing file", std::nullopt, "Chemin", "Origine", 500, defaut},
        {"missing section", chemin, "Réseau", "Origine", 500, defaut},
        {"missing key", chemin, "Chemin", "Société", 500, defaut},
        {"blanks around", "[A]\r\n  k  =  two  words  \r\n", "A", "k", 500, "two  words"},
        {"blanks inside the brackets", "[ A ]\r\nk=1\r\n", "a", "K", 500, "1"},
        {"double quotes", "[A]\r\nk=\" x \"\r\n", "A", "k", 500, " x "},
        {"single quotes", "[A]\r\nk='x'\r\n", "A", "k", 500, "x"},
        {"one pair only", "[A]\r\nk=\"\"x\"\"\r\n", "A", "k", 500, "\"x\""},
        {"quotes that do not pair", "[A]\r\nk=\"x'\r\n", "A", "k", 500, "\"x'"},
        {"a lone quote", "[A]\r\nk=\"\r\n", "A", "k", 500, "\""},
        {"cut to the buffer less one", "[A]\r\nk=" + QByteArray(600, 'a') + "\r\n", "A", "k", 500,
         QString(499, 'a')},
        {"default cut too", chemin, "A", "k", 4, "abc", "abcdef"},
        {"default without trailing blanks", chemin, "A", "k", 50, " 0", " 0  "},
        {"buffer of one", chemin, "Chemin", "Origine", 1, ""},
        {"first of two keys", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", 500, "1"},
        {"comment is no key", "[A]\r\n;k=1\r\n", "A", ";k", 500, defaut},
        {"key before any section", "k=1\r\n[A]\r\n", "A", "k", 500, defaut},
        {"LF line ends", "[A]\nk=1\nj=2\n", "A", "j", 500, "2"},
        {"no final line end", "[A]\r\nk=1", "A", "k", 500, "1"},
        {"Windows-1252 accented key", tva1252, "TVA", "Code par défaut", 50, "3"},
        {"accented letters fold", tva1252, "tva", "CODE PAR DÉFAUT", 50, "3"},
        {"Windows-1252 value", "[A]\r\nk=\xE9t\xE9\r\n", "A", "k", 50, "été"},
        {"UTF-8 file", "[TVA]\nCode par défaut=4\nNote=été\n", "TVA", "note", 50, "été"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", 50, "1"},
    };
    testing_support::TempFolder temp;
    for (const Case &c : cases) {
        const QString path = temp.file("Migrel.Ini");
        QFile::remove(path);
        if (c.file)
            writeBytes(path, *c.file);
        QString out = QStringLiteral("garbage");
        const qint32 copied =
            GetPrivateProfileString(c.section, c.key, c.defaultValue, out, c.bufferSize, path);
        EXPECT_EQ(out, c.expected) << c.what;
        EXPECT_EQ(copied, c.expected.size()) << c.what;
        EXPECT_EQ(readBytes(path), c.file) << c.what << ": a read changed the file";
    }
}

TEST(WritePrivateProfileString, ChangesOneLineAndKeepsEveryOtherByte)
{
    struct Case {
        const char *what;
        std::optional<QByteArray> before; // none: no file
        QString section;
        std::optional<QString> key;
        std::optional<QString> value;
        std::optional<QByteArray> after;
        QString fileName = QStringLiteral("Migrel.Ini");
        bool result = true;
    };
    const QByteArray twoSections = "; choix\r\n[Logiciel]\r\nOrigine=A\r\n; fin\r\n\r\n"
                                   "[Chemin]\r\nOrigine=C:\\X\r\n";
    const std::vector<Case> cases = {
        {"creates the file", std::nullopt, "Chemin", "Origine", "C:\\X",
         "[Chemin]\r\nOrigine=C:\\X\r\n"},
        {"adds the section at the end", "[A]\r\nk=1\r\n", "B", "j", "2",
         "[A]\r\nk=1\r\n[B]\r\nj=2\r\n"},
        {"closes a last line without its end", "[A]\r\nk=1", "B", "j", "2",
         "[A]\r\nk=1\r\n[B]\r\nj=2\r\n"},
        {"adds the key at the end of its section", twoSections, "logiciel", "Destination", "B",
         "; choix\r\n[Logiciel]\r\nOrigine=A\r\n; fin\r\nDestination=B\r\n\r\n"
         "[Chemin]\r\nOrigine=C:\\X\r\n"},
        {"replaces the key in place", twoSections, "CHEMIN", "origine", "D:\\Y",
         "; choix\r\n[Logiciel]\r\nOrigine=A\r\n; fin\r\n\r\n[Chemin]\r\nOrigine=D:\\Y\r\n"},
        {"keeps the key's spelling", "[A]\r\n  Key = old \r\nz=1\r\n", "a", "KEY", "new",
         "[A]\r\n  Key=new\r\nz=1\r\n"},
        {"leaves an equal value alone", "[A]\r\nk = 5 \r\n", "A", "k", "5", "[A]\r\nk = 5 \r\n"},
        {"writes the value as given", std::nullopt, "HeureSupplementaire", "DernierJourSemaine",
         " 5", "[HeureSupplementaire]\r\nDernierJourSemaine= 5\r\n"},
        {"writes an empty value", "[A]\r\nk=1\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
        {"keeps LF line ends", "[A]\nk=1\n", "A", "j", "2", "[A]\nk=1\nj=2\n"},
        {"Windows-1252 accented key in place",
         "[TVA]\r\nCode par d\xE9"
         "faut=0\r\nNote=\xE9t\xE9\x80\r\n",
         "TVA", "Code par défaut", "7",
         "[TVA]\r\nCode par d\xE9"
         "faut=7\r\nNote=\xE9t\xE9\x80\r\n"},
        {"new file in Windows-1252", std::nullopt, "TVA", "Code par défaut", "3",
         "[TVA]\r\nCode par d\xE9"
         "faut=3\r\n"},
        {"pure ASCII file stays Windows-1252", "[TVA]\r\n", "TVA", "Code par défaut", "3",
         "[TVA]\r\nCode par d\xE9"
         "faut=3\r\n"},
        {"UTF-8 file stays UTF-8", "[TVA]\nNote=été\n", "TVA", "Code par défaut", "œ",
         "[TVA]\nNote=été\nCode par défaut=œ\n"},
        {"UTF-8 keeps its mark", "\xEF\xBB\xBF[A]\r\nk=é\r\n", "A", "k", "è",
         "\xEF\xBB\xBF[A]\r\nk=è\r\n"},
        {"no value deletes the key", "[A]\r\nk=1\r\nj=2\r\n[B]\r\nk=3\r\n", "A", "K", std::nullopt,
         "[A]\r\nj=2\r\n[B]\r\nk=3\r\n"},
        {"no key deletes the section", "[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n", "a", std::nullopt,
         std::nullopt, "[B]\r\nj=2\r\n"},
        {"a delete creates no file", std::nullopt, "A", "k", std::nullopt, std::nullopt},
        {"missing folder fails quietly", std::nullopt, "A", "k", "1", std::nullopt,
         "Missing/Migrel.Ini", false},
    };
    testing_support::TempFolder temp;
    for (const Case &c : cases) {
        const QString path = temp.file(c.fileName);
        QFile::remove(path);
        if (c.before)
            writeBytes(path, *c.before);
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, path), c.result) << c.what;
        EXPECT_EQ(readBytes(path), c.after) << c.what;
    }
    EXPECT_FALSE(QDir(temp.file("Missing")).exists());
}

TEST(WritePrivateProfileString, OnAFullDiskAnswersFalseAndLeavesTheFileAsItWas)
{
    // A full disk refuses blocks, not renames: a write that could not be made whole must not
    // put an empty or cut file in place of the company's settings.
    const QByteArray ste = "[Facture]\r\nDernier code=F000123\r\n[TVA]\r\nNombre d\xE9"
                           "cimales=2\r\n";
    testing_support::TempFolder temp;
    const QString path = temp.file("Ste.Ini");
    for (const int error : {ENOSPC, EDQUOT}) {
        for (const qint64 room : {0, 10}) {
            for (const bool exists : {true, false}) {
                SCOPED_TRACE(testing::Message() << "errno " << error << ", room " << room
                                                << (exists ? ", file there" : ", no file"));
                QFile::remove(path);
                if (exists)
                    writeBytes(path, ste);
                {
                    testing_support::FullDisk disk(temp.path(), room, error);
                    EXPECT_FALSE(WritePrivateProfileString("Facture",
                                                           QStringLiteral("Dernier code"),
                                                           QStringLiteral("F000124"), path));
                    EXPECT_EQ(LastWriteError(), 61);
                    EXPECT_TRUE(disk.Filled());
                }
                EXPECT_EQ(readBytes(path), exists ? std::optional(ste) : std::nullopt);
                EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden),
                          exists ? QStringList{"Ste.Ini"} : QStringList{});
            }
        }
    }
}

TEST(WritePrivateProfileString, AnswersFalseAndLeavesAFileItMayNotReplace)
{
    // The company's settings in a folder that the user may not write into are written in place,
    // and a file marked read-only is not written at all.
    const testing_support::AnotherUser user;
    if (!user.Available())
        GTEST_SKIP() << "no unprivileged user to run as";
    const QByteArray ste = "[Facture]\r\nDernier code=F000123\r\n";
    const struct {
        const char *what;
        mode_t folderMode;
        mode_t fileMode;
        qint64 room; // -1: no full disk
        int answer;  // 0 for true, else LastWriteError
    } cases[] = {
        {"folder closed, disk full", 0555, 0666, 5, 61},
        {"file marked read-only", 0777, 0444, -1, 75},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::SharedFolder folder;
        const QString path = folder.file("Ste.Ini");
        writeBytes(path, ste);
        ::chmod(QFile::encodeName(path).constData(), c.fileMode);
        folder.SetMode(c.folderMode);
        const int answer = testing_support::RunAs(user, [&] {
            std::optional<testing_support::FullDisk> disk;
            if (c.room >= 0)
                disk.emplace(QFileInfo(path).path(), c.room);
            return WritePrivateProfileString("TVA", QStringLiteral("Nombre décimales"),
                                             QStringLiteral("2"), path)
                       ? 0
                       : LastWriteError();
        });
        folder.SetMode(0777);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(readBytes(path), ste);
    }
}

TEST(PrivateProfile, FindsTheFileWithoutRegardToCase)
{
    testing_support::TempFolder temp;
    writeBytes(temp.file("ste.ini"), "[TVA]\r\nCode par d\xE9"
                                     "faut=2\r\n");

    QString out;
    GetPrivateProfileString("TVA", "Code par défaut", "0", out, 50, temp.file("Ste.Ini"));
    EXPECT_EQ(out, "2");
    EXPECT_TRUE(WritePrivateProfileString("HeureSupplementaire",
                                          QStringLiteral("DernierJourSemaine"),
                                          QStringLiteral(" 5"), temp.file("Ste.Ini")));
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList({"ste.ini"}));
    EXPECT_EQ(readBytes(temp.file("ste.ini")),
              "[TVA]\r\nCode par d\xE9"
              "faut=2\r\n[HeureSupplementaire]\r\nDernierJourSemaine= 5\r\n");
}

TEST(GetPrivateProfileInt, ReadsTheLeadingNumber)
{
    testing_support::TempFolder temp;
    const QString path = temp.file("Fortem.ini");
    writeBytes(path, "[ISAM]\r\nPause=2\r\nNeg= -12 s\r\nHex=0x1F\r\nText=abc\r\nEmpty=\r\n");
    struct Case {
        const char *key;
        qint32 expected;
    };
    const std::vector<Case> cases = {
        {"Pause", 2}, {"Neg", -12}, {"Hex", 31}, {"Text", 0}, {"Empty", 9}, {"Missing", 9},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetPrivateProfileInt("ISAM", c.key, 9, path), c.expected) << c.key;
}

TEST(ProfileString, UsesWinIniOfTheWindowsFolder)
{
    testing_support::TempFolder temp;
    SetWindowsFolder(temp.file("windows"));

    // The folder is created with the first write, as it always exists on Windows.
    EXPECT_TRUE(WriteProfileString("Intl", QStringLiteral("sThousand"), QStringLiteral(" ")));
    QString out;
    EXPECT_EQ(GetProfileString("intl", "sthousand", ",", out, 4), 0); // blanks are stripped
    EXPECT_TRUE(WriteProfileString("Intl", QStringLiteral("sThousand"), QStringLiteral("\" \"")));
    EXPECT_EQ(GetProfileString("Intl", "sThousand", ",", out, 4), 1); // quotes keep the blank
    EXPECT_EQ(out, " ");
    EXPECT_EQ(readBytes(temp.file("windows/WIN.INI")), "[Intl]\r\nsThousand=\" \"\r\n");

    // A bare file name lies in the Windows folder.
    EXPECT_TRUE(
        WritePrivateProfileString("A", QStringLiteral("k"), QStringLiteral("1"), "Orv.ini"));
    EXPECT_EQ(readBytes(temp.file("windows/Orv.ini")), "[A]\r\nk=1\r\n");
    SetWindowsFolder(QString());
}
