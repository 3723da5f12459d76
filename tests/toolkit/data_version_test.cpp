#include "toolkit/data_version.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QFile>

namespace
{

using toolkit::LitVersionDonnees;
using toolkit::NumeroVersion;

TEST(NumeroVersion, ReadsEachPartWithoutCarry)
{
    const struct {
        const char *text;
        qint32 expected;
    } cases[] = {
        {"9.0.05", 90005},
        {"Version des données:9.0.05", 90005},
        {"V: 8.0.02 ", 80002},
        {"9.1", 90000}, // one point: only the first number counts
        {"6.0.00", 60000},
        {"2.0.05", 20005},
        {"1.3.0", 13000},
        {"9", 9},
        {"9 . 0 . 05", 90005},
        {"9.0.5.3", 90005}, // the third part is read as 5.3 and rounded
        {"0.0.2.5", 2},     // a half goes to the even neighbour
        {"0.0.3.5", 4},
        {"9.10.0", 100000}, // a second number of 10 overlaps the first
        {"9.0.5 beta", 90005},
        {"a:b:9.0.1", 1}, // only the first colon ends the label: "b:9" reads as 0
        {"", 0},
        {"Version:", 0},
        {"Version:  ", 0},
        {"beta", 0},
        {"300000.0.0", 0},         // the first sum leaves 32 bits
        {"1.0.3000000000", 10000}, // the last addition fails, the earlier sum stands
        {"1.3000000.0", 10000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumeroVersion(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(LitVersionDonnees, ReadsTheSecondLineOfTheFile)
{
    const struct {
        const char *what;
        QByteArray bytes;
        qint32 expected;
    } cases[] = {
        {"CR LF lines", "Soci\xe9t\xe9 Dupont\r\nVersion des donn\xe9\x65s:9.0.05\r\nx\r\n", 90005},
        {"no final line end", "Dupont\r\nVersion:9.0.05", 90005},
        {"LF-only lines", "Dupont\nVersion:8.0.02\nsuite\n", 80002},
        {"lone CR lines", "Dupont\rVersion:2.0.05\r", 20005},
        {"UTF-8 label", "Soci\xc3\xa9t\xc3\xa9\r\nVersion des donn\xc3\xa9\x65s : 9.0.05\r\n",
         90005},
        {"empty second line", "Dupont\r\n\r\n9.0.05\r\n", 0},
        {"label and colon only", "Dupont\r\nVersion:\r\n", 0},
        {"one line", "Dupont\r\n", 0},
        {"one line without end", "Dupont", 0},
        {"empty file", "", 0},
        {"overflowing version", "Dupont\r\nV:300000.0.0\r\n", 0},
    };
    for (const auto &c : cases) {
        testing_support::TempFolder folder;
        const QString path = folder.file(QStringLiteral("Ste.dat"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(LitVersionDonnees(path), c.expected) << c.what;
        // The file is closed again: it can be removed at once.
        EXPECT_TRUE(QFile::remove(path)) << c.what;
    }
}

TEST(LitVersionDonnees, FindsTheFileWithoutRegardToCaseAndAnswersZeroWhenMissing)
{
    testing_support::TempFolder folder;
    EXPECT_EQ(LitVersionDonnees(folder.file(QStringLiteral("Ste.dat"))), 0);
    EXPECT_EQ(LitVersionDonnees(folder.path()), 0); // a folder cannot be read

    QFile f(folder.file(QStringLiteral("STE.DAT")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Dupont\r\nVersion:9.0.05\r\n");
    f.close();
    EXPECT_EQ(LitVersionDonnees(folder.file(QStringLiteral("Ste.dat"))), 90005);
}

} // namespace
