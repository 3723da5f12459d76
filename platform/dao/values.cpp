// Values between the programs' Variant and SQLite storage (see README.md beside this file).

#include "platform/dao/dao_p.h"

#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dao::detail {

using runtime::Currency;
using runtime::VarType;

namespace {

// Days between 1970-01-01 and a civil date, and back (proleptic Gregorian calendar).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

void civilFromDays(qint64 z, qint64 &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// 1899-12-30, the language's day 0, counted from 1970-01-01.
constexpr qint64 EpochOffset = -25569;

/// "YYYY-MM-DD HH:MM:SS" of a Date serial into `buf` (19 characters); negative serials keep
/// their time as a positive fraction, as the language does. Written by hand: it runs for every
/// date stored.
void isoBytes(double serial, char *buf)
{
    double days = std::trunc(serial);
    const double frac = std::fabs(serial - days);
    qint64 secs = qint64(std::llround(frac * 86400.0));
    if (secs >= 86400) {
        secs -= 86400;
        days += serial < 0 ? -1 : 1;
    }
    qint64 y;
    unsigned m, d;
    civilFromDays(qint64(days) + EpochOffset, y, m, d);
    auto two = [](char *p, unsigned v) {
        p[0] = char('0' + v / 10);
        p[1] = char('0' + v % 10);
    };
    const unsigned yy = unsigned(std::clamp<qint64>(y, 0, 9999));
    buf[0] = char('0' + yy / 1000);
    buf[1] = char('0' + yy / 100 % 10);
    buf[2] = char('0' + yy / 10 % 10);
    buf[3] = char('0' + yy % 10);
    buf[4] = '-';
    two(buf + 5, m);
    buf[7] = '-';
    two(buf + 8, d);
    buf[10] = ' ';
    two(buf + 11, unsigned(secs / 3600));
    buf[13] = ':';
    two(buf + 14, unsigned(secs / 60 % 60));
    buf[16] = ':';
    two(buf + 17, unsigned(secs % 60));
}

// The serials whose ISO text isoBytes writes exactly: 0000-01-01 to 9999-12-31.
constexpr double IsoFirstSerial = -693959;
constexpr double IsoLastSerial = 2958465;

bool isoHolds(double serial)
{
    return std::isfinite(serial) && std::trunc(serial) >= IsoFirstSerial &&
           std::trunc(serial) <= IsoLastSerial;
}

QString isoFromSerial(double serial)
{
    char buf[20];
    isoBytes(serial, buf);
    return QString::fromLatin1(buf, 19);
}

/// The serial of "YYYY-MM-DD[ HH:MM[:SS]]" (also with a "T", fractions of a second ignored).
std::optional<double> serialFromIso(QStringView s)
{
    while (!s.isEmpty() && s.front().isSpace())
        s = s.mid(1);
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    auto digits = [&](qsizetype at, int n, unsigned &out) {
        if (at + n > s.size())
            return false;
        out = 0;
        for (int k = 0; k < n; ++k) {
            const char16_t c = s[at + k].unicode();
            if (c < u'0' || c > u'9')
                return false;
            out = out * 10 + unsigned(c - u'0');
        }
        return true;
    };
    unsigned y, m, d, hh = 0, mm = 0, ss = 0;
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-' || !digits(0, 4, y) || !digits(5, 2, m) ||
        !digits(8, 2, d) || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    static const unsigned monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > monthDays[m - 1] || (m == 2 && d == 29 && !leap))
        return std::nullopt;
    if (s.size() > 10) {
        if ((s[10] != u' ' && s[10] != u'T') || !digits(11, 2, hh) || s.size() < 16 ||
            s[13] != u':' || !digits(14, 2, mm))
            return std::nullopt;
        if (s.size() > 16) {
            if (s[16] != u':' || !digits(17, 2, ss))
                return std::nullopt;
            if (s.size() > 19 && s[19] != u'.')
                return std::nullopt;
        }
        if (hh > 23 || mm > 59 || ss > 59)
            return std::nullopt;
    }
    const double days = double(daysFromCivil(y, m, d) - EpochOffset);
    const double frac = (hh * 3600 + mm * 60 + ss) / 86400.0;
    return days < 0 ? days - frac : days + frac;
}

/// serialFromIso of a column's text. A stored date is short ASCII text: read in place, without
/// making a string of it, as it is read for every date of every record.
std::optional<double> serialFromStored(sqlite3_value *v)
{
    const auto *p = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    constexpr int Short = 32;
    if (p && n <= Short && std::all_of(p, p + n, [](unsigned char c) { return c < 0x80; })) {
        char16_t wide[Short];
        std::copy(p, p + n, wide);
        return serialFromIso(QStringView(wide, n));
    }
    return serialFromIso(p ? QString::fromUtf8(reinterpret_cast<const char *>(p), n) : QString());
}

template <typename F> auto converting(F f) -> decltype(f())
{
    try {
        return f();
    } catch (const runtime::Error &e) {
        if (e.number() == runtime::err::Overflow)
            raise(3349);
        raise(3421);
    }
}

/// A Single or Double holding an infinity read from a file. SQLite stores one (another program
/// may have written it), so such a value copied as it was read into a Single or Double field is
/// kept as it is: that is no conversion. An infinity that a computation gave is an overflow, and
/// a NaN is refused too: SQLite would store a Null in its place.
bool isReadInfinity(const Variant &v)
{
    return v.isFromFile() && ((v.type() == VarType::Double && std::isinf(v.asDouble())) ||
                              (v.type() == VarType::Single && std::isinf(v.asSingle())));
}

} // namespace

