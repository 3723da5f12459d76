#include "platform/runtime/conversions.h"

#include "platform/runtime/errors.h"

#include <QDate>
#include <QStringList>
#include <QTime>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace runtime {

namespace {

// ---------------------------------------------------------------------------------------------
// Numbers as decimal digits. Text in and out goes through this form so that nothing depends on
// the C library's locale and so that Currency and whole numbers stay exact.

/// magnitude = digits x 10^exponent; digits carry no leading or trailing zero, empty for zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
    /// Power of ten of the leading digit.
    int leadExponent() const { return int(digits.size()) - 1 + exponent; }
};

void normalize(Decimal &d)
{
    const auto first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d = Decimal{};
        return;
    }
    d.digits.erase(0, first);
    const auto last = d.digits.find_last_not_of('0');
    d.exponent += int(d.digits.size() - 1 - last);
    d.digits.erase(last + 1);
}

Decimal decimalFromUnsigned(quint64 magnitude, bool negative, int exponent = 0)
{
    Decimal d{negative, std::to_string(magnitude), exponent};
    normalize(d);
    return d;
}

Decimal decimalFromSigned(qint64 v, int exponent = 0)
{
    const quint64 magnitude = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    return decimalFromUnsigned(magnitude, v < 0, exponent);
}

/// The double's value to `precision` significant digits, as the language prints it.
Decimal decimalFromDouble(double v, int precision)
{
    if (v == 0 || !std::isfinite(v))
        return {};
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                                   std::chars_format::scientific, precision - 1);
    const std::string text(buf.data(), res.ptr);
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    std::erase(mantissa, '.');
    int exp10 = 0;
    const char *expBegin = text.data() + e + 1;
    if (*expBegin == '+')
        ++expBegin;
    std::from_chars(expBegin, text.data() + text.size(), exp10);
    Decimal d{v < 0, mantissa, exp10 - int(mantissa.size()) + 1};
    normalize(d);
    return d;
}

/// Adds one unit in the last place of a digit string.
void incrementDigits(std::string &digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

/// Rounds to `decimals` places, a half away from zero.
Decimal roundHalfAway(Decimal d, int decimals)
{
    if (d.isZero() || d.exponent >= -decimals)
        return d;
    const int drop = -decimals - d.exponent;
    const int len = int(d.digits.size());
    if (drop > len)
        return {};
    const bool up = d.digits[std::size_t(len - drop)] >= '5';
    d.digits.erase(std::size_t(len - drop));
    d.exponent += drop;
    if (up)
        incrementDigits(d.digits);
    normalize(d);
    return d;
}

/// Rounds to a whole number, a half to the even neighbour.
Decimal roundHalfEven(Decimal d)
{
    if (d.isZero() || d.exponent >= 0)
        return d;
    const int drop = -d.exponent;
    const int len = int(d.digits.size());
    if (drop > len)
        return {};
    // Normalised digits end with a non-zero digit, so "5" as the only dropped digit is a half.
    const char first = d.digits[std::size_t(len - drop)];
    const bool exactHalf = first == '5' && drop == 1;
    std::string kept = d.digits.substr(0, std::size_t(len - drop));
    bool up = first > '5' || (first == '5' && !exactHalf);
    if (exactHalf)
        up = !kept.empty() && (kept.back() - '0') % 2 == 1;
    d.digits = kept;
    d.exponent = 0;
    if (up)
        incrementDigits(d.digits);
    normalize(d);
    return d;
}

/// A whole Decimal (exponent >= 0) as a 64-bit integer; none when it does not fit.
std::optional<qint64> toInt64(const Decimal &d)
{
    if (d.isZero())
        return qint64(0);
    if (d.exponent < 0 || int(d.digits.size()) + d.exponent > 19)
        return std::nullopt;
    quint64 magnitude = 0;
    for (char c : d.digits)
        magnitude = magnitude * 10 + quint64(c - '0');
    for (int i = 0; i < d.exponent; ++i) {
        if (__builtin_mul_overflow(magnitude, quint64(10), &magnitude))
            return std::nullopt;
    }
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (d.negative ? 1 : 0);
    if (magnitude > limit)
        return std::nullopt;
    return d.negative ? qint64(quint64(0) - magnitude) : qint64(magnitude);
}

double toDouble(const Decimal &d)
{
    if (d.isZero())
        return 0.0;
    const std::string text = d.digits + "e" + std::to_string(d.exponent);
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        if (d.leadExponent() > 0)
            Raise(err::Overflow);
        return 0.0;
    }
    return d.negative ? -v : v;
}

Currency currencyFromDecimal(Decimal d)
{
    if (!d.isZero())
        d.exponent += 4;
    const auto scaled = toInt64(roundHalfAway(d, 0));
    if (!scaled)
        Raise(err::Overflow);
    return Currency::fromScaled(*scaled);
}

Decimal decimalFromCurrency(Currency c)
{
    return decimalFromSigned(c.scaled, -4);
}

/// Plain positional text of a magnitude with the decimal comma ("0,05", "1200").
QString fixedText(const Decimal &d)
{
    if (d.isZero())
        return QStringLiteral("0");
    std::string s;
    const int len = int(d.digits.size());
    if (d.exponent >= 0) {
        s = d.digits + std::string(std::size_t(d.exponent), '0');
    } else {
        const int intLen = len + d.exponent;
        if (intLen > 0)
            s = d.digits.substr(0, std::size_t(intLen)) + ',' +
                d.digits.substr(std::size_t(intLen));
        else
            s = "0," + std::string(std::size_t(-intLen), '0') + d.digits;
    }
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

/// The language's text of a floating-point number: positional between 1E-4 and the precision,
/// otherwise "1,5E+20" with at least two exponent digits.
QString generalText(const Decimal &d, int precision)
{
    if (d.isZero())
        return QStringLiteral("0");
    QString r = d.negative ? QStringLiteral("-") : QString();
    const int x = d.leadExponent();
    if (x < -4 || x >= precision) {
        r += QLatin1Char(d.digits[0]);
        if (d.digits.size() > 1)
            r += QLatin1Char(',') + QString::fromLatin1(d.digits.substr(1).c_str());
        r += x < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
        r += QStringLiteral("%1").arg(std::abs(x), 2, 10, QLatin1Char('0'));
        return r;
    }
    return r + fixedText(d);
}

QString doubleText(double v, int precision)
{
    if (std::isnan(v))
        return QStringLiteral("-1,#IND");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("1,#INF") : QStringLiteral("-1,#INF");
    return generalText(decimalFromDouble(v, precision), precision);
}

// ---------------------------------------------------------------------------------------------
// Reading numbers from text

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == 0x00A0 || u == 0x202F;
}

