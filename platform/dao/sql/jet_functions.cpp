#include "platform/dao/sql/jet_functions.h"

#include "platform/dao/sql/jet_dates_p.h"

#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QString>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace dao::sql
{

namespace
{

constexpr int ErrInvalidPattern = 93;

// ---- values in and out

std::optional<QString> textOf(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return runtime::CStr(runtime::Variant(sqlite3_value_double(v)));
    case SQLITE_BLOB:
        return QString::fromUtf8(static_cast<const char *>(sqlite3_value_blob(v)),
                                 sqlite3_value_bytes(v));
    default: {
        const void *data = sqlite3_value_text16(v);
        const int bytes = sqlite3_value_bytes16(v);
        return data ? QString(static_cast<const QChar *>(data), bytes / 2) : QString();
    }
    }
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    if (s.isEmpty())
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC); // never Null for an empty text
    else
        sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

// A whole-number argument (a length, a position) as the language takes it: rounded half to
// even, Null refused.
qint64 wholeArgument(sqlite3_value *v)
{
    double d = 0;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: runtime::Raise(runtime::err::InvalidUseOfNull);
    case SQLITE_INTEGER: return sqlite3_value_int64(v);
    case SQLITE_FLOAT: d = sqlite3_value_double(v); break;
    default: d = runtime::CDbl(runtime::Variant(*textOf(v))); break;
    }
    d = std::nearbyint(d);
    if (!std::isfinite(d) || d > 2147483647.0 || d < -2147483648.0)
        runtime::Raise(runtime::err::Overflow);
    return qint64(d);
}

// A date as stored.
std::optional<double> storedDateSerial(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) != 19)
        return std::nullopt;
    return detail::SerialOfStorageText(*textOf(v));
}

// ---- numbers for + and -

struct Number {
    bool whole = false;
    qint64 i = 0;
    double d = 0;
    double real() const { return whole ? double(i) : d; }
};

Number numberOf(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Number{true, sqlite3_value_int64(v), 0};
    case SQLITE_FLOAT: return Number{false, 0, sqlite3_value_double(v)};
    default: {
        const double d = runtime::CDbl(runtime::Variant(*textOf(v))); // 13 when no number
        return Number{false, 0, d};
    }
    }
}

void resultNumber(sqlite3_context *ctx, const Number &n)
{
    if (n.whole)
        sqlite3_result_int64(ctx, n.i);
    else
        sqlite3_result_double(ctx, n.d);
}

Number add(const Number &a, const Number &b, int sign)
{
    if (a.whole && b.whole) {
        qint64 r = 0;
        const bool overflow =
            sign > 0 ? __builtin_add_overflow(a.i, b.i, &r) : __builtin_sub_overflow(a.i, b.i, &r);
        if (!overflow)
            return Number{true, r, 0};
    }
    return Number{false, 0, a.real() + sign * b.real()};
}

// ---- LIKE

// One element of a pattern: each but Any consumes one character.
struct PatternItem {
    enum Kind { Char, One, Digit, Set, Any } kind;
    QChar c;
    std::vector<std::pair<QChar, QChar>> ranges;
    bool negated = false;
};

struct Pattern {
    QString source;
    std::vector<PatternItem> items;
};

Pattern compilePattern(const QString &p)
{
    Pattern out;
    out.source = p;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == QLatin1Char('*')) {
            if (out.items.empty() || out.items.back().kind != PatternItem::Any)
                out.items.push_back(PatternItem{PatternItem::Any, {}, {}, false});
        } else if (c == QLatin1Char('?')) {
            out.items.push_back(PatternItem{PatternItem::One, {}, {}, false});
        } else if (c == QLatin1Char('#')) {
            out.items.push_back(PatternItem{PatternItem::Digit, {}, {}, false});
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = p.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                runtime::Raise(ErrInvalidPattern);
            PatternItem item{PatternItem::Set, {}, {}, false};
            qsizetype j = i + 1;
            if (j < close && p[j] == QLatin1Char('!') && j + 1 < close) {
                item.negated = true;
                ++j;
            }
            for (; j < close; ++j) {
                if (j + 2 < close && p[j + 1] == QLatin1Char('-')) {
                    if (p[j + 2] < p[j])
                        runtime::Raise(ErrInvalidPattern);
                    item.ranges.emplace_back(p[j], p[j + 2]);
                    j += 2;
                } else {
                    item.ranges.emplace_back(p[j], p[j]);
                }
            }
            if (!item.ranges.empty()) // "[]" stands for nothing
                out.items.push_back(std::move(item));
            i = close;
        } else {
            out.items.push_back(PatternItem{PatternItem::Char, c, {}, false});
        }
    }
    return out;
}