// ---------------------------------------------------------------------------------------------

Variant coerce(const Variant &v, const FieldDef &f)
{
    if (v.isNull() || v.isEmpty())
        return Variant::null();
    switch (f.type) {
    case dbBoolean: return converting([&] { return Variant(runtime::CBool(v)); });
    case dbByte: return converting([&] { return Variant(runtime::CByte(v)); });
    case dbInteger: return converting([&] { return Variant(runtime::CInt(v)); });
    case dbLong: return converting([&] { return Variant(runtime::CLng(v)); });
    case dbCurrency: return converting([&] { return Variant(runtime::CCur(v)); });
    case dbSingle:
        if (isReadInfinity(v))
            return Variant::fromFile(
                float(v.type() == VarType::Single ? v.asSingle() : v.asDouble()));
        return converting([&] { return Variant(runtime::CSng(v)); });
    case dbDouble:
        if (isReadInfinity(v))
            return Variant::fromFile(v.type() == VarType::Single ? double(v.asSingle())
                                                                 : v.asDouble());
        return converting([&] { return Variant(runtime::CDbl(v)); });
    case dbDate: return converting([&] { return Variant(runtime::CDate(v)); });
    case dbLongBinary:
        if (v.type() == VarType::Binary)
            return v;
        return converting([&] { return Variant(runtime::CStr(v).toUtf8()); });
    case dbText: {
        QString s = v.isString() ? v.asString() : converting([&] { return runtime::CStr(v); });
        if (f.size > 0 && s.size() > f.size)
            raise(3163);
        return Variant(std::move(s));
    }
    default: // memo and anything else held as text
        if (v.isString())
            return v;
        return converting([&] { return Variant(runtime::CStr(v)); });
    }
}

namespace {

std::optional<Variant> parseDefault(const QString &text, bool &isVolatile)
{
    isVolatile = false;
    QString s = text.trimmed();
    if (s.startsWith(QLatin1Char('=')))
        s = s.mid(1).trimmed();
    if (s.isEmpty())
        return std::nullopt;
    const QChar q = s.front();
    if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && s.size() >= 2 && s.back() == q) {
        QString inner = s.mid(1, s.size() - 2);
        inner.replace(QString(2, q), QString(q));
        return Variant(inner);
    }
    const QString up = s.toUpper();
    if (up == QLatin1String("TRUE") || up == QLatin1String("YES") || up == QLatin1String("ON"))
        return Variant(true);
    if (up == QLatin1String("FALSE") || up == QLatin1String("NO") || up == QLatin1String("OFF"))
        return Variant(false);
    if (up == QLatin1String("NULL"))
        return Variant::null();
    if (up == QLatin1String("NOW()") || up == QLatin1String("DATE()") || up == QLatin1String("TIME()")) {
        isVolatile = true;
        return std::nullopt;
    }
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (number.match(s).hasMatch()) {
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok) {
            if (d == std::trunc(d) && std::fabs(d) < 2147483648.0)
                return Variant(qint32(d));
            return Variant(d);
        }
    }
    return Variant(s); // a bare word such as F stands for its own text
}

} // namespace