bool isGroupSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == 0x00A0 || u == 0x202F;
}

QStringView trimBlanks(QStringView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

/// Digits after "&H" or "&O": up to 16 bits they are a signed Integer, up to 32 bits a signed
/// Long, as the language's literals (&HFFFF is -1); beyond, overflow.
std::optional<Decimal> readRadix(QStringView s, qsizetype &pos)
{
    if (pos + 1 >= s.size() || s[pos] != QLatin1Char('&'))
        return std::nullopt;
    const char16_t kind = s[pos + 1].toUpper().unicode();
    const int base = kind == 'H' ? 16 : kind == 'O' ? 8 : 0;
    if (base == 0)
        return std::nullopt;
    qsizetype i = pos + 2;
    quint64 value = 0;
    bool any = false;
    for (; i < s.size(); ++i) {
        const int digit = hexDigitValue(s[i]);
        if (digit < 0 || digit >= base)
            break;
        value = value * quint64(base) + quint64(digit);
        if (value > 0xFFFFFFFFull)
            Raise(err::Overflow);
        any = true;
    }
    pos = i;
    if (!any)
        return Decimal{};
    if (value <= 0xFFFF)
        return decimalFromSigned(qint16(quint16(value)));
    return decimalFromSigned(qint32(quint32(value)));
}

/// Reads "E12", "e-3" (and "D" when `allowD`) at `pos`; returns false, leaving `pos`, when no
/// digit follows.
bool readExponent(QStringView s, qsizetype &pos, int &exponent, bool allowD)
{
    if (pos >= s.size())
        return false;
    const char16_t e = s[pos].toUpper().unicode();
    if (e != 'E' && !(allowD && e == 'D'))
        return false;
    qsizetype i = pos + 1;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= s.size() || !isAsciiDigit(s[i]))
        return false;
    int value = 0;
    for (; i < s.size() && isAsciiDigit(s[i]); ++i)
        value = std::min(value * 10 + (s[i].unicode() - '0'), 100000);
    exponent = negative ? -value : value;
    pos = i;
    return true;
}

/// A number written under French conventions; none when the text is not a number.
std::optional<Decimal> parseNumberText(QStringView text)
{
    QStringView s = trimBlanks(text);
    if (s.isEmpty())
        return std::nullopt;
    if (s.front() == QLatin1Char('&')) {
        qsizetype pos = 0;
        auto d = readRadix(s, pos);
        if (!d || pos == 2 || pos != s.size())
            return std::nullopt;
        return d;
    }
    bool negative = false;
    bool signSeen = false;
    if (s.size() >= 2 && s.front() == QLatin1Char('(') && s.back() == QLatin1Char(')')) {
        negative = signSeen = true;
        s = trimBlanks(s.mid(1, s.size() - 2));
    }
    const QChar euro(0x20AC);
    auto stripEuro = [&] {
        if (!s.isEmpty() && s.back() == euro)
            s = trimBlanks(s.first(s.size() - 1));
        else if (!s.isEmpty() && s.front() == euro)
            s = trimBlanks(s.mid(1));
    };
    stripEuro();
    if (!s.isEmpty() && (s.front() == QLatin1Char('+') || s.front() == QLatin1Char('-'))) {
        if (signSeen)
            return std::nullopt;
        negative = s.front() == QLatin1Char('-');
        signSeen = true;
        s = s.mid(1);
    } else if (!s.isEmpty() && (s.back() == QLatin1Char('+') || s.back() == QLatin1Char('-'))) {
        if (signSeen)
            return std::nullopt;
        negative = s.back() == QLatin1Char('-');
        signSeen = true;
        s = trimBlanks(s.first(s.size() - 1));
    }
    stripEuro();

    std::string digits;
    int fraction = 0;
    qsizetype i = 0;
    bool intDigits = false;
    for (; i < s.size(); ++i) {
        if (isAsciiDigit(s[i])) {
            digits += char(s[i].unicode());
            intDigits = true;
        } else if (intDigits && isGroupSeparator(s[i]) && i + 1 < s.size() &&
                   isAsciiDigit(s[i + 1])) {
            continue;
        } else {
            break;
        }
    }
    if (i < s.size() && s[i] == QLatin1Char(',')) {
        for (++i; i < s.size() && isAsciiDigit(s[i]); ++i) {
            digits += char(s[i].unicode());
            ++fraction;
        }
    }
    if (digits.empty())
        return std::nullopt;
    int exponent = 0;
    if (i < s.size() && !readExponent(s, i, exponent, false))
        return std::nullopt;
    if (i != s.size())
        return std::nullopt;
    Decimal d{negative, digits, exponent - fraction};
    normalize(d);
    return d;
}

bool equalsNoCase(QStringView a, const char *b)
{
    return a.compare(QLatin1StringView(b), Qt::CaseInsensitive) == 0;
}

