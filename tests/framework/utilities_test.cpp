#include "framework/utilities.h"

#include "framework/run_state.h"

#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "support/full_disk.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <functional>

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

using framework::Arrondi;
using framework::DecoupeChemin;
using framework::EstVide;
using framework::FichierExiste;
using framework::FichierExisteServeur;
using framework::ValeurNumerique;
using runtime::Variant;

namespace
{

int errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const runtime::Error &e) {
        return e.number();
    }
    return 0;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ValeurNumerique, ReadsFrenchNumbersThenTheLeadingNumberThenZero)
{
    struct Case {
        Variant value;
        double expected;
    };
    const std::vector<Case> cases = {
        {"12", 12},
        {"1,5", 1.5},    // the French decimal comma
        {"1.5", 1.5},    // not French, but a leading number with a decimal point
        {"1 000", 1000}, // blanks between the digits
        {"1 2.5", 12.5}, // blanks anywhere in the leading number
        {" -3,25 ", -3.25},
        {"3 km", 3},  // a number followed by a unit
        {"1,5.3", 1}, // a comma stops the leading number
        {"&HFF", 255},
        {"abc", 0},
        {"", 0},
        {"1E400", 0}, // beyond a double: overflow answered 0
        {Variant(), 0},
        {Variant::null(), 0},
        {Variant(true), -1},
        {Variant(qint16(7)), 7},
        {Variant(runtime::Currency::fromScaled(12345)), 1.2345},
        {Variant(runtime::Date{36526.5}), 36526.5}, // a date is its serial number
    };
    for (const Case &c : cases) {
        runtime::Err().Clear();
        EXPECT_EQ(ValeurNumerique(c.value), c.expected) << qPrintable(runtime::Format(c.value));
        EXPECT_EQ(runtime::Err().Number, 0);
    }
}

TEST(Arrondi, RoundsHalvesUpAndAbsorbsRepresentationErrors)
{
    struct Case {
        double value;
        qint16 decimals;
        double expected;
    };
    const std::vector<Case> cases = {
        {1.005, 2, 1.01},
        {-0.004, 2, 0},
        {123.456, 0, 123},
        {2.345, 2, 2.35},
        {-2.345, 2, -2.34},
        {-12.345, 2, -12.34},
        {2.5, 0, 3},
        {-2.5, 0, -2},
        {2.5, -1, 3}, // fewer than no decimals: whole numbers
        {1.23449, 1, 1.2},
        {1.2345, 3, 1.235},
        {1.23445, 4, 1.2345},
        {1.234565, 5, 1.23457},
        {2.0000005, 6, 2.000001},       // factor 1000000
        {1e-11, 11, 1 / 99999997952.0}, // the factor in single precision is not 10^11
        {0.4999989, 0, 0},              // below the lift
        {0.4999995, 0, 1},              // the lift takes a scaled fraction from 0.499999 up
    };
    for (const Case &c : cases)
        EXPECT_EQ(Arrondi(c.value, c.decimals), c.expected) << c.value << " / " << c.decimals;
}

TEST(Arrondi, OverflowRaisesError6)
{
    for (const auto &[value, decimals] :
         std::vector<std::pair<double, qint16>>{{1e308, 4}, {-1e308, 2}, {1.0, 39}, {1e300, 10}})
        EXPECT_EQ(errorOf([&] { Arrondi(value, decimals); }), runtime::err::Overflow) << value;
}

TEST(ValeurNumerique, GivesANaNOrAnInfinityBackAsItIs)
{
    // Read from their text ("1,#INF", "-1,#IND") they would pass for 1 or -1.
    const double inf = HUGE_VAL;
    const double nan = std::nan("");
    const std::vector<std::pair<Variant, double>> cases = {
        {inf, inf},
        {-inf, -inf},
        {Variant(HUGE_VALF), inf},
        {Variant(runtime::Date{-inf}), -inf},
        {nan, nan},
        {Variant(std::nanf("")), nan},
        {Variant(runtime::Date{nan}), nan},
    };
    for (const auto &[value, expected] : cases) {
        runtime::Err().Clear();
        const double got = ValeurNumerique(value);
        EXPECT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected)))
            << got << " for " << expected;
        EXPECT_EQ(runtime::Err().Number, 0);
    }
}