Variant evaluateDefault(const FieldDef &f)
{
    bool isVolatile = false;
    std::optional<Variant> v = parseDefault(f.defaultValue, isVolatile);
    if (isVolatile) {
        const QString up = f.defaultValue.trimmed().toUpper();
        if (up.endsWith(QLatin1String("NOW()")))
            v = Variant(runtime::Now());
        else if (up.endsWith(QLatin1String("DATE()")))
            v = Variant(runtime::Today());
        else {
            const double now = runtime::Now().serial;
            v = Variant(runtime::Date{now - std::trunc(now)});
        }
    }
    if (!v)
        return Variant::null();
    try {
        return coerce(*v, f);
    } catch (const runtime::Error &) {
        return Variant::null();
    }
}

bool defaultIsConstant(const FieldDef &f)
{
    bool isVolatile = false;
    parseDefault(f.defaultValue, isVolatile);
    return !isVolatile;
}

QString declaredType(const FieldDef &f)
{
    switch (f.type) {
    case dbBoolean: return QStringLiteral("BOOLEAN");
    case dbByte: return QStringLiteral("BYTE");
    case dbInteger: return QStringLiteral("SMALLINT");
    case dbLong: return QStringLiteral("INTEGER");
    case dbCurrency: return QStringLiteral("CURRENCY");
    case dbSingle: return QStringLiteral("SINGLE");
    case dbDouble: return QStringLiteral("DOUBLE");
    case dbDate: return QStringLiteral("DATETIME");
    case dbText: return QStringLiteral("VARCHAR(%1) COLLATE NOCASE").arg(f.size > 0 ? f.size : 255);
    case dbMemo: return QStringLiteral("LONGTEXT COLLATE NOCASE");
    case dbLongBinary: return QStringLiteral("LONGBINARY");
    default: raise(3259);
    }
}

QString sizeCheck(const FieldDef &f)
{
    if (f.type != dbText)
        return QString();
    return QStringLiteral(" CONSTRAINT %1 CHECK (length(%2) <= %3)")
        .arg(quoteId(QStringLiteral("size:") + f.name), quoteId(f.name),
             QString::number(f.size > 0 ? f.size : 255));
}

void typeFromDeclared(const QString &declared, int &type, qint32 &size)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_ ]*?)\\s*(\\(\\s*(\\d+)\\s*(,\\s*\\d+\\s*)?\\))?\\s*$"));
    const auto m = re.match(declared);
    const QString base = m.hasMatch() ? m.captured(1).toUpper().simplified() : declared.toUpper();
    const int n = m.hasMatch() && !m.captured(3).isEmpty() ? m.captured(3).toInt() : 0;
    size = 0;
    auto is = [&](std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (base == QLatin1String(name))
                return true;
        return false;
    };
    if (is({"BOOLEAN", "BOOL", "BIT", "YESNO", "LOGICAL"}))
        type = dbBoolean;
    else if (is({"BYTE", "TINYINT", "UNSIGNED BYTE"}))
        type = dbByte;
    else if (is({"SMALLINT", "SHORT", "INT2", "INTEGER2"}))
        type = dbInteger;
    else if (is({"INTEGER", "INT", "LONG", "INT4", "INTEGER4", "MEDIUMINT", "BIGINT", "INT8",
                 "COUNTER", "AUTOINCREMENT"}))
        type = dbLong;
    else if (is({"CURRENCY", "MONEY"}))
        type = dbCurrency;
    else if (is({"SINGLE", "FLOAT4", "REAL4"}))
        type = dbSingle;
    else if (is({"DOUBLE", "DOUBLE PRECISION", "FLOAT", "FLOAT8", "REAL", "NUMERIC", "DECIMAL",
                 "NUMBER"}))
        type = dbDouble;
    else if (is({"DATETIME", "DATE", "TIMESTAMP", "TIME"}))
        type = dbDate;
    else if (is({"VARCHAR", "TEXT", "CHAR", "CHARACTER", "NVARCHAR", "NCHAR", "VARYING CHARACTER",
                 "CHARACTER VARYING", "STRING", "ALPHANUMERIC"})) {
        type = dbText;
        size = n > 0 ? qMin(n, 255) : 255;
        if (n > 255)
            type = dbMemo, size = 0;
    } else if (is({"LONGTEXT", "MEMO", "CLOB", "NOTE", "NTEXT", "LONGCHAR"}))
        type = dbMemo;
    else if (is({"LONGBINARY", "BLOB", "BINARY", "VARBINARY", "IMAGE", "OLEOBJECT", "GENERAL"}))
        type = dbLongBinary;
    else if (base.contains(QLatin1String("INT")))
        type = dbLong;
    else if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("TEXT")))
        type = dbText, size = 255;
    else if (base.contains(QLatin1String("REAL")) || base.contains(QLatin1String("FLOA")) ||
             base.contains(QLatin1String("DOUB")))
        type = dbDouble;
    else
        type = dbMemo; // untyped or unknown columns hold whatever text they are given
}