std::optional<bool> parseBooleanText(QStringView text)
{
    const QStringView s = trimBlanks(text);
    if (equalsNoCase(s, "Vrai") || equalsNoCase(s, "True"))
        return true;
    if (equalsNoCase(s, "Faux") || equalsNoCase(s, "False"))
        return false;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Dates

qint64 epochJulianDay()
{
    static const qint64 day = QDate(1899, 12, 30).toJulianDay();
    return day;
}

constexpr qint64 FirstDay = -657434; // 01/01/0100
constexpr qint64 LastDay = 2958465;  // 31/12/9999
constexpr qint64 MsPerDay = 86400000;

/// The serial of a day and a time of day: before 30/12/1899 the fraction still runs forwards
/// from the day's midnight, so it is subtracted from the negative day number.
double makeSerial(qint64 days, double msOfDay)
{
    const double fraction = msOfDay / double(MsPerDay);
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

struct SerialParts {
    qint64 days = 0;
    qint64 ms = 0; // of the day
};

SerialParts splitSerial(double serial)
{
    const double whole = std::trunc(serial);
    SerialParts p{qint64(whole), std::llround(std::fabs(serial - whole) * double(MsPerDay))};
    if (p.ms >= MsPerDay) {
        p.ms -= MsPerDay;
        ++p.days;
    }
    return p;
}

void checkSerial(double serial)
{
    if (!std::isfinite(serial) || std::trunc(serial) < double(FirstDay) ||
        std::trunc(serial) > double(LastDay))
        Raise(err::Overflow);
}

/// The calendar and clock fields of a serial, to the second as the language shows them.
struct DateFields {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool hasDate = false; // whole part not 0
    bool hasTime = false; // time of day not 00:00:00
};

DateFields fieldsOf(double serial)
{
    checkSerial(serial);
    SerialParts p = splitSerial(serial);
    qint64 seconds = (p.ms + 500) / 1000;
    if (seconds >= 86400) {
        seconds -= 86400;
        ++p.days;
    }
    DateFields f;
    f.date = QDate::fromJulianDay(epochJulianDay() + p.days);
    f.hour = int(seconds / 3600);
    f.minute = int(seconds / 60 % 60);
    f.second = int(seconds % 60);
    f.hasDate = p.days != 0;
    f.hasTime = seconds != 0;
    return f;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
QString fourDigits(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString shortDateText(const QDate &d)
{
    return twoDigits(d.day()) + QLatin1Char('/') + twoDigits(d.month()) + QLatin1Char('/') +
           fourDigits(d.year());
}

QString timeText(int h, int m, int s)
{
    return twoDigits(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + twoDigits(s);
}

QString dateText(double serial)
{
    const DateFields f = fieldsOf(serial);
    if (!f.hasDate)
        return timeText(f.hour, f.minute, f.second);
    QString r = shortDateText(f.date);
    if (f.hasTime)
        r += QLatin1Char(' ') + timeText(f.hour, f.minute, f.second);
    return r;
}

/// A two-digit year as the language reads it: 00-29 in the 2000s, 30-99 in the 1900s.
int windowYear(int year)
{
    return year < 30 ? 2000 + year : 1900 + year;
}

std::optional<double> serialOf(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 100 || year > 9999)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return makeSerial(date.toJulianDay() - epochJulianDay(),
                      double((hour * 3600 + minute * 60 + second) * 1000));
}

/// Splits "12/03/2010" at one kind of separator into whole numbers with their digit counts.
bool splitNumbers(QStringView s, const QString &separators, std::vector<int> &values,
                  std::vector<int> &widths)
{
    QChar separator;
    int value = 0;
    int width = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i < s.size() && isAsciiDigit(s[i])) {
            if (++width > 4)
                return false;
            value = value * 10 + (s[i].unicode() - '0');
            continue;
        }
        if (width == 0)
            return false;
        values.push_back(value);
        widths.push_back(width);
        value = width = 0;
        if (i == s.size())
            break;
        if (!separators.contains(s[i]) || (!separator.isNull() && s[i] != separator))
            return false;
        separator = s[i];
    }
    return true;
}

std::optional<double> parseDateText(QStringView text)
{
    QStringView s = trimBlanks(text);
    if (s.isEmpty())
        return std::nullopt;
    // "2010-03-15T14:32:00" as ISO writes it
    if (s.size() > 10 && s[10] == QLatin1Char('T') && s[4] == QLatin1Char('-'))
        return parseDateText(s.first(10).toString() + QLatin1Char(' ') + s.mid(11).toString());

    QStringView datePart;
    QStringView timePart;
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        datePart = s.first(blank);
        timePart = trimBlanks(s.mid(blank + 1));
        if (datePart.contains(QLatin1Char(':')))
            std::swap(datePart, timePart);
    } else if (s.contains(QLatin1Char(':'))) {
        timePart = s;
    } else {
        datePart = s;
    }

    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!timePart.isEmpty()) {
        std::vector<int> v;
        std::vector<int> w;
        if (!splitNumbers(timePart, QStringLiteral(":"), v, w) || v.size() < 2 || v.size() > 3)
            return std::nullopt;
        for (int width : w) {
            if (width > 2)
                return std::nullopt;
        }
        hour = v[0];
        minute = v[1];
        second = v.size() == 3 ? v[2] : 0;
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }
    if (datePart.isEmpty())
        return double(hour * 3600 + minute * 60 + second) / 86400.0;

    std::vector<int> v;
    std::vector<int> w;
    if (!splitNumbers(datePart, QStringLiteral("/-."), v, w) || v.size() < 2 || v.size() > 3)
        return std::nullopt;
    int year = 0;
    int month = 0;
    int day = 0;
    if (v.size() == 3 && w[0] >= 3) { // year first, as ISO
        year = v[0];
        month = v[1];
        day = v[2];
        return serialOf(year, month, day, hour, minute, second);
    }
    if (v.size() == 3) {
        day = v[0];
        month = v[1];
        year = w[2] <= 2 ? windowYear(v[2]) : v[2];
    } else if (w[1] >= 3) { // "03/2010": the first of the month
        day = 1;
        month = v[0];
        year = v[1];
    } else { // "15/03": this year
        day = v[0];
        month = v[1];
        year = QDate::currentDate().year();
    }
    if (auto serial = serialOf(year, month, day, hour, minute, second))
        return serial;
    // The language also reads a date whose day and month only fit the other way round.
    return serialOf(year, day, month, hour, minute, second);
}

// ---------------------------------------------------------------------------------------------
// Coercions shared by the conversions

[[noreturn]] void raiseNull()
{
    Raise(err::InvalidUseOfNull);
}

/// The numeric value of any Variant, as CDbl sees it.
double numberOf(const Variant &v)
{
    switch (v.type()) {
    case VarType::Empty: return 0.0;
    case VarType::Null: raiseNull();
    case VarType::Boolean: return v.asBool() ? -1.0 : 0.0;
    case VarType::Byte: return v.asByte();
    case VarType::Integer: return v.asInteger();
    case VarType::Long: return v.asLong();
    case VarType::Currency: return v.asCurrency().toDouble();
    case VarType::Single: return double(v.asSingle());
    case VarType::Double: return v.asDouble();
    case VarType::Date: return v.asDate().serial;
    case VarType::String: {
        const auto d = parseNumberText(v.asString());
        if (!d)
            Raise(err::TypeMismatch);
        return toDouble(*d);
    }
    case VarType::Binary: break;
    }
    Raise(err::TypeMismatch);
}