TEST(EcritFichierTexte, WritesTheLinesWholeUnderTheNameOnDisk)
{
    testing_support::TempFolder tmp;
    QFile old(tmp.file("STE.DAT"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("ancien\r\n");
    old.close();
    framework::EcritFichierTexte(tmp.file("Ste.Dat"), {"Société Générale", "Version:9.0.00"});
    QFile f(tmp.file("STE.DAT"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Soci\xe9t\xe9 G\xe9n\xe9rale\r\nVersion:9.0.00\r\n"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"STE.DAT"});
    EXPECT_THROW(framework::EcritFichierTexte(tmp.file("Manque/Ste.dat"), {"x"}), runtime::Error);
}

TEST(EcritFichierTexte, AWriteThatFailsRaisesWhyAndLeavesTheFileAsItWas)
{
    testing_support::TempFolder tmp;
    QFile old(tmp.file("Ste.dat"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("ancien\r\n");
    old.close();
    const auto write = [&] {
        return errorOf([&] {
            framework::EcritFichierTexte(tmp.file("Ste.dat"),
                                         {QString(40, 'A'), QStringLiteral("Version:9.0.00")});
        });
    };
    const struct {
        const char *what;
        std::function<int()> call;
        int error;
    } cases[] = {
        {"files may grow to 16 bytes only",
         [&] {
             rlimit saved{};
             getrlimit(RLIMIT_FSIZE, &saved);
             const auto previous = std::signal(SIGXFSZ, SIG_IGN);
             rlimit small = saved;
             small.rlim_cur = 16;
             setrlimit(RLIMIT_FSIZE, &small);
             const int number = write();
             setrlimit(RLIMIT_FSIZE, &saved);
             std::signal(SIGXFSZ, previous);
             return number;
         },
         runtime::err::PathFileAccess},
        {"full disk",
         [&] {
             testing_support::FullDisk disk(tmp.path(), 10);
             return write();
         },
         61},
        {"full quota",
         [&] {
             testing_support::FullDisk disk(tmp.path(), 10, EDQUOT);
             return write();
         },
         61},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.call(), c.error) << c.what;
        QFile f(tmp.file("Ste.dat"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("ancien\r\n")) << c.what;
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ste.dat"})
            << c.what;
    }
}

TEST(EstVide, NullEmptyAndTheEmptyTextOnly)
{
    const std::vector<std::pair<Variant, bool>> cases = {
        {Variant::null(), true},
        {Variant(), true},
        {"", true},
        {" ", false},
        {"a", false},
        {Variant(qint16(0)), false},
        {Variant(false), false},
        {Variant(runtime::Date{}), false},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(EstVide(value), expected) << int(value.type());
}

TEST(DecoupeChemin, SplitsAtTheLastSeparatorAndTheLastDotAfterIt)
{
    struct Case {
        QString path, folder, name, extension;
    };
    const std::vector<Case> cases = {
        {"C:\\Données\\Ste.ini.txt", "C:\\Données\\", "Ste.ini", "txt"},
        {"/home/u/Ste.ini.txt", "/home/u/", "Ste.ini", "txt"},
        {"C:/a\\b.txt", "C:/a\\", "b", "txt"}, // either separator
        {"Ste.dat", "", "Ste", "dat"},
        {"C:\\Données\\", "C:\\Données\\", "", ""},
        {"/x/Lisezmoi", "/x/", "Lisezmoi", ""},
        {"/x.d/Lisezmoi", "/x.d/", "Lisezmoi", ""}, // a dot of the folder is not an extension
        {"/x/.cfg", "/x/", "cfg", ""},
        {"/x/nom.", "/x/", "nom", ""},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        QString folder = "old", name = "old", extension = "old";
        DecoupeChemin(c.path, folder, name, extension);
        EXPECT_EQ(folder, c.folder) << qPrintable(c.path);
        EXPECT_EQ(name, c.name) << qPrintable(c.path);
        EXPECT_EQ(extension, c.extension) << qPrintable(c.path);
    }
}

TEST(FichierExiste, ListsFilesAndFoldersWithWildcardsAndEitherSeparator)
{
    testing_support::TempFolder tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkdir("Donnees"));
    QFile(tmp.file("Ste.dat")).open(QIODevice::WriteOnly);
    QFile(tmp.file("Donnees/Fortem.mdb")).open(QIODevice::WriteOnly);
    QString back = tmp.path();
    back.replace('/', '\\');

    struct Case {
        QString name;
        bool expected;
        int serverError = 0; // the server's test raises this instead of answering
    };
    const std::vector<Case> cases = {
        {tmp.file("Ste.dat"), true},
        {tmp.file("STE.DAT"), true}, // names match without regard to case
        {tmp.file("Ste.ini"), false},
        {tmp.file("Donnees"), true},
        {tmp.file("donnees/"), true},
        {back + "Donnees\\Fortem.mdb", true},
        {back + "Donnees\\Tecmo.mdb", false},
        {tmp.file("*.dat"), true},
        {tmp.file("S?E.*"), true},
        {tmp.file("Don*"), true}, // folders are listed too
        {tmp.file("*.mdb"), false},
        {tmp.file("Manque/Ste.dat"), false},
        {"Z:\\Manque\\Ste.dat", false}, // a drive that is not there
        {tmp.file("*/Fortem.mdb"), false, 52},
        {"", false, 52},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FichierExiste(c.name), c.expected) << qPrintable(c.name);
        if (c.serverError) {
            EXPECT_EQ(errorOf([&] { FichierExisteServeur(c.name); }), c.serverError);
        } else {
            EXPECT_EQ(FichierExisteServeur(c.name), c.expected) << qPrintable(c.name);
        }
    }
}

class MigrelIni : public ::testing::Test
{
protected:
    testing_support::TempFolder tmp;
    framework::RunState state;
    QString iniFile = tmp.file("Migrel.Ini");

    void SetUp() override { state.SetProgramFolder(tmp.path()); }
};

TEST_F(MigrelIni, ReadOfAMissingKeyGivesEmptyAndCreatesNothing)
{
    EXPECT_EQ(framework::LitIni(state, "Chemin", "Origine"), "");
    EXPECT_FALSE(QFile::exists(iniFile));
    framework::EcritIni(state, "Logiciel", "Origine", "Solane");
    const QByteArray before = readBytes(iniFile);
    EXPECT_EQ(framework::LitIni(state, "Chemin", "Origine"), "");
    EXPECT_EQ(framework::LitIni(state, "Logiciel", "Destination"), "");
    EXPECT_EQ(readBytes(iniFile), before);
}

TEST_F(MigrelIni, WritesValuesAsTextAndReadsThemBack)
{
    struct Case {
        const char *key;
        Variant value;
        QString text;
    };
    const std::vector<Case> cases = {
        {"Origine", "C:\\SOLANE", "C:\\SOLANE"},
        {"Code", Variant(qint16(12)), "12"},
        {"Taux", Variant(1.5), "1,5"},
        {"Coche", Variant(true), "Vrai"},
        {"Vide", Variant(), ""},
    };
    for (const Case &c : cases)
        framework::EcritIni(state, "Chemin", c.key, c.value);
    for (const Case &c : cases)
        EXPECT_EQ(framework::LitIni(state, "chemin", QString::fromUtf8(c.key).toUpper()), c.text)
            << c.key;
    // An empty value keeps its key.
    EXPECT_TRUE(readBytes(iniFile).contains("\r\nVide=\r\n")) << readBytes(iniFile).constData();
}

TEST_F(MigrelIni, ReadsAtMost499Characters)
{
    const QString longValue(600, QLatin1Char('x'));
    framework::EcritIni(state, "Chemin", "Origine", longValue);
    EXPECT_EQ(framework::LitIni(state, "Chemin", "Origine"), longValue.left(499));
}

TEST_F(MigrelIni, NullRaises94AndWritesNothing)
{
    EXPECT_EQ(errorOf([&] { framework::EcritIni(state, "Chemin", "Origine", Variant::null()); }),
              runtime::err::InvalidUseOfNull);
    EXPECT_FALSE(QFile::exists(iniFile));
}

TEST_F(MigrelIni, AWriteIntoAMissingFolderFailsQuietly)
{
    state.SetProgramFolder(tmp.file("Manque"));
    EXPECT_EQ(errorOf([&] { framework::EcritIni(state, "Chemin", "Origine", "x"); }), 0);
    EXPECT_FALSE(QDir(tmp.file("Manque")).exists());
}

TEST(CollectionCles, KeysMatchWithoutRegardToCaseAndAreAddedOnce)
{
    framework::CollectionCles c;
    c.Add(0, QStringLiteral("HN"));
    c.Add(7, QStringLiteral("prime été"));
    EXPECT_EQ(c.Item(QStringLiteral("hn")), 0);
    EXPECT_EQ(c.Item(QStringLiteral("PRIME ÉTÉ")), 7);
    const auto errorOf = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const runtime::Error &e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(errorOf([&] { c.Add(1, QStringLiteral("Hn")); }), 457);
    EXPECT_EQ(errorOf([&] { c.Item(QStringLiteral("HS25")); }), 5);
    EXPECT_EQ(c.Count(), 2);
    c.Clear();
    EXPECT_FALSE(c.Contains(QStringLiteral("HN")));
}