QString sqliteDefault(const FieldDef &f)
{
    bool isVolatile = false;
    const std::optional<Variant> v = parseDefault(f.defaultValue, isVolatile);
    if (!v || isVolatile || v->isNull())
        return QString();
    try {
        const Variant c = coerce(*v, f);
        if (c.isNull())
            return QString();
        switch (f.type) {
        case dbBoolean: return c.asBool() ? QStringLiteral("-1") : QStringLiteral("0");
        case dbByte: return QString::number(c.asByte());
        case dbInteger: return QString::number(c.asInteger());
        case dbLong: return QString::number(c.asLong());
        case dbCurrency: return QString::number(c.asCurrency().toDouble(), 'g', 17);
        case dbSingle: return QString::number(double(c.asSingle()), 'g', 9);
        case dbDouble: return QString::number(c.asDouble(), 'g', 17);
        case dbDate: return QLatin1Char('\'') + isoFromSerial(c.asDate().serial) + QLatin1Char('\'');
        case dbText:
        case dbMemo: {
            QString s = c.asString();
            s.replace(QLatin1Char('\''), QLatin1String("''"));
            return QLatin1Char('\'') + s + QLatin1Char('\'');
        }
        default: return QString();
        }
    } catch (const runtime::Error &) {
        return QString();
    }
}

QString jetDefaultFromSqlite(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty() || s.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return QString();
    if (s.size() >= 2 && s.front() == QLatin1Char('\'') && s.back() == QLatin1Char('\'')) {
        QString inner = s.mid(1, s.size() - 2);
        inner.replace(QLatin1String("''"), QLatin1String("'"));
        inner.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + inner + QLatin1Char('"');
    }
    const QString up = s.toUpper();
    if (up == QLatin1String("CURRENT_TIMESTAMP"))
        return QStringLiteral("Now()");
    if (up == QLatin1String("CURRENT_DATE"))
        return QStringLiteral("Date()");
    if (up == QLatin1String("TRUE"))
        return QStringLiteral("True");
    if (up == QLatin1String("FALSE"))
        return QStringLiteral("False");
    QString bare = s;
    while (bare.startsWith(QLatin1Char('(')) && bare.endsWith(QLatin1Char(')')))
        bare = bare.mid(1, bare.size() - 2).trimmed();
    return bare;
}

// ---------------------------------------------------------------------------------------------
// Binding and reading

