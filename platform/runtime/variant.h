#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <compare>
#include <variant>

namespace runtime {

/// The language's type codes (VarType), kept so that callers can test them by number.
enum class VarType : int {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Boolean = 11,
    Byte = 17,
    Binary = 8209, // array of bytes
};

/// Exact fixed-point money: the value times 10,000 in 64 bits.
struct Currency {
    qint64 scaled = 0;

    static constexpr qint64 Scale = 10000;
    static Currency fromScaled(qint64 s) { return Currency{s}; }
    /// Rounds to 4 decimals, half away from zero; raises error 6 (overflow) outside the range.
    static Currency fromDouble(double d);
    double toDouble() const { return double(scaled) / double(Scale); }
    auto operator<=>(const Currency &) const = default;
};

/// The language's Date: days since 30 December 1899, the fraction being the time of day.
struct Date {
    double serial = 0;
    auto operator<=>(const Date &) const = default;
};

/// Tags for the two value-less kinds.
struct EmptyTag {
    bool operator==(const EmptyTag &) const = default;
};
struct NullTag {
    bool operator==(const NullTag &) const = default;
};

/// A Single or Double as a variant holds it, with whether it was read from a file as it is.
template <typename T> struct Real {
    T value = 0;
    bool fromFile = false;
    bool operator==(const Real &o) const { return value == o.value; }
};

/// A value as the programs' language had it: Empty, Null, Boolean, Byte, Integer (16-bit),
/// Long (32-bit), Currency, Single, Double, Date, String or binary.
class Variant {
public:
    Variant() = default;
    Variant(EmptyTag) {}
    Variant(NullTag) : v_(NullTag{}) {}
    Variant(bool b) : v_(b) {}
    Variant(quint8 b) : v_(b) {}
    Variant(qint16 i) : v_(i) {}
    Variant(qint32 l) : v_(l) {}
    Variant(Currency c) : v_(c) {}
    Variant(float f) : v_(Real<float>{f}) {}
    Variant(double d) : v_(Real<double>{d}) {}
    Variant(Date d) : v_(d) {}
    Variant(const QString &s) : v_(s) {}
    Variant(QString &&s) : v_(std::move(s)) {}
    Variant(const char *s) : v_(QString::fromUtf8(s)) {}
    Variant(const QByteArray &b) : v_(b) {}

    static Variant null() { return Variant(NullTag{}); }
    static Variant empty() { return Variant(); }
    /// A Single or Double read from a file. Where that very value is stored again, an infinity
    /// (which another program may have written) is kept; one that a computation gave is not.
    static Variant fromFile(float f) { return Variant(Real<float>{f, true}); }
    static Variant fromFile(double d) { return Variant(Real<double>{d, true}); }

    VarType type() const;
    bool isEmpty() const { return std::holds_alternative<EmptyTag>(v_); }
    bool isNull() const { return std::holds_alternative<NullTag>(v_); }
    bool isString() const { return std::holds_alternative<QString>(v_); }
    /// True for Byte, Integer, Long, Currency, Single, Double (not Boolean, not Date).
    bool isNumber() const;

    // Direct access; the caller has tested the type. Use the conversions for anything else.
    bool asBool() const { return std::get<bool>(v_); }
    quint8 asByte() const { return std::get<quint8>(v_); }
    qint16 asInteger() const { return std::get<qint16>(v_); }
    qint32 asLong() const { return std::get<qint32>(v_); }
    Currency asCurrency() const { return std::get<Currency>(v_); }
    float asSingle() const { return std::get<Real<float>>(v_).value; }
    double asDouble() const { return std::get<Real<double>>(v_).value; }
    Date asDate() const { return std::get<Date>(v_); }
    const QString &asString() const { return std::get<QString>(v_); }
    const QByteArray &asBinary() const { return std::get<QByteArray>(v_); }

    /// True for a Single or Double made by fromFile and copied since, never computed.
    bool isFromFile() const
    {
        if (const auto *f = std::get_if<Real<float>>(&v_))
            return f->fromFile;
        const auto *d = std::get_if<Real<double>>(&v_);
        return d && d->fromFile;
    }

    /// Same type and same value (a strict identity, not the language's "=").
    bool operator==(const Variant &o) const { return v_ == o.v_; }

private:
    template <typename T> explicit Variant(Real<T> r) : v_(r) {}

    std::variant<EmptyTag, NullTag, bool, quint8, qint16, qint32, Currency, Real<float>,
                 Real<double>, Date, QString, QByteArray>
        v_;
};

} // namespace runtime