bool sameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

bool inRange(QChar c, QChar lo, QChar hi)
{
    auto within = [](QChar x, QChar l, QChar h) { return x >= l && x <= h; };
    return within(c, lo, hi) || within(c.toLower(), lo.toLower(), hi.toLower()) ||
           within(c.toUpper(), lo.toUpper(), hi.toUpper());
}

bool matchesOne(const PatternItem &item, QChar c)
{
    switch (item.kind) {
    case PatternItem::Char: return sameLetter(item.c, c);
    case PatternItem::One: return true;
    case PatternItem::Digit: return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    case PatternItem::Set: {
        bool found = false;
        for (const auto &[lo, hi] : item.ranges) {
            if (inRange(c, lo, hi)) {
                found = true;
                break;
            }
        }
        return found != item.negated;
    }
    case PatternItem::Any: break;
    }
    return false;
}

// Backtracks to the last "*" only: every other element takes exactly one character.
bool matches(const std::vector<PatternItem> &items, const QString &s)
{
    const size_t none = std::numeric_limits<size_t>::max();
    size_t ti = 0, si = 0, starItem = none, starText = 0;
    const size_t n = size_t(s.size());
    while (si < n) {
        if (ti < items.size() && items[ti].kind == PatternItem::Any) {
            starItem = ti++;
            starText = si;
        } else if (ti < items.size() && matchesOne(items[ti], s[qsizetype(si)])) {
            ++ti;
            ++si;
        } else if (starItem != none) {
            ti = starItem + 1;
            si = ++starText;
        } else {
            return false;
        }
    }
    while (ti < items.size() && items[ti].kind == PatternItem::Any)
        ++ti;
    return ti == items.size();
}

// ---- the functions

using Body = void (*)(sqlite3_context *, int, sqlite3_value **);

template <Body F> void guarded(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    try {
        F(ctx, argc, argv);
    } catch (const runtime::Error &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void jetLike(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const std::optional<QString> value = textOf(argv[0]);
    const std::optional<QString> pattern = textOf(argv[1]);
    if (!value || !pattern) {
        sqlite3_result_null(ctx);
        return;
    }
    // A constant pattern is compiled once per statement; SQLite keeps it with the statement.
    if (const auto *kept = static_cast<const Pattern *>(sqlite3_get_auxdata(ctx, 1));
        kept && kept->source == *pattern) {
        sqlite3_result_int(ctx, matches(kept->items, *value) ? 1 : 0);
        return;
    }
    auto compiled = std::make_unique<Pattern>(compilePattern(*pattern));
    const bool result = matches(compiled->items, *value);
    sqlite3_set_auxdata(ctx, 1, compiled.release(), [](void *p) {
        std::unique_ptr<Pattern>(static_cast<Pattern *>(p)); // SQLite hands the pattern back
    });
    sqlite3_result_int(ctx, result ? 1 : 0);
}

void jetConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    QString out;
    bool allNull = true;
    for (int i = 0; i < argc; ++i) {
        if (const std::optional<QString> t = textOf(argv[i])) {
            out += *t;
            allNull = false;
        }
    }
    if (allNull)
        sqlite3_result_null(ctx);
    else
        resultText(ctx, out);
}

void jetAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::optional<double> da = storedDateSerial(argv[0]);
    const std::optional<double> db = storedDateSerial(argv[1]);
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        resultText(ctx, *textOf(argv[0]) + *textOf(argv[1]));
    } else if (da) {
        resultText(ctx, detail::StorageText(*da + numberOf(argv[1]).real()));
    } else if (db) {
        resultText(ctx, detail::StorageText(numberOf(argv[0]).real() + *db));
    } else {
        resultNumber(ctx, add(numberOf(argv[0]), numberOf(argv[1]), 1));
    }
}

void jetSub(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::optional<double> da = storedDateSerial(argv[0]);
    const std::optional<double> db = storedDateSerial(argv[1]);
    if (da && db)
        sqlite3_result_double(ctx, *da - *db);
    else if (da)
        resultText(ctx, detail::StorageText(*da - numberOf(argv[1]).real()));
    else if (db)
        sqlite3_result_double(ctx, numberOf(argv[0]).real() - *db);
    else
        resultNumber(ctx, add(numberOf(argv[0]), numberOf(argv[1]), -1));
}

