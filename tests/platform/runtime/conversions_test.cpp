#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace runtime;

namespace runtime {
// Readable failures without going through the conversions under test.
void PrintTo(const Variant &v, std::ostream *os)
{
    *os << "VarType " << int(v.type()) << " ";
    switch (v.type()) {
    case VarType::Boolean: *os << v.asBool(); break;
    case VarType::Byte: *os << int(v.asByte()); break;
    case VarType::Integer: *os << v.asInteger(); break;
    case VarType::Long: *os << v.asLong(); break;
    case VarType::Currency: *os << v.asCurrency().scaled << "/10000"; break;
    case VarType::Single: *os << v.asSingle(); break;
    case VarType::Double: *os << v.asDouble(); break;
    case VarType::Date: *os << "serial " << v.asDate().serial; break;
    case VarType::String: *os << '"' << v.asString().toStdString() << '"'; break;
    default: break;
    }
}
} // namespace runtime

namespace {

/// One call and what it must give: a value of the exact type, or a run-time error number.
struct Case {
    const char *what;
    std::function<Variant()> run;
    Variant expected;
    int error = 0;
};

void expectCase(const Case &c)
{
    SCOPED_TRACE(c.what);
    if (c.error != 0) {
        try {
            const Variant got = c.run();
            ADD_FAILURE() << "expected error " << c.error << ", got "
                          << ::testing::PrintToString(got);
        } catch (const Error &e) {
            EXPECT_EQ(e.number(), c.error);
        }
    } else {
        EXPECT_EQ(c.run(), c.expected);
    }
}

Variant text(const QString &s)
{
    return Variant(s);
}
Variant dateText(Date d)
{
    return Variant(CStr(Variant(d)));
}

const std::vector<Case> &conversionCases()
{
    static const std::vector<Case> cases = {
        // CStr: decimal comma, 15 or 7 significant digits, exponent outside 1E-4..1E15
        {"CStr double", [] { return text(CStr(12.5)); }, "12,5"},
        {"CStr negative fraction", [] { return text(CStr(-0.25)); }, "-0,25"},
        {"CStr keeps 15 digits", [] { return text(CStr(0.1 + 0.2)); }, "0,3"},
        {"CStr third", [] { return text(CStr(1.0 / 3)); }, "0,333333333333333"},
        {"CStr no grouping", [] { return text(CStr(1234567.0)); }, "1234567"},
        {"CStr 15 whole digits", [] { return text(CStr(123456789012345.0)); }, "123456789012345"},
        {"CStr 1E+15", [] { return text(CStr(1e15)); }, "1E+15"},
        {"CStr large", [] { return text(CStr(1.5e20)); }, "1,5E+20"},
        {"CStr 1E-4 positional", [] { return text(CStr(0.0001)); }, "0,0001"},
        {"CStr small", [] { return text(CStr(0.00001)); }, "1E-05"},
        {"CStr negative small", [] { return text(CStr(-1.5e-7)); }, "-1,5E-07"},
        {"CStr rounds to 15 digits", [] { return text(CStr(1234567890123456.0)); },
         "1,23456789012346E+15"},
        {"CStr negative zero", [] { return text(CStr(-0.0)); }, "0"},
        {"CStr single", [] { return text(CStr(0.1f)); }, "0,1"},
        {"CStr single 7 digits", [] { return text(CStr(12345678.0f)); }, "1,234568E+07"},
        {"CStr currency", [] { return text(CStr(CCur("12345,6700"))); }, "12345,67"},
        {"CStr currency tiny", [] { return text(CStr(Currency::fromScaled(-1))); }, "-0,0001"},
        {"CStr currency whole", [] { return text(CStr(Currency::fromScaled(1000000))); }, "100"},
        {"CStr True", [] { return text(CStr(true)); }, "Vrai"},
        {"CStr False", [] { return text(CStr(false)); }, "Faux"},
        {"CStr integer", [] { return text(CStr(qint16(-32768))); }, "-32768"},
        {"CStr Empty", [] { return text(CStr(Variant())); }, ""},
        {"CStr Null", [] { return text(CStr(Variant::null())); }, {}, 94},
        {"CStr date", [] { return dateText(Date{40252}); }, "15/03/2010"},
        {"CStr date and time", [] { return dateText(Date{40252.5}); }, "15/03/2010 12:00:00"},
        {"CStr time alone", [] { return dateText(Date{0.25}); }, "06:00:00"},
        {"CStr serial 0", [] { return dateText(Date{0}); }, "00:00:00"},
        {"CStr before 1900", [] { return dateText(Date{-1.5}); }, "29/12/1899 12:00:00"},
        {"CStr rounds to the second", [] { return dateText(Date{40252 + 86399.6 / 86400}); },
         "16/03/2010"},
        {"CStr date out of range", [] { return dateText(Date{1e10}); }, {}, 6},
        {"CStr bytes", [] { return text(CStr(QByteArray("A\0B\0", 4))); }, "AB"},

        // CDbl: French text only
        {"CDbl comma", [] { return Variant(CDbl("12,5")); }, 12.5},
        {"CDbl grouped", [] { return Variant(CDbl(" 1 234,5 ")); }, 1234.5},
        {"CDbl no-break space", [] { return Variant(CDbl(QString::fromUtf8("1\u00A0234"))); },
         1234.0},
        {"CDbl narrow space", [] { return Variant(CDbl(QString::fromUtf8("1\u202F234,5"))); },
         1234.5},
        {"CDbl trailing minus", [] { return Variant(CDbl("3-")); }, -3.0},
        {"CDbl parentheses", [] { return Variant(CDbl("(3)")); }, -3.0},
        {"CDbl exponent", [] { return Variant(CDbl("1,5E3")); }, 1500.0},
        {"CDbl leading comma", [] { return Variant(CDbl(",5")); }, 0.5},
        {"CDbl hexadecimal", [] { return Variant(CDbl("&HFF")); }, 255.0},
        {"CDbl euro", [] { return Variant(CDbl(QString::fromUtf8("12 €"))); }, 12.0},
        {"CDbl True", [] { return Variant(CDbl(true)); }, -1.0},
        {"CDbl Empty", [] { return Variant(CDbl(Variant())); }, 0.0},
        {"CDbl date", [] { return Variant(CDbl(Date{40252.5})); }, 40252.5},
        {"CDbl decimal point", [] { return Variant(CDbl("1.5")); }, {}, 13},
        {"CDbl word", [] { return Variant(CDbl("abc")); }, {}, 13},
        {"CDbl empty text", [] { return Variant(CDbl("")); }, {}, 13},
        {"CDbl Boolean word", [] { return Variant(CDbl("Vrai")); }, {}, 13},
        {"CDbl two signs", [] { return Variant(CDbl("-3-")); }, {}, 13},
        {"CDbl misplaced blank", [] { return Variant(CDbl("12 ,5")); }, {}, 13},
        {"CDbl Null", [] { return Variant(CDbl(Variant::null())); }, {}, 94},
        {"CDbl too large", [] { return Variant(CDbl("1E400")); }, {}, 6},
        {"CDbl bytes", [] { return Variant(CDbl(QByteArray("1"))); }, {}, 13},
        // A NaN or an infinity is refused as out of range by every conversion to a number.
        {"CDbl NaN", [] { return Variant(CDbl(std::nan(""))); }, {}, 6},
        {"CDbl infinity", [] { return Variant(CDbl(HUGE_VAL)); }, {}, 6},
        {"CDbl Single -infinity", [] { return Variant(CDbl(-HUGE_VALF)); }, {}, 6},
        {"CSng NaN", [] { return Variant(CSng(std::nan(""))); }, {}, 6},
        {"CSng -infinity", [] { return Variant(CSng(-HUGE_VAL)); }, {}, 6},
        {"CCur infinity", [] { return Variant(CCur(HUGE_VAL)); }, {}, 6},
        {"CLng NaN", [] { return Variant(CLng(std::nan(""))); }, {}, 6},
        {"CInt -infinity", [] { return Variant(CInt(-HUGE_VAL)); }, {}, 6},

        // Whole numbers: a half to the even neighbour, error 6 outside the type
        {"CInt 2.5", [] { return Variant(CInt(2.5)); }, qint16(2)},
        {"CInt 3.5", [] { return Variant(CInt(3.5)); }, qint16(4)},
        {"CInt -2.5", [] { return Variant(CInt(-2.5)); }, qint16(-2)},
        {"CInt 2.51", [] { return Variant(CInt(2.51)); }, qint16(3)},
        {"CInt text half", [] { return Variant(CInt("2,5")); }, qint16(2)},
        {"CInt text above half", [] { return Variant(CInt("2,50001")); }, qint16(3)},
        {"CInt currency half", [] { return Variant(CInt(Currency::fromScaled(35000))); },
         qint16(4)},
        {"CInt True", [] { return Variant(CInt(true)); }, qint16(-1)},
        {"CInt Empty", [] { return Variant(CInt(Variant())); }, qint16(0)},
        {"CInt &HFFFF", [] { return Variant(CInt("&HFFFF")); }, qint16(-1)},
        {"CInt lowest", [] { return Variant(CInt(-32768.5)); }, qint16(-32768)},
        {"CInt rounds over the top", [] { return Variant(CInt(32767.5)); }, {}, 6},
        {"CInt text too large", [] { return Variant(CInt("40000")); }, {}, 6},
        {"CInt word", [] { return Variant(CInt("abc")); }, {}, 13},
        {"CInt Null", [] { return Variant(CInt(Variant::null())); }, {}, 94},
        {"CLng top", [] { return Variant(CLng("2147483647")); }, qint32(2147483647)},
        {"CLng bottom", [] { return Variant(CLng(-2147483648.0)); }, qint32(-2147483647 - 1)},
        {"CLng over", [] { return Variant(CLng(2147483647.5)); }, {}, 6},
        {"CLng huge", [] { return Variant(CLng(1e300)); }, {}, 6},
        {"CLng &HFFFFFFFF", [] { return Variant(CLng("&HFFFFFFFF")); }, qint32(-1)},
        {"CLng &H10000", [] { return Variant(CLng("&H10000")); }, qint32(65536)},
        {"CByte 254.5", [] { return Variant(CByte(254.5)); }, quint8(254)},
        {"CByte 255.5", [] { return Variant(CByte(255.5)); }, {}, 6},
        {"CByte negative", [] { return Variant(CByte(-1)); }, {}, 6},
        {"CByte True", [] { return Variant(CByte(true)); }, {}, 6},

        // CSng and CCur
        {"CSng", [] { return Variant(CSng("0,5")); }, 0.5f},
        {"CSng overflow", [] { return Variant(CSng(1e300)); }, {}, 6},
        {"CCur exact text", [] { return Variant(CCur("1234,5678")); },
         Currency::fromScaled(12345678)},
        {"CCur text rounds half away", [] { return Variant(CCur("-0,00005")); },
         Currency::fromScaled(-1)},
        {"CCur double", [] { return Variant(CCur(1.23456)); }, Currency::fromScaled(12346)},
        {"CCur highest", [] { return Variant(CCur("922337203685477,5807")); },
         Currency::fromScaled(std::numeric_limits<qint64>::max())},
        {"CCur overflow", [] { return Variant(CCur("922337203685478")); }, {}, 6},
        {"CCur True", [] { return Variant(CCur(true)); }, Currency::fromScaled(-10000)},

        // CBool: French and English words, numbers
        {"CBool Vrai", [] { return Variant(CBool("Vrai")); }, true},
        {"CBool faux", [] { return Variant(CBool("faux")); }, false},
        {"CBool TRUE", [] { return Variant(CBool(" TRUE ")); }, true},
        {"CBool False", [] { return Variant(CBool("False")); }, false},
        {"CBool zero text", [] { return Variant(CBool("0")); }, false},
        {"CBool number text", [] { return Variant(CBool("12,5")); }, true},
        {"CBool number", [] { return Variant(CBool(0.0)); }, false},
        {"CBool currency", [] { return Variant(CBool(Currency::fromScaled(1))); }, true},
        {"CBool Empty", [] { return Variant(CBool(Variant())); }, false},
        {"CBool other word", [] { return Variant(CBool("oui")); }, {}, 13},
        {"CBool Null", [] { return Variant(CBool(Variant::null())); }, {}, 94},

        // CDate: dd/mm/yyyy, two-digit years, ISO, a time alone
        {"CDate dd/mm/yyyy", [] { return dateText(CDate("15/03/2010")); }, "15/03/2010"},
        {"CDate d/m/yyyy", [] { return dateText(CDate("5/3/2010")); }, "05/03/2010"},
        {"CDate dd/mm/yy 2000s", [] { return dateText(CDate("15/03/29")); }, "15/03/2029"},
        {"CDate dd/mm/yy 1900s", [] { return dateText(CDate("15/03/30")); }, "15/03/1930"},
        {"CDate dots", [] { return dateText(CDate("15.03.2010")); }, "15/03/2010"},
        {"CDate with time", [] { return dateText(CDate("15/03/2010 14:32")); },
         "15/03/2010 14:32:00"},
        {"CDate ISO", [] { return dateText(CDate("2010-03-15")); }, "15/03/2010"},
        {"CDate ISO with time", [] { return dateText(CDate("2010-03-15 14:32:05")); },
         "15/03/2010 14:32:05"},
        {"CDate ISO T", [] { return dateText(CDate("2010-03-15T14:32:05")); },
         "15/03/2010 14:32:05"},
        {"CDate time alone", [] { return dateText(CDate("14:32:05")); }, "14:32:05"},
        {"CDate before 1900", [] { return Variant(CDate("29/12/1899 12:00").serial); }, -1.5},
        {"CDate month and day swapped", [] { return dateText(CDate("12/31/2010")); }, "31/12/2010"},
        {"CDate number", [] { return Variant(CDate(40252).serial); }, 40252.0},
        {"CDate impossible day", [] { return dateText(CDate("31/02/2010")); }, {}, 13},
        {"CDate bad time", [] { return dateText(CDate("15/03/2010 25:00")); }, {}, 13},
        {"CDate word", [] { return dateText(CDate("abc")); }, {}, 13},
        {"CDate number out of range", [] { return dateText(CDate(1e10)); }, {}, 6},
        {"CDate Null", [] { return dateText(CDate(Variant::null())); }, {}, 94},

        // IsNumeric, IsDate
        {"IsNumeric French", [] { return Variant(IsNumeric("12,5")); }, true},
        {"IsNumeric point", [] { return Variant(IsNumeric("1.5")); }, false},
        {"IsNumeric hexadecimal", [] { return Variant(IsNumeric("&H1F")); }, true},
        {"IsNumeric hexadecimal too long", [] { return Variant(IsNumeric("&H123456789")); }, false},
        {"IsNumeric empty text", [] { return Variant(IsNumeric("")); }, false},
        {"IsNumeric Empty", [] { return Variant(IsNumeric(Variant())); }, true},
        {"IsNumeric Null", [] { return Variant(IsNumeric(Variant::null())); }, false},
        {"IsNumeric date", [] { return Variant(IsNumeric(Date{1})); }, false},
        {"IsDate text", [] { return Variant(IsDate("15/03/2010")); }, true},
        {"IsDate impossible", [] { return Variant(IsDate("31/02/2010")); }, false},
        {"IsDate number", [] { return Variant(IsDate(40252.0)); }, false},

        // Int, Fix
        {"Int goes down", [] { return Variant(Int(-2.5)); }, -3.0},
        {"Fix goes to zero", [] { return Variant(Fix(-2.5)); }, -2.0},
    };
    return cases;
}

struct FormatCase {
    Variant value;
    const char *format;
    const char *expected;
};

const std::vector<FormatCase> &formatCases()
{
    static const std::vector<FormatCase> cases = {
        // no format: the plain text
        {12.5, "", "12,5"},
        {true, "", "Vrai"},
        {Variant::null(), "", ""},
        // digits, decimal comma, grouping with a blank
        {5, "00", "05"},
        {1234.5, "0", "1235"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {1234.5, "#,0.00", "1 234,50"},
        {1234567.891, "#,0.000", "1 234 567,891"},
        {0.5, "#,0.000", "0,500"},
        {1.005, "0.00", "1,01"},
        {-0.001, "0.00", "0,00"},
        {1, "#.##", "1,"},
        {0.5, "#.00", ",50"},
        {1.5, "0.0#", "1,5"},
        {1.256, "0.0#", "1,26"},
        {12.5, ".00", "12,50"},
        {5, "#,000", "005"},
        {Currency::fromScaled(123456789), "#,0.0000", "12 345,6789"},
        {"12,5", "0.00", "12,50"},
        {"abc", "0.00", "abc"},
        {true, "0", "-1"},
        // sections: positive;negative;zero;Null
        {0, "#,0;;#", ""},
        {-1234, "#,0;;#", "-1 234"},
        {12.345, "#,0.000;;#", "12,345"},
        {0.0, "0.00;;#", ""},
        {-5, "0;(0)", "(5)"},
        {0, "0.00;(0.00);\"zéro\"", "zéro"},
        {Variant::null(), "0;-0;0;\"néant\"", "néant"},
        {Variant::null(), "0.00", ""},
        // scaling, percent, exponent, literals
        {1234567, "#,0,", "1 235"},
        {0.125, "0.0%", "12,5%"},
        {12345.678, "0.00E+00", "1,23E+04"},
        {0.000123, "0.0E-0", "1,2E-4"},
        {9.996, "0.00E+00", "1,00E+01"},
        {1234, "\\N\\° 0", "N° 1234"},
        {42, "\"Total : \"0 \"€\"", "Total : 42 €"},
        // named formats
        {1234.5, "Fixed", "1234,50"},
        {1234.5, "Standard", "1 234,50"},
        {0.125, "Percent", "12,50%"},
        {-1, "Yes/No", "Oui"},
        {0, "True/False", "Faux"},
        {Date{40252}, "Short Date", "15/03/2010"},
        {Date{40252}, "Long Date", "lundi 15 mars 2010"},
        // dates and times
        {Date{40252 + (14 * 3600 + 32 * 60 + 5) / 86400.0}, "dd/mm/yy", "15/03/10"},
        {Date{40252 + (14 * 3600 + 32 * 60 + 5) / 86400.0}, "dd/mm/yyyy", "15/03/2010"},
        {Date{40252 + (14 * 3600 + 32 * 60 + 5) / 86400.0}, "ddmmyyyy", "15032010"},
        {Date{40252 + (14 * 3600 + 32 * 60 + 5) / 86400.0}, "hhmm", "1432"},
        {Date{40252 + (14 * 3600 + 32 * 60 + 5) / 86400.0}, "hh:nn", "14:32"},
        {Date{40252 + (14 * 3600 + 32 * 60 + 5) / 86400.0}, "hh:mm:ss", "14:32:05"},
        {Date{40252 + (14 * 3600 + 32 * 60 + 5) / 86400.0}, "yyyy", "2010"},
        {Date{40252 + (14 * 3600 + 32 * 60 + 5) / 86400.0}, "DD/MM/YYYY", "15/03/2010"},
        {Date{40252 + (14 * 3600 + 32 * 60 + 5) / 86400.0}, "h:nn AM/PM", "2:32 PM"},
        {Date{40252 + (14 * 3600 + 32 * 60 + 5) / 86400.0}, "d mmmm yyyy", "15 mars 2010"},
        {Date{40252}, "dddd d mmm", "lundi 15 mars"},
        {Date{40210}, "ddd d mmm yy", "lun. 1 févr. 10"},
        {Date{40252}, "\"le \"d\"/\"m", "le 15/3"},
        {Date{40252}, "q y w ww", "1 74 2 12"},
        {Date{40252.75}, "c", "15/03/2010 18:00:00"},
        {40252, "dd/mm/yyyy", "15/03/2010"},
        {"15/03/2010", "yyyy", "2010"},
        {"abc", "dd/mm/yyyy", "abc"},
        {Variant::null(), "dd/mm/yyyy", ""},
        // text
        {"abc", ">", "ABC"},
        {"AbC", "<", "abc"},
        {"ab", "@@@@", "  ab"},
        {"ab", "!@@@@", "ab  "},
        {"abcdef", "@@@", "abcdef"},
        {"ab", "&&&&", "ab"},
    };
    return cases;
}

struct ValCase {
    const char *text;
    double expected;
};

const std::vector<ValCase> &valCases()
{
    static const std::vector<ValCase> cases = {
        {"1 000", 1000},  {"  -12.5e2xyz", -1250},
        {"1\t2\n3", 123}, {"12D2", 1200},
        {"1E", 1},        {"&HFF", 255},
        {"&HFFFF", -1},   {"&O17", 15},
        {"&H", 0},        {"abc", 0},
        {"", 0},          {"1,5", 1},
        {".5", 0.5},      {"-.5", -0.5},
        {"05", 5},        {"5 beta", 5},
        {"+3", 3},        {"1.2.3", 1.2},
        {"1\r2", 1},
    };
    return cases;
}

struct DateSerialCase {
    int year, month, day;
    const char *expected;
};

const std::vector<DateSerialCase> &dateSerialCases()
{
    static const std::vector<DateSerialCase> cases = {
        {2010, 3, 15, "15/03/2010"},  {2010, 13, 1, "01/01/2011"},  {2010, 0, 1, "01/12/2009"},
        {2010, 3, 0, "28/02/2010"},   {2012, 2, 30, "01/03/2012"},  {2010, 1, -1, "30/12/2009"},
        {2010, -13, 1, "01/11/2008"}, {10, 1, 1, "01/01/2010"},     {99, 12, 31, "31/12/1999"},
        {1899, 12, 29, "29/12/1899"}, {9999, 12, 31, "31/12/9999"},
    };
    return cases;
}

/// Runs every case under a process locale and a Qt default locale other than French, to show
/// that nothing follows the machine's settings.
class UnderLocale : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        const std::string name = GetParam();
        // The C library locale may be missing on this machine; the Qt default always applies.
        std::setlocale(LC_ALL, (name + ".UTF-8").c_str());
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    void TearDown() override
    {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }
};

TEST_P(UnderLocale, ConversionsFollowFrenchRules)
{
    for (const Case &c : conversionCases())
        expectCase(c);
}

TEST_P(UnderLocale, FormatReadsTheNumberDateAndTextPatterns)
{
    for (const FormatCase &c : formatCases()) {
        SCOPED_TRACE(::testing::PrintToString(c.value) + " with \"" + c.format + "\"");
        EXPECT_EQ(Format(c.value, QString::fromUtf8(c.format)).toStdString(), c.expected);
    }
}

TEST_P(UnderLocale, ValReadsTheLeadingNumberWithAPoint)
{
    for (const ValCase &c : valCases()) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Val(QString::fromLatin1(c.text)), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, UnderLocale, ::testing::Values("fr_FR", "en_US", "de_DE", "C"));

TEST(Val, OverflowsBeyondDouble)
{
    try {
        Val("1e400");
        ADD_FAILURE() << "no overflow";
    } catch (const Error &e) {
        EXPECT_EQ(e.number(), err::Overflow);
    }
}

TEST(DateSerial, RollsMonthsAndDaysOverAndReadsTwoDigitYears)
{
    for (const DateSerialCase &c : dateSerialCases()) {
        SCOPED_TRACE(::testing::Message() << c.year << "/" << c.month << "/" << c.day);
        EXPECT_EQ(CStr(DateSerial(c.year, c.month, c.day)).toStdString(), c.expected);
    }
    EXPECT_EQ(DateSerial(2010, 3, 15).serial, 40252);
    EXPECT_THROW(DateSerial(10000, 1, 1), Error);
}

TEST(TimeSerial, CountsSecondsAcrossMidnight)
{
    EXPECT_EQ(CStr(TimeSerial(14, 32, 5)), "14:32:05");
    EXPECT_EQ(CStr(TimeSerial(12, -15, 0)), "11:45:00");
    EXPECT_EQ(CStr(TimeSerial(25, 0, 0)), "31/12/1899 01:00:00");
    // Before midnight of day 0 the serial runs into 29/12/1899.
    EXPECT_EQ(CStr(TimeSerial(0, -30, 0)), "29/12/1899 23:30:00");
}

TEST(DateSerialNumbers, MapOntoLocalDateTimesBothWays)
{
    const QDateTime t(QDate(2010, 3, 15), QTime(14, 32, 5));
    const Date d = FromQDateTime(t);
    EXPECT_EQ(CStr(d), "15/03/2010 14:32:05");
    EXPECT_EQ(ToQDateTime(d), t);
    EXPECT_EQ(ToQDateTime(Date{-1.5}), QDateTime(QDate(1899, 12, 29), QTime(12, 0)));
    EXPECT_EQ(FromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(12, 0))).serial, -1.5);
    EXPECT_THROW(FromQDateTime(QDateTime()), Error);

    const Date today = Today();
    EXPECT_EQ(today.serial, std::trunc(today.serial));
    EXPECT_GE(Now().serial, today.serial);
    EXPECT_LT(Now().serial, today.serial + 2);
}