void Stmt::bind(int i, const Variant &v, int fieldType)
{
    if (v.isNull() || v.isEmpty()) {
        sqlite3_bind_null(st_, i);
        return;
    }
    switch (v.type()) {
    case VarType::Boolean: sqlite3_bind_int64(st_, i, v.asBool() ? -1 : 0); return;
    case VarType::Byte: sqlite3_bind_int64(st_, i, v.asByte()); return;
    case VarType::Integer: sqlite3_bind_int64(st_, i, v.asInteger()); return;
    case VarType::Long: sqlite3_bind_int64(st_, i, v.asLong()); return;
    case VarType::Currency: {
        const qint64 scaled = v.asCurrency().scaled;
        if (scaled % Currency::Scale == 0)
            sqlite3_bind_int64(st_, i, scaled / Currency::Scale);
        else
            sqlite3_bind_double(st_, i, v.asCurrency().toDouble());
        return;
    }
    case VarType::Single: sqlite3_bind_double(st_, i, double(v.asSingle())); return;
    case VarType::Double: sqlite3_bind_double(st_, i, v.asDouble()); return;
    case VarType::Date: {
        // A serial no date text holds (an infinity another program wrote in a date column) is
        // kept as the number it was read from.
        if (!isoHolds(v.asDate().serial)) {
            sqlite3_bind_double(st_, i, v.asDate().serial);
            return;
        }
        char buf[20];
        isoBytes(v.asDate().serial, buf);
        sqlite3_bind_text(st_, i, buf, 19, SQLITE_TRANSIENT);
        return;
    }
    case VarType::String:
        if (fieldType == dbDate) {
            // Dates compared as stored text.
            if (auto serial = serialFromIso(v.asString())) {
                bindText(i, isoFromSerial(*serial));
                return;
            }
        }
        bindText(i, v.asString());
        return;
    case VarType::Binary: {
        const QByteArray &b = v.asBinary();
        sqlite3_bind_blob(st_, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: sqlite3_bind_null(st_, i); return;
    }
}

namespace {

QString textOf(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

QByteArray blobOf(sqlite3_value *v)
{
    return QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
}

} // namespace

Variant Stmt::column(int i, int fieldType) const
{
    // The column's value taken once and read as it is: every sqlite3_column_ call repeats the
    // statement's checks, and this runs for every value of every record read.
    sqlite3_value *v = sqlite3_column_value(st_, i);
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL)
        return Variant::null();
    switch (fieldType) {
    case dbBoolean:
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
            return Variant(sqlite3_value_double(v) != 0);
        break;
    case dbByte:
    case dbInteger:
    case dbLong:
        if (t == SQLITE_INTEGER) {
            const qint64 n = sqlite3_value_int64(v);
            if (fieldType == dbByte && n >= 0 && n <= 255)
                return Variant(quint8(n));
            if (fieldType == dbInteger && n >= -32768 && n <= 32767)
                return Variant(qint16(n));
            if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
                return Variant(qint32(n));
            return Variant(double(n));
        }
        break;
    case dbCurrency:
        if (t == SQLITE_INTEGER)
            return Variant(Currency::fromScaled(sqlite3_value_int64(v) * Currency::Scale));
        if (t == SQLITE_FLOAT)
            return Variant(Currency::fromDouble(sqlite3_value_double(v)));
        break;
    case dbSingle:
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
            return Variant::fromFile(float(sqlite3_value_double(v)));
        break;
    case dbDouble:
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
            return Variant::fromFile(sqlite3_value_double(v));
        break;
    case dbDate:
        if (t == SQLITE_TEXT) {
            if (auto serial = serialFromStored(v))
                return Variant(runtime::Date{*serial});
        } else if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
            return Variant(runtime::Date{sqlite3_value_double(v)});
        }
        break;
    case dbLongBinary:
        if (t == SQLITE_BLOB)
            return Variant(blobOf(v));
        break;
    case dbText:
    case dbMemo:
        if (t == SQLITE_TEXT)
            return Variant(textOf(v));
        break;
    default: break;
    }
    // A value stored in another form than the field's type: give it as SQLite holds it.
    switch (t) {
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_value_int64(v);
        if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
            return fieldType == dbText || fieldType == dbMemo ? Variant(QString::number(n))
                                                              : Variant(qint32(n));
        return Variant(double(n));
    }
    case SQLITE_FLOAT: return Variant::fromFile(sqlite3_value_double(v));
    case SQLITE_BLOB: return Variant(blobOf(v));
    default: return Variant(textOf(v));
    }
}

} // namespace dao::detail
