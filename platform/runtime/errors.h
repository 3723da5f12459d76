#pragma once

#include <QString>

#include <exception>
#include <string>

namespace runtime
{

/// A run-time error: the language's (5, 6, 13, 94, ...) and the database engine's (3022, ...)
/// share one numbering, as they did for the programs.
class Error : public std::exception
{
public:
    Error(int number, QString description);
    int number() const { return number_; }
    const QString &description() const { return description_; }
    const char *what() const noexcept override { return what_.c_str(); }

private:
    int number_;
    QString description_;
    std::string what_;
};

/// The French description of an error number, "" when the number is unknown.
QString ErrorDescription(int number);

/// Raises error `number` with its description from the table. `detail` replaces the "|" in
/// descriptions that name an object (a file, a field).
[[noreturn]] void Raise(int number, const QString &detail = QString());

/// The current error, as the language's Err object: set by an error handler, read by the
/// error display, cleared by it.
class ErrObject
{
public:
    int Number = 0;
    QString Description;

    void Clear()
    {
        Number = 0;
        Description.clear();
    }
    /// Records a caught error as the current one.
    void Set(const Error &e)
    {
        Number = e.number();
        Description = e.description();
    }
    void Set(int number, const QString &description = QString());
};

/// The process's current error.
ErrObject &Err();

/// Runs `f` and drops a run-time error it raises, as a statement run under "resume next": what
/// it was setting keeps the value it held.
template <typename F> void IgnoreError(F &&f)
{
    try {
        f();
    } catch (const Error &) {
    }
}

/// Common error numbers, by their meaning.
namespace err
{
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int DivisionByZero = 11;
inline constexpr int TypeMismatch = 13;
inline constexpr int FileNotFound = 53;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int ObjectNotSet = 91;
inline constexpr int InvalidUseOfNull = 94;
inline constexpr int ArgumentNotOptional = 449;
inline constexpr int WrongNumberOfArguments = 450;
inline constexpr int KeyAlreadyInCollection = 457;
} // namespace err

} // namespace runtime