/// The value as exact decimal digits where the type is exact, else to its printed precision.
Decimal decimalOf(const Variant &v)
{
    switch (v.type()) {
    case VarType::Empty: return {};
    case VarType::Null: raiseNull();
    case VarType::Boolean: return v.asBool() ? decimalFromSigned(-1) : Decimal{};
    case VarType::Byte: return decimalFromSigned(v.asByte());
    case VarType::Integer: return decimalFromSigned(v.asInteger());
    case VarType::Long: return decimalFromSigned(v.asLong());
    case VarType::Currency: return decimalFromCurrency(v.asCurrency());
    case VarType::Single: return decimalFromDouble(double(v.asSingle()), 7);
    case VarType::Double: return decimalFromDouble(v.asDouble(), 15);
    case VarType::Date: return decimalFromDouble(v.asDate().serial, 15);
    case VarType::String: {
        auto d = parseNumberText(v.asString());
        if (!d)
            Raise(err::TypeMismatch);
        return *d;
    }
    case VarType::Binary: break;
    }
    Raise(err::TypeMismatch);
}

double roundHalfEven(double d)
{
    const double floor = std::floor(d);
    const double diff = d - floor;
    if (diff > 0.5)
        return floor + 1;
    if (diff < 0.5)
        return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

/// A whole number in [low, high], rounded a half to even; error 6 outside.
qint64 wholeNumber(const Variant &v, qint64 low, qint64 high)
{
    std::optional<qint64> n;
    if (v.type() == VarType::Currency || v.type() == VarType::String) {
        n = toInt64(roundHalfEven(decimalOf(v)));
    } else {
        const double d = roundHalfEven(numberOf(v));
        if (std::isfinite(d) && d >= double(low) && d <= double(high))
            n = qint64(d);
    }
    if (!n || *n < low || *n > high)
        Raise(err::Overflow);
    return *n;
}

double dateSerialOf(const Variant &v)
{
    switch (v.type()) {
    case VarType::Null: raiseNull();
    case VarType::Date: return v.asDate().serial;
    case VarType::String: {
        if (const auto serial = parseDateText(v.asString()))
            return *serial;
        Raise(err::TypeMismatch);
    }
    default: {
        const double serial = numberOf(v);
        checkSerial(serial);
        return serial;
    }
    }
}

QString binaryText(const QByteArray &bytes)
{
    // A byte array read as text pairs its bytes into UTF-16 units, low byte first.
    QString r;
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const auto low = quint8(bytes[i]);
        const auto high = i + 1 < bytes.size() ? quint8(bytes[i + 1]) : quint8(0);
        r += QChar(char16_t(low | (high << 8)));
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Format: the number, date and text format mini-languages

const std::array<const char *, 7> DayNames = {"lundi",    "mardi",  "mercredi", "jeudi",
                                              "vendredi", "samedi", "dimanche"};
const std::array<const char *, 7> DayAbbrev = {"lun.", "mar.", "mer.", "jeu.",
                                               "ven.", "sam.", "dim."};
const std::array<const char *, 12> MonthNames = {"janvier",   "février", "mars",     "avril",
                                                 "mai",       "juin",    "juillet",  "août",
                                                 "septembre", "octobre", "novembre", "décembre"};
const std::array<const char *, 12> MonthAbbrev = {"janv.", "févr.", "mars",  "avr.",
                                                  "mai",   "juin",  "juil.", "août",
                                                  "sept.", "oct.",  "nov.",  "déc."};

/// Splits a format at ";" outside quotes and escapes.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (quoted) {
            current += c;
            quoted = c != QLatin1Char('"');
        } else if (c == QLatin1Char('"')) {
            current += c;
            quoted = true;
        } else if (c == QLatin1Char('\\') && i + 1 < format.size()) {
            current += c;
            current += format[++i];
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

enum class FormatKind { Number, Date, Text };

/// Digit placeholders make a number format; otherwise character placeholders a text format;
/// otherwise date letters a date format.
FormatKind kindOf(const QString &format)
{
    bool date = false;
    bool text = false;
    bool textCase = false;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (quoted) {
            quoted = c != QLatin1Char('"');
            continue;
        }
        switch (c.toLower().unicode()) {
        case '"': quoted = true; break;
        case '\\': ++i; break;
        case '0':
        case '#': return FormatKind::Number;
        case 'd':
        case 'm':
        case 'y':
        case 'h':
        case 'n':
        case 's':
        case 'w':
        case 'q':
        case 'c':
        case 't': date = true; break;
        case 'a':
        case 'p':
            if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0 ||
                format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0)
                date = true;
            break;
        case '@':
        case '&': text = true; break;
        case '<':
        case '>':
        case '!': textCase = true; break;
        default: break;
        }
    }
    if (text)
        return FormatKind::Text;
    if (date)
        return FormatKind::Date;
    return textCase ? FormatKind::Text : FormatKind::Number;
}

// --- numbers

struct NumberToken {
    enum Kind { Literal, Zero, Hash, Point, Comma, Percent, Exponent } kind;
    QString text;              // a literal's text, or "E"/"e" for the exponent
    bool exponentPlus = false; // "E+" shows the sign of a positive exponent
};

enum class Part { Integer, Fraction, Exponent };

struct NumberSection {
    std::vector<NumberToken> tokens;
    std::vector<Part> parts; // which part of the number each token stands in
    int intPlaces = 0;
    int fracPlaces = 0;
    int expPlaces = 0;
    bool grouping = false;
    int thousands = 0; // commas that divide by 1000
    bool percent = false;
    bool scientific = false;
};

NumberSection parseNumberSection(const QString &format)
{
    NumberSection sec;
    Part part = Part::Integer;
    auto add = [&](NumberToken::Kind kind, QString text = QString()) {
        if (kind == NumberToken::Literal && !sec.tokens.empty() &&
            sec.tokens.back().kind == NumberToken::Literal) {
            sec.tokens.back().text += text;
            return;
        }
        sec.tokens.push_back({kind, std::move(text)});
        sec.parts.push_back(part);
    };
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            add(NumberToken::Literal, format.mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < format.size())
                add(NumberToken::Literal, format[++i]);
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            add(c == QLatin1Char('0') ? NumberToken::Zero : NumberToken::Hash);
            (part == Part::Integer    ? sec.intPlaces
             : part == Part::Fraction ? sec.fracPlaces
                                      : sec.expPlaces)++;
        } else if (c == QLatin1Char('.') && part == Part::Integer) {
            add(NumberToken::Point);
            part = Part::Fraction;
        } else if (c == QLatin1Char(',')) {
            if (part == Part::Integer)
                add(NumberToken::Comma);
        } else if (c == QLatin1Char('%')) {
            add(NumberToken::Percent);
            sec.percent = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && part != Part::Exponent &&
                   i + 1 < format.size() &&
                   (format[i + 1] == QLatin1Char('+') || format[i + 1] == QLatin1Char('-'))) {
            add(NumberToken::Exponent, c);
            sec.tokens.back().exponentPlus = format[i + 1] == QLatin1Char('+');
            sec.scientific = true;
            part = Part::Exponent;
            ++i;
        } else {
            add(NumberToken::Literal, c);
        }
    }
    // A comma after the last whole-number placeholder divides by 1000; one among them groups.
    int lastInt = -1;
    for (std::size_t k = 0; k < sec.tokens.size(); ++k) {
        const auto kind = sec.tokens[k].kind;
        if (sec.parts[k] == Part::Integer &&
            (kind == NumberToken::Zero || kind == NumberToken::Hash))
            lastInt = int(k);
    }
    for (std::size_t k = 0; k < sec.tokens.size(); ++k) {
        if (sec.tokens[k].kind != NumberToken::Comma)
            continue;
        if (int(k) > lastInt)
            ++sec.thousands;
        else
            sec.grouping = true;
    }
    return sec;
}