TEST(NotFiniteNumbers, NeverPassForANumberATruthValueOrAnEquality)
{
    // A NaN or an infinity (read from a file another program wrote, or received from a client)
    // is shown as the engine shows it, and refused (6) wherever it would have to act as a value.
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    const float infF = HUGE_VALF;
    const float nanF = std::nanf("");
    const auto compare = [](Variant a, Variant b) {
        return [a, b] { return Variant(qint32(CompareValues(a, b))); };
    };
    const auto format = [](Variant v, const char *pattern) {
        return [v, pattern] { return Variant(Format(v, QString::fromUtf8(pattern))); };
    };
    const std::vector<Case> cases = {
        // Shown as text
        {"CStr NaN", [=] { return Variant(CStr(nan)); }, "-1,#IND"},
        {"CStr infinity", [=] { return Variant(CStr(inf)); }, "1,#INF"},
        {"CStr -infinity", [=] { return Variant(CStr(-inf)); }, "-1,#INF"},
        {"CStr Single infinity", [=] { return Variant(CStr(infF)); }, "1,#INF"},
        {"Format NaN 0.00", format(nan, "0.00"), "-1,#IND"},
        {"Format infinity #,##0.00", format(inf, "#,##0.00"), "1,#INF"},
        {"Format -infinity with a negative section", format(-inf, "0.00;(0.00)"), "-1,#INF"},
        {"Format Single NaN 0", format(nanF, "0"), "-1,#IND"},
        {"Format infinity 0%", format(inf, "0%"), "1,#INF"},
        {"Format -infinity 0.00E+00", format(-inf, "0.00E+00"), "-1,#INF"},
        {"Format infinity Fixed", format(inf, "Fixed"), "1,#INF"},
        {"Format NaN Currency", format(nan, "Currency"), "-1,#IND"},
        {"Format infinity General Number", format(inf, "General Number"), "1,#INF"},
        {"Format NaN Yes/No", format(nan, "Yes/No"), "-1,#IND"},
        {"Format infinity True/False", format(inf, "True/False"), "1,#INF"},
        {"Format infinity dd/mm/yyyy", format(inf, "dd/mm/yyyy"), "1,#INF"},
        {"Format NaN General Date", format(nan, "General Date"), "-1,#IND"},
        {"Format -infinity @", format(-inf, "@"), "-1,#INF"},
        {"Format NaN without format", format(nan, ""), "-1,#IND"},
        // A Date holding one holds no date nor any number to show, whatever the format
        {"Format date infinity 0.00", format(Date{inf}, "0.00"), {}, 6},
        {"Format date NaN 0", format(Date{nan}, "0"), {}, 6},
        {"Format date -infinity Yes/No", format(Date{-inf}, "Yes/No"), {}, 6},
        {"Format date infinity General Number", format(Date{inf}, "General Number"), {}, 6},
        {"Format date NaN dd/mm/yyyy", format(Date{nan}, "dd/mm/yyyy"), {}, 6},
        {"Format date infinity @", format(Date{inf}, "@"), {}, 6},
        {"CStr date infinity", [=] { return Variant(CStr(Date{inf})); }, {}, 6},
        // No truth value
        {"CBool NaN", [=] { return Variant(CBool(nan)); }, {}, 6},
        {"CBool infinity", [=] { return Variant(CBool(inf)); }, {}, 6},
        {"CBool Single -infinity", [=] { return Variant(CBool(-infF)); }, {}, 6},
        {"CBool Single NaN", [=] { return Variant(CBool(nanF)); }, {}, 6},
        // No number
        {"CSng Single NaN", [=] { return Variant(CSng(nanF)); }, {}, 6},
        {"CSng Single infinity", [=] { return Variant(CSng(infF)); }, {}, 6},
        {"CDbl Single NaN", [=] { return Variant(CDbl(nanF)); }, {}, 6},
        {"CByte infinity", [=] { return Variant(CByte(inf)); }, {}, 6},
        {"CInt NaN", [=] { return Variant(CInt(nan)); }, {}, 6},
        {"CInt Single infinity", [=] { return Variant(CInt(infF)); }, {}, 6},
        {"CLng infinity", [=] { return Variant(CLng(inf)); }, {}, 6},
        {"CLng -infinity", [=] { return Variant(CLng(-inf)); }, {}, 6},
        {"CCur NaN", [=] { return Variant(CCur(nan)); }, {}, 6},
        {"CCur Single -infinity", [=] { return Variant(CCur(-infF)); }, {}, 6},
        {"CDate NaN", [=] { return Variant(CDate(nan)); }, {}, 6},
        {"CDate infinity", [=] { return Variant(CDate(inf)); }, {}, 6},
        // The shown text is no number, nor is C's spelling
        {"CDbl of the shown infinity", [] { return Variant(CDbl("1,#INF")); }, {}, 13},
        {"CDbl inf", [] { return Variant(CDbl("inf")); }, {}, 13},
        {"CBool of the shown NaN", [] { return Variant(CBool("-1,#IND")); }, {}, 13},
        // A NaN has no order and equals nothing, itself included
        {"NaN = 1", compare(nan, 1), {}, 6},
        {"1 = NaN", compare(1, nan), {}, 6},
        {"NaN = NaN", compare(nan, nan), {}, 6},
        {"Single NaN = 0", compare(nanF, qint16(0)), {}, 6},
        {"NaN = Empty", compare(nan, Variant()), {}, 6},
        {"NaN = \"1\"", compare(nan, "1"), {}, 6},
        {"NaN = True", compare(nan, true), {}, 6},
        {"NaN = currency", compare(nan, Currency::fromScaled(10000)), {}, 6},
        // An infinity keeps its place beyond every number
        {"infinity > 1", compare(inf, 1), qint32(1)},
        {"-infinity < lowest", compare(-inf, -1.7e308), qint32(-1)},
        {"infinity = infinity", compare(inf, inf), qint32(0)},
        {"Single infinity = infinity", compare(infF, inf), qint32(0)},
        {"-infinity < infinity", compare(-inf, inf), qint32(-1)},
        {"-infinity = -infinity", compare(-inf, -inf), qint32(0)},
        {"infinity > \"1E300\"", compare(inf, "1E300"), qint32(1)},
    };
    for (const Case &c : cases)
        expectCase(c);
}