enum class Side { Left, Right };

template <Side S> void jetSide(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const qint64 n = wholeArgument(argv[1]);
    if (n < 0)
        runtime::Raise(runtime::err::InvalidProcedureCall);
    const std::optional<QString> s = textOf(argv[0]);
    if (!s) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, S == Side::Left ? s->left(n) : s->right(n));
}

void jetMid(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const qint64 start = wholeArgument(argv[1]);
    const qint64 length = argc > 2 ? wholeArgument(argv[2]) : -1;
    if (start < 1 || (argc > 2 && length < 0))
        runtime::Raise(runtime::err::InvalidProcedureCall);
    const std::optional<QString> s = textOf(argv[0]);
    if (!s) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, start > s->size() ? QString() : s->mid(start - 1, length));
}

void jetLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (const std::optional<QString> s = textOf(argv[0]))
        sqlite3_result_int64(ctx, s->size());
    else
        sqlite3_result_null(ctx);
}

// Text functions: Null gives Null.
template <QString (*F)(const QString &)>
void jetText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (const std::optional<QString> s = textOf(argv[0]))
        resultText(ctx, F(*s));
    else
        sqlite3_result_null(ctx);
}

// The language trims blanks only, not tabs or line ends.
QString trimLeft(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}
QString trimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}
QString trimBoth(const QString &s)
{
    return trimLeft(trimRight(s));
}
QString upper(const QString &s)
{
    return s.toUpper();
}
QString lower(const QString &s)
{
    return s.toLower();
}

void jetFormat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    runtime::Variant v;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER: {
        const qint64 i = sqlite3_value_int64(argv[0]);
        if (i >= std::numeric_limits<qint32>::min() && i <= std::numeric_limits<qint32>::max())
            v = runtime::Variant(qint32(i));
        else
            v = runtime::Variant(double(i));
        break;
    }
    case SQLITE_FLOAT: v = runtime::Variant(sqlite3_value_double(argv[0])); break;
    default:
        if (const std::optional<double> serial = storedDateSerial(argv[0]))
            v = runtime::Variant(runtime::Date{*serial});
        else
            v = runtime::Variant(*textOf(argv[0]));
        break;
    }
    const QString format = argc > 1 ? textOf(argv[1]).value_or(QString()) : QString();
    resultText(ctx, runtime::Format(v, format));
}

void jetNow(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, detail::StorageText(runtime::Now().serial));
}

void jetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, detail::StorageText(std::trunc(runtime::Today().serial)));
}

} // namespace

void RegisterJetFunctions(sqlite3 *db)
{
    struct Entry {
        const char *name;
        int args;
        Body body;
        bool deterministic;
    };
    static const Entry entries[] = {
        {"jet_like", 2, guarded<jetLike>, true},
        {"jet_concat", -1, guarded<jetConcat>, true},
        {"jet_add", 2, guarded<jetAdd>, true},
        {"jet_sub", 2, guarded<jetSub>, true},
        {"jet_left", 2, guarded<jetSide<Side::Left>>, true},
        {"jet_right", 2, guarded<jetSide<Side::Right>>, true},
        {"jet_mid", 2, guarded<jetMid>, true},
        {"jet_mid", 3, guarded<jetMid>, true},
        {"jet_len", 1, guarded<jetLen>, true},
        {"jet_trim", 1, guarded<jetText<trimBoth>>, true},
        {"jet_ltrim", 1, guarded<jetText<trimLeft>>, true},
        {"jet_rtrim", 1, guarded<jetText<trimRight>>, true},
        {"jet_ucase", 1, guarded<jetText<upper>>, true},
        {"jet_lcase", 1, guarded<jetText<lower>>, true},
        {"jet_format", 1, guarded<jetFormat>, true},
        {"jet_format", 2, guarded<jetFormat>, true},
        {"jet_now", 0, guarded<jetNow>, false},
        {"jet_date", 0, guarded<jetDate>, false},
    };
    for (const Entry &e : entries) {
        const int flags =
            SQLITE_UTF8 | (e.deterministic ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : 0);
        sqlite3_create_function_v2(db, e.name, e.args, flags, nullptr, e.body, nullptr, nullptr,
                                   nullptr);
    }
}

} // namespace dao::sql