QString applyNumberSection(const NumberSection &sec, Decimal v, bool &shownAsZero)
{
    v.negative = false;
    if (!v.isZero())
        v.exponent += (sec.percent ? 2 : 0) - 3 * sec.thousands;

    int exp10 = 0;
    if (sec.scientific && !v.isZero()) {
        const int intDigits = std::max(sec.intPlaces, 1);
        exp10 = v.leadExponent() - (intDigits - 1);
        Decimal m = v;
        m.exponent -= exp10;
        m = roundHalfAway(m, sec.fracPlaces);
        if (m.leadExponent() >= intDigits) { // 9,99 rounded up to 10,0
            ++exp10;
            m.exponent -= 1;
        }
        v = m;
    } else {
        v = roundHalfAway(v, sec.fracPlaces);
    }
    shownAsZero = v.isZero();

    std::string intDigits;
    std::string fracDigits;
    if (!v.isZero()) {
        const int len = int(v.digits.size());
        const int pointPos = len + v.exponent;
        if (pointPos <= 0) {
            fracDigits = std::string(std::size_t(-pointPos), '0') + v.digits;
        } else if (v.exponent >= 0) {
            intDigits = v.digits + std::string(std::size_t(v.exponent), '0');
        } else {
            intDigits = v.digits.substr(0, std::size_t(pointPos));
            fracDigits = v.digits.substr(std::size_t(pointPos));
        }
    }
    fracDigits.resize(std::size_t(std::max<int>(sec.fracPlaces, int(fracDigits.size()))), '0');
    const std::string expDigits = exp10 == 0 ? std::string() : std::to_string(std::abs(exp10));
    const auto lastNonZero = fracDigits.find_last_not_of('0');

    QString out;
    auto emitWhole = [&](const std::string &digits, int places, int index, NumberToken::Kind kind,
                         bool group) {
        const int len = int(digits.size());
        const int fromRight = places - 1 - index;
        auto put = [&](char digit, int position) {
            out += QLatin1Char(digit);
            if (group && position > 0 && position % 3 == 0)
                out += QLatin1Char(' ');
        };
        if (index == 0) { // the first placeholder takes the digits that have no place of their own
            for (int k = 0; k < len - places; ++k)
                put(digits[std::size_t(k)], len - 1 - k);
        }
        if (fromRight < len)
            put(digits[std::size_t(len - 1 - fromRight)], fromRight);
        else if (kind == NumberToken::Zero)
            put('0', fromRight);
    };

    int intIndex = 0;
    int fracIndex = 0;
    int expIndex = 0;
    bool intShown = sec.intPlaces > 0;
    for (std::size_t k = 0; k < sec.tokens.size(); ++k) {
        const NumberToken &t = sec.tokens[k];
        switch (t.kind) {
        case NumberToken::Literal: out += t.text; break;
        case NumberToken::Comma: break;
        case NumberToken::Percent: out += QLatin1Char('%'); break;
        case NumberToken::Point:
            if (!intShown) { // no whole-number placeholder: the whole part still shows
                out += QString::fromLatin1(intDigits.c_str());
                intShown = true;
            }
            out += QLatin1Char(',');
            break;
        case NumberToken::Exponent:
            out += t.text;
            if (exp10 < 0)
                out += QLatin1Char('-');
            else if (t.exponentPlus)
                out += QLatin1Char('+');
            break;
        case NumberToken::Zero:
        case NumberToken::Hash:
            if (sec.parts[k] == Part::Integer) {
                emitWhole(intDigits, sec.intPlaces, intIndex++, t.kind, sec.grouping);
            } else if (sec.parts[k] == Part::Fraction) {
                const std::size_t i = std::size_t(fracIndex++);
                const bool trailingZero = lastNonZero == std::string::npos || i > lastNonZero;
                if (t.kind == NumberToken::Zero || !trailingZero)
                    out += QLatin1Char(fracDigits[i]);
            } else {
                emitWhole(expDigits, sec.expPlaces, expIndex++, t.kind, false);
            }
            break;
        }
    }
    return out;
}