TEST(CompareValues, ComparesNumbersByValueAndTextsWithOrWithoutCase)
{
    struct Comparison {
        Variant a, b;
        bool noCase;
        int expected;
    };
    const std::vector<Comparison> cases = {
        {1, 1.0, false, 0},
        {qint16(2), Currency::fromScaled(15000), false, 1},
        {Currency::fromScaled(1), Currency::fromScaled(2), false, -1},
        {true, false, false, -1}, // True is -1
        {"abc", "ABC", true, 0},
        {"abc", "ABC", false, 1},
        {QString::fromUtf8("été"), QString::fromUtf8("ÉTÉ"), true, 0},
        {"a", "b", true, -1},
        {Variant(), 0, false, 0},
        {Variant(), "", false, 0},
        {Variant(), -1, false, 1},
        {5, "5", false, 0},
        {5, "12,5", false, -1},
        {5, "abc", false, -1},
        {"abc", 5, false, 1},
        {Date{40252}, "15/03/2010", false, 0},
        {Variant::null(), 1, false, -1},
        {1, Variant::null(), false, 1},
        {Variant::null(), Variant::null(), false, 0},
    };
    for (const Comparison &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
        EXPECT_EQ(CompareValues(c.a, c.b, c.noCase), c.expected);
    }
}

} // namespace
