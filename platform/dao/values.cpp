// Values between the programs' Variant and SQLite storage (see README.md beside this file).

#include "platform/dao/dao_p.h"

#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace dao::detail {

using runtime::Currency;
using runtime::VarType;

namespace {

const QDate Epoch(1899, 12, 30);

/// "YYYY-MM-DD HH:MM:SS" of a Date serial; negative serials keep their time as a positive
/// fraction, as the language does.
QString isoFromSerial(double serial)
{
    double days = std::trunc(serial);
    double frac = std::fabs(serial - days);
    qint64 secs = qint64(std::llround(frac * 86400.0));
    if (secs >= 86400) {
        secs -= 86400;
        days += serial < 0 ? -1 : 1;
    }
    const QDate d = Epoch.addDays(qint64(days));
    const QTime t = QTime(0, 0).addSecs(int(secs));
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           t.toString(QStringLiteral("HH:mm:ss"));
}

std::optional<double> serialFromIso(const QString &text)
{
    const QString s = text.trimmed();
    if (s.size() < 10 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-'))
        return std::nullopt;
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    int secs = 0;
    if (s.size() > 10) {
        QString rest = s.mid(11);
        const int dot = rest.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            rest = rest.left(dot);
        QTime t = QTime::fromString(rest, QStringLiteral("HH:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(rest, QStringLiteral("HH:mm"));
        if (!t.isValid())
            return std::nullopt;
        secs = t.msecsSinceStartOfDay() / 1000;
    }
    const double days = double(Epoch.daysTo(d));
    const double frac = secs / 86400.0;
    return days < 0 ? days - frac : days + frac;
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
    case dbSingle: return converting([&] { return Variant(runtime::CSng(v)); });
    case dbDouble: return converting([&] { return Variant(runtime::CDbl(v)); });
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
    case VarType::Date: bindText(i, isoFromSerial(v.asDate().serial)); return;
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

Variant Stmt::column(int i, int fieldType) const
{
    const int t = sqlite3_column_type(st_, i);
    if (t == SQLITE_NULL)
        return Variant::null();
    switch (fieldType) {
    case dbBoolean:
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
            return Variant(sqlite3_column_double(st_, i) != 0);
        break;
    case dbByte:
    case dbInteger:
    case dbLong:
        if (t == SQLITE_INTEGER) {
            const qint64 n = sqlite3_column_int64(st_, i);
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
            return Variant(Currency::fromScaled(sqlite3_column_int64(st_, i) * Currency::Scale));
        if (t == SQLITE_FLOAT)
            return Variant(Currency::fromDouble(sqlite3_column_double(st_, i)));
        break;
    case dbSingle:
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
            return Variant(float(sqlite3_column_double(st_, i)));
        break;
    case dbDouble:
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
            return Variant(sqlite3_column_double(st_, i));
        break;
    case dbDate:
        if (t == SQLITE_TEXT) {
            if (auto serial = serialFromIso(columnText(i)))
                return Variant(runtime::Date{*serial});
        } else if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
            return Variant(runtime::Date{sqlite3_column_double(st_, i)});
        }
        break;
    case dbLongBinary:
        if (t == SQLITE_BLOB) {
            const void *p = sqlite3_column_blob(st_, i);
            return Variant(QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(st_, i)));
        }
        break;
    case dbText:
    case dbMemo:
        if (t == SQLITE_TEXT)
            return Variant(columnText(i));
        break;
    default: break;
    }
    // A value stored in another form than the field's type: give it as SQLite holds it.
    switch (t) {
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_column_int64(st_, i);
        if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
            return fieldType == dbText || fieldType == dbMemo ? Variant(QString::number(n))
                                                              : Variant(qint32(n));
        return Variant(double(n));
    }
    case SQLITE_FLOAT: return Variant(sqlite3_column_double(st_, i));
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(st_, i);
        return Variant(QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(st_, i)));
    }
    default: return Variant(columnText(i));
    }
}

} // namespace dao::detail