QString formatNumber(const Variant &value, const QStringList &sections)
{
    const qsizetype n = sections.size();
    bool zero = false;
    if (value.isNull())
        return n >= 4 ? applyNumberSection(parseNumberSection(sections[3]), {}, zero) : QString();
    const Decimal d = decimalOf(value);
    if (value.isString())
        toDouble(d); // "1E99999" overflows as CDbl would, rather than print 99999 zeros
    if (d.isZero() && n >= 3 && !sections[2].isEmpty())
        return applyNumberSection(parseNumberSection(sections[2]), d, zero);
    if (d.negative && n >= 2 && !sections[1].isEmpty())
        return applyNumberSection(parseNumberSection(sections[1]), d, zero);
    QString text = applyNumberSection(parseNumberSection(sections[0]), d, zero);
    if (d.negative && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

// --- dates

QString formatDate(double serial, const QString &format)
{
    const DateFields f = fieldsOf(serial);
    const QDate &date = f.date;

    // A clock on 12 hours when the format asks for a morning/afternoon marker.
    bool twelveHours = false;
    {
        bool quoted = false;
        for (qsizetype i = 0; i < format.size(); ++i) {
            const QChar c = format[i];
            if (quoted)
                quoted = c != QLatin1Char('"');
            else if (c == QLatin1Char('"'))
                quoted = true;
            else if (c == QLatin1Char('\\'))
                ++i;
            else if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0 ||
                     format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0 ||
                     format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0)
                twelveHours = true;
        }
    }
    const int hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
    const int shownHour = twelveHours ? hour12 : f.hour;
    const bool afternoon = f.hour >= 12;

    QString out;
    bool afterHour = false; // "m" right after an hour field is the minute
    qsizetype i = 0;
    auto run = [&](char16_t letter) {
        qsizetype n = 0;
        while (i + n < format.size() && format[i + n].toLower() == QChar(letter))
            ++n;
        return n;
    };
    while (i < format.size()) {
        const QChar c = format[i];
        const char16_t lower = c.toLower().unicode();
        if (c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 < format.size())
                out += format[i + 1];
            i += 2;
            continue;
        }
        if (lower == 'a' &&
            format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            const QString marker = afternoon ? QStringLiteral("PM") : QStringLiteral("AM");
            out += format[i].isLower() ? marker.toLower() : marker;
            i += 5;
            continue;
        }
        if (lower == 'a' &&
            format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            out += afternoon ? QStringLiteral("PM") : QStringLiteral("AM");
            i += 4;
            continue;
        }
        if (lower == 'a' &&
            format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            const QChar marker = afternoon ? QLatin1Char('P') : QLatin1Char('A');
            out += format[i].isLower() ? marker.toLower() : marker;
            i += 3;
            continue;
        }
        qsizetype n = 1;
        switch (lower) {
        case 'd':
            n = run('d');
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += twoDigits(date.day());
            else if (n == 3)
                out += QString::fromUtf8(DayAbbrev[std::size_t(date.dayOfWeek() - 1)]);
            else if (n == 4)
                out += QString::fromUtf8(DayNames[std::size_t(date.dayOfWeek() - 1)]);
            else if (n == 5)
                out += shortDateText(date);
            else
                out += QString::fromUtf8(DayNames[std::size_t(date.dayOfWeek() - 1)]) +
                       QLatin1Char(' ') + QString::number(date.day()) + QLatin1Char(' ') +
                       QString::fromUtf8(MonthNames[std::size_t(date.month() - 1)]) +
                       QLatin1Char(' ') + fourDigits(date.year());
            afterHour = false;
            break;
        case 'm':
            n = run('m');
            if (n <= 2 && afterHour)
                out += n == 1 ? QString::number(f.minute) : twoDigits(f.minute);
            else if (n == 1)
                out += QString::number(date.month());
            else if (n == 2)
                out += twoDigits(date.month());
            else if (n == 3)
                out += QString::fromUtf8(MonthAbbrev[std::size_t(date.month() - 1)]);
            else
                out += QString::fromUtf8(MonthNames[std::size_t(date.month() - 1)]);
            afterHour = false;
            break;
        case 'y':
            n = run('y');
            for (qsizetype left = n; left > 0;) {
                if (left >= 4) {
                    out += fourDigits(date.year());
                    left -= 4;
                } else if (left >= 2) {
                    out += twoDigits(date.year() % 100);
                    left -= 2;
                } else {
                    out += QString::number(date.dayOfYear());
                    left -= 1;
                }
            }
            afterHour = false;
            break;
        case 'h':
            n = run('h');
            out += n == 1 ? QString::number(shownHour) : twoDigits(shownHour);
            afterHour = true;
            break;
        case 'n':
            n = run('n');
            out += n == 1 ? QString::number(f.minute) : twoDigits(f.minute);
            afterHour = false;
            break;
        case 's':
            n = run('s');
            out += n == 1 ? QString::number(f.second) : twoDigits(f.second);
            afterHour = false;
            break;
        case 'w':
            n = run('w');
            if (n == 1) {
                out += QString::number(date.dayOfWeek() % 7 + 1); // Sunday is 1
            } else {
                // Weeks start on Sunday; week 1 holds 1 January.
                const int firstWeekday = QDate(date.year(), 1, 1).dayOfWeek() % 7;
                out += QString::number((date.dayOfYear() - 1 + firstWeekday) / 7 + 1);
            }
            afterHour = false;
            break;
        case 'q':
            out += QString::number((date.month() - 1) / 3 + 1);
            afterHour = false;
            break;
        case 'c':
            out += dateText(serial);
            afterHour = false;
            break;
        case 't':
            n = run('t');
            if (n == 5)
                out += timeText(shownHour, f.minute, f.second);
            else
                out += format.mid(i, n);
            afterHour = false;
            break;
        default: out += c; break;
        }
        i += n;
    }
    return out;
}

// --- text

QString formatText(const QString &value, const QStringList &sections)
{
    const QString &format = value.isEmpty() && sections.size() >= 2 ? sections[1] : sections[0];
    struct Token {
        QChar placeholder; // '@' or '&', null for a literal
        QString literal;
    };
    std::vector<Token> tokens;
    bool leftToRight = false;
    int caseChange = 0; // -1 lower, 1 upper
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('@') || c == QLatin1Char('&')) {
            tokens.push_back({c, QString()});
        } else if (c == QLatin1Char('<')) {
            caseChange = -1;
        } else if (c == QLatin1Char('>')) {
            caseChange = 1;
        } else if (c == QLatin1Char('!')) {
            leftToRight = true;
        } else if (c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            tokens.push_back({QChar(), format.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < format.size())
                tokens.push_back({QChar(), QString(format[++i])});
        } else {
            tokens.push_back({QChar(), QString(c)});
        }
    }
    const QString s = caseChange < 0 ? value.toLower() : caseChange > 0 ? value.toUpper() : value;
    qsizetype places = 0;
    for (const Token &t : tokens)
        places += t.placeholder.isNull() ? 0 : 1;
    if (places == 0) { // the whole text, then the literals
        QString out = s;
        for (const Token &t : tokens)
            out += t.literal;
        return out;
    }

    QString out;
    qsizetype index = 0;
    const qsizetype len = s.size();
    for (const Token &t : tokens) {
        if (t.placeholder.isNull()) {
            out += t.literal;
            continue;
        }
        const bool last = index == places - 1;
        if (leftToRight) {
            out += index < len                         ? QString(s[index])
                   : t.placeholder == QLatin1Char('@') ? QStringLiteral(" ")
                                                       : QString();
            if (last && len > places)
                out += s.mid(places);
        } else {
            const qsizetype pad = places - len;
            if (index == 0 && len > places)
                out += s.first(len - places);
            if (index < pad)
                out += t.placeholder == QLatin1Char('@') ? QStringLiteral(" ") : QString();
            else
                out += s[index - pad];
        }
        ++index;
    }
    return out;
}

// --- named formats

std::optional<QString> namedFormatPattern(const QString &format)
{
    static const std::array<std::pair<const char *, const char *>, 11> patterns = {{
        {"Currency", "#,##0.00 \\\xE2\x82\xAC"},
        {"Fixed", "0.00"},
        {"Standard", "#,##0.00"},
        {"Percent", "0.00%"},
        {"Scientific", "0.00E+00"},
        {"Long Date", "dddddd"},
        {"Medium Date", "dd-mmm-yy"},
        {"Short Date", "ddddd"},
        {"Long Time", "hh:nn:ss"},
        {"Medium Time", "hh:nn AMPM"},
        {"Short Time", "hh:nn"},
    }};
    for (const auto &[name, pattern] : patterns) {
        if (format.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(pattern);
    }
    return std::nullopt;
}

/// "Yes/No", "True/False", "On/Off" and the general formats; none for any other format.
std::optional<QString> formatNamedWords(const Variant &v, const QString &format)
{
    static const std::array<std::array<const char *, 3>, 3> words = {{
        {"Yes/No", "Oui", "Non"},
        {"True/False", "Vrai", "Faux"},
        {"On/Off", "Actif", "Inactif"},
    }};
    for (const auto &w : words) {
        if (format.compare(QLatin1String(w[0]), Qt::CaseInsensitive) == 0) {
            if (v.isNull())
                return QString();
            if (v.isString() && !parseNumberText(v.asString()))
                return v.asString();
            return QString::fromLatin1(numberOf(v) != 0 ? w[1] : w[2]);
        }
    }
    if (format.compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0) {
        if (v.isNull())
            return QString();
        if (v.isString() && !parseNumberText(v.asString()))
            return v.asString();
        return doubleText(numberOf(v), 15);
    }
    if (format.compare(QLatin1String("General Date"), Qt::CaseInsensitive) == 0) {
        if (v.isNull())
            return QString();
        if (v.isString() && !parseDateText(v.asString()))
            return v.asString();
        return dateText(dateSerialOf(v));
    }
    return std::nullopt;
}

// --- comparison

int compareText(const QString &a, const QString &b, bool noCase)
{
    const int c = QString::compare(a, b, noCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool isExact(VarType t)
{
    return t == VarType::Boolean || t == VarType::Byte || t == VarType::Integer ||
           t == VarType::Long || t == VarType::Currency;
}

/// A Single, Double or Date holding a NaN.
bool isNaN(const Variant &v)
{
    switch (v.type()) {
    case VarType::Single: return std::isnan(v.asSingle());
    case VarType::Double: return std::isnan(v.asDouble());
    case VarType::Date: return std::isnan(v.asDate().serial);
    default: return false;
    }
}

/// A Single or Double holding a NaN or an infinity.
bool isNotFinite(const Variant &v)
{
    switch (v.type()) {
    case VarType::Single: return !std::isfinite(v.asSingle());
    case VarType::Double: return !std::isfinite(v.asDouble());
    default: return false;
    }
}

qint64 scaledOf(const Variant &v)
{
    if (v.type() == VarType::Currency)
        return v.asCurrency().scaled;
    return qint64(numberOf(v)) * Currency::Scale;
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString CStr(const Variant &v)
{
    switch (v.type()) {
    case VarType::Empty: return QString();
    case VarType::Null: raiseNull();
    case VarType::Boolean: return v.asBool() ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    case VarType::Byte: return QString::number(v.asByte());
    case VarType::Integer: return QString::number(v.asInteger());
    case VarType::Long: return QString::number(v.asLong());
    case VarType::Currency: {
        const Decimal d = decimalFromCurrency(v.asCurrency());
        return (d.negative ? QStringLiteral("-") : QString()) + fixedText(d);
    }
    case VarType::Single: return doubleText(double(v.asSingle()), 7);
    case VarType::Double: return doubleText(v.asDouble(), 15);
    case VarType::Date: return dateText(v.asDate().serial);
    case VarType::String: return v.asString();
    case VarType::Binary: return binaryText(v.asBinary());
    }
    Raise(err::TypeMismatch);
}

bool CBool(const Variant &v)
{
    switch (v.type()) {
    case VarType::Boolean: return v.asBool();
    case VarType::String:
        if (const auto b = parseBooleanText(v.asString()))
            return *b;
        if (const auto d = parseNumberText(v.asString()))
            return !d->isZero();
        Raise(err::TypeMismatch);
    case VarType::Currency: return v.asCurrency().scaled != 0;
    default: {
        // A NaN or an infinity is no number, so neither true nor false.
        const double d = numberOf(v);
        if (!std::isfinite(d))
            Raise(err::Overflow);
        return d != 0;
    }
    }
}

quint8 CByte(const Variant &v)
{
    return quint8(wholeNumber(v, 0, 255));
}

qint16 CInt(const Variant &v)
{
    return qint16(wholeNumber(v, -32768, 32767));
}

qint32 CLng(const Variant &v)
{
    return qint32(
        wholeNumber(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

float CSng(const Variant &v)
{
    const double d = CDbl(v);
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        Raise(err::Overflow);
    return float(d);
}

double CDbl(const Variant &v)
{
    // A NaN or an infinity is no number the language can hold; passed on, it would be stored
    // as Null.
    const double d = numberOf(v);
    if (!std::isfinite(d))
        Raise(err::Overflow);
    return d;
}

Currency CCur(const Variant &v)
{
    switch (v.type()) {
    case VarType::Currency: return v.asCurrency();
    case VarType::String: return currencyFromDecimal(decimalOf(v));
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long: return currencyFromDecimal(decimalOf(v));
    default: return Currency::fromDouble(numberOf(v));
    }
}

Date CDate(const Variant &v)
{
    return Date{dateSerialOf(v)};
}

double Val(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s += c;
    }
    qsizetype i = 0;
    if (s.startsWith(QLatin1Char('&'))) {
        const auto d = readRadix(s, i);
        return d ? toDouble(*d) : 0.0;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    std::string digits;
    int fraction = 0;
    for (; i < s.size() && isAsciiDigit(s[i]); ++i)
        digits += char(s[i].unicode());
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        for (++i; i < s.size() && isAsciiDigit(s[i]); ++i) {
            digits += char(s[i].unicode());
            ++fraction;
        }
    }
    if (digits.empty())
        return 0.0;
    int exponent = 0;
    readExponent(s, i, exponent, true);
    Decimal d{negative, digits, exponent - fraction};
    normalize(d);
    return toDouble(d);
}

bool IsNumeric(const Variant &v)
{
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Currency:
    case VarType::Single:
    case VarType::Double: return true;
    case VarType::String: try { return parseNumberText(v.asString()).has_value();
        } catch (const Error &) {
            return false; // "&H" beyond 32 bits
        }
    default: return false;
    }
}

bool IsDate(const Variant &v)
{
    if (v.type() == VarType::Date)
        return true;
    return v.isString() && parseDateText(v.asString()).has_value();
}

QString Format(const Variant &v, const QString &format)
{
    if (format.isEmpty())
        return v.isNull() ? QString() : CStr(v);
    // A Date holding a NaN or an infinity (which another program stored) holds no date nor any
    // number the language can show: whatever the format, the overflow that CStr and CDbl raise.
    if (v.type() == VarType::Date && !std::isfinite(v.asDate().serial))
        Raise(err::Overflow);
    const QString pattern = namedFormatPattern(format).value_or(format);
    // A NaN or an infinity keeps the text CStr gives it ("1,#INF"): through a number, date or
    // truth-value format ("Yes/No" reads as a date format) it would pass for a value it is not.
    // A text format still lays that text out.
    if (isNotFinite(v) && kindOf(pattern) != FormatKind::Text)
        return CStr(v);
    if (auto words = formatNamedWords(v, format))
        return *words;
    const QStringList sections = splitSections(pattern);

    switch (kindOf(pattern)) {
    case FormatKind::Number:
        // A text that is not a number, like a byte array, is shown as it stands.
        if (v.isString() && !parseNumberText(v.asString()))
            return v.asString();
        if (v.type() == VarType::Binary)
            return CStr(v);
        return formatNumber(v, sections);
    case FormatKind::Date: {
        if (v.isNull())
            return QString();
        if (v.type() != VarType::String)
            return formatDate(CDate(v).serial, sections[0]);
        // A text is read as a date, else as a serial number, else shown as it stands.
        if (const auto serial = parseDateText(v.asString()))
            return formatDate(*serial, sections[0]);
        if (const auto d = parseNumberText(v.asString())) {
            const double serial = toDouble(*d);
            checkSerial(serial);
            return formatDate(serial, sections[0]);
        }
        return v.asString();
    }
    case FormatKind::Text: return formatText(v.isNull() ? QString() : CStr(v), sections);
    }
    return CStr(v);
}

double Int(double d)
{
    return std::floor(d);
}

double Fix(double d)
{
    return std::trunc(d);
}

Date DateSerial(int year, int month, int day)
{
    if (year >= 0 && year <= 99)
        year = windowYear(year);
    // Months and days out of range roll into the neighbouring months and years.
    const qint64 months = qint64(year) * 12 + (qint64(month) - 1);
    const qint64 y = months >= 0 ? months / 12 : -((-months + 11) / 12);
    const int m = int(months - y * 12) + 1;
    if (y < 100 || y > 9999)
        Raise(err::InvalidProcedureCall);
    const qint64 days = QDate(int(y), m, 1).toJulianDay() - epochJulianDay() + (qint64(day) - 1);
    if (days < FirstDay || days > LastDay)
        Raise(err::InvalidProcedureCall);
    return Date{double(days)};
}

Date TimeSerial(int hour, int minute, int second)
{
    const qint64 total = qint64(hour) * 3600 + qint64(minute) * 60 + second;
    // A negative time counts back from midnight into the previous days.
    const qint64 days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    const double serial = makeSerial(days, double((total - days * 86400) * 1000));
    checkSerial(serial);
    return Date{serial};
}

Date Now()
{
    return FromQDateTime(QDateTime::currentDateTime());
}

Date Today()
{
    return Date{std::trunc(Now().serial)};
}

QDateTime ToQDateTime(Date d)
{
    checkSerial(d.serial);
    const SerialParts p = splitSerial(d.serial);
    return QDateTime(QDate::fromJulianDay(epochJulianDay() + p.days),
                     QTime::fromMSecsSinceStartOfDay(int(p.ms)));
}

Date FromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        Raise(err::TypeMismatch);
    const qint64 days = dt.date().toJulianDay() - epochJulianDay();
    if (days < FirstDay || days > LastDay)
        Raise(err::Overflow);
    return Date{makeSerial(days, double(dt.time().msecsSinceStartOfDay()))};
}

int CompareValues(const Variant &a, const Variant &b, bool noCase)
{
    // Null sorts first and equals only Null: the language's "=" would give Null.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull() ? 0 : a.isNull() ? -1 : 1;
    // A NaN has no place among values and equals nothing: any answer would be made up.
    if (isNaN(a) || isNaN(b))
        Raise(err::Overflow);
    if (a.isEmpty() && b.isEmpty())
        return 0;

    enum class Kind { Number, Text };
    auto kindOf = [](const Variant &v) {
        return v.isString() || v.type() == VarType::Binary ? Kind::Text : Kind::Number;
    };
    // Empty is 0 beside a number and "" beside a text.
    if (a.isEmpty())
        return kindOf(b) == Kind::Text ? compareText(QString(), CStr(b), noCase)
                                       : CompareValues(Variant(qint32(0)), b, noCase);
    if (b.isEmpty())
        return -CompareValues(b, a, noCase);

    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    if (ka == Kind::Text && kb == Kind::Text)
        return compareText(CStr(a), CStr(b), noCase);
    if (ka == Kind::Number && kb == Kind::Number) {
        if (isExact(a.type()) && isExact(b.type())) {
            const qint64 x = scaledOf(a);
            const qint64 y = scaledOf(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        // Compared, not subtracted: the difference of two equal infinities is a NaN.
        const double x = numberOf(a);
        const double y = numberOf(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // A number beside a text: the text's value when it has one, else the number comes first.
    const Variant &number = ka == Kind::Number ? a : b;
    const Variant &text = ka == Kind::Number ? b : a;
    const int flip = ka == Kind::Number ? 1 : -1;
    std::optional<Variant> converted;
    if (text.type() == VarType::String) {
        if (number.type() == VarType::Date) {
            if (const auto serial = parseDateText(text.asString()))
                converted = Variant(Date{*serial});
        }
        if (!converted) {
            if (const auto d = parseNumberText(text.asString()))
                converted = Variant(toDouble(*d));
        }
    }
    if (!converted)
        return -flip;
    return flip * CompareValues(number, *converted, noCase);
}

} // namespace runtime
