#pragma once

// The language's conversions under French conventions, whatever the machine's locale (the
// process locale is never read). Every module that turns values into text or text into values
// goes through these functions, so that the rules below hold everywhere.
//
// | value    | to text (CStr; Format without format) | from text (CDbl, CCur, CDate, CBool...)   |
// |----------|----------------------------------------|------------------------------------------|
// | number   | "12,5", "-0,25", no grouping; Double   | "12,5", " 1 234,5 " (blank, U+00A0 or    |
// |          | 15 and Single 7 significant digits;    | U+202F between whole digits), "-3",      |
// |          | "1E+20", "1E-05" outside 1E-4..1E15    | "3-", "(3)", "1,5E3", "&HFF", "&O17",    |
// |          |                                        | "12 €"; "1.5" is not a number (13)       |
// | Currency | up to 4 decimals, no trailing zeros    | exact, a half rounded away from zero     |
// | Boolean  | "Vrai" / "Faux"; -1 / 0 as a number    | "Vrai", "Faux", "True", "False" in any   |
// |          |                                        | case, or a number: 0 False, else True    |
// | Date     | "dd/mm/yyyy", "dd/mm/yyyy hh:nn:ss",   | "d/m/yyyy", "dd/mm/yy" (00-29 -> 20xx,   |
// |          | "hh:nn:ss" when the whole part is 0    | 30-99 -> 19xx), "dd/mm" (this year), "/" |
// |          |                                        | "-" or "." between, "yyyy-mm-dd", then   |
// |          |                                        | " hh:nn[:ss]"; a time alone; a day and   |
// |          |                                        | month that only fit swapped are swapped  |
// | Empty    | ""                                     | -                                        |
// | Null     | error 94                               | -                                        |
//
// Empty converts to 0, "" and False. Whole numbers round a half to the even neighbour (CInt(2.5)
// is 2); Format rounds a half away from zero. Date serials count days from 30/12/1899; before it
// the whole part is the day and the fraction the time forwards (-1,5 is 29/12/1899 12:00:00).
// A NaN or an infinite Single or Double converts to no number: CDbl, CSng, CCur, CDate, CBool
// and the whole numbers raise 6, as for a value out of range; CStr and Format (whatever the
// format but a text one) show it as "1,#INF", "-1,#INF" or "-1,#IND"; CompareValues orders an
// infinity beyond every number and raises 6 for a NaN. Failures raise the language's run-time
// errors: 13 type mismatch, 6 overflow, 94 invalid use of Null, 5 for an argument out of range.

#include "platform/runtime/variant.h"

#include <QDateTime>
#include <QString>

namespace runtime {

QString CStr(const Variant &v);
bool CBool(const Variant &v);
quint8 CByte(const Variant &v);
qint16 CInt(const Variant &v);
qint32 CLng(const Variant &v);
float CSng(const Variant &v);
double CDbl(const Variant &v);
Currency CCur(const Variant &v);
Date CDate(const Variant &v);

/// Leading number of a text with "." as decimal point whatever the locale; blanks, tabs and
/// line feeds anywhere are passed over ("1 000" is 1000); an exponent with E or D; "&H"/"&O"
/// read hexadecimal and octal (&HFFFF is -1, as a 16-bit literal); reading stops at the first
/// other character; no number gives 0. Beyond a double's range: error 6.
double Val(const QString &text);

/// True for numbers, Booleans, Empty and a text that CDbl reads; false for dates and Null.
bool IsNumeric(const Variant &v);
/// True for a Date and a text that CDate reads as a date or time (not for a number).
bool IsDate(const Variant &v);

/// The language's Format. An empty format gives the value's plain text (CStr; "" for Null).
/// Number formats ("0.00", "#,0.000", "00", "#,0;;#"): "0" and "#" digit placeholders, "." the
/// decimal comma, "," between placeholders groups thousands with a blank and after the last
/// one divides by 1000, "%", "E+00", literals in quotes or after "\"; up to four sections
/// positive;negative;zero;Null, an empty one taking the first's; a half rounds away from zero.
/// Date formats ("dd/mm/yy", "ddmmyyyy", "hhmm", "hh:nn", "yyyy"): d dd ddd dddd ddddd dddddd,
/// m mm mmm mmmm (minutes right after an hour), yy yyyy y q w ww, h hh n nn s ss, AM/PM, c,
/// ttttt, French day and month names. Text formats: @ & < > !. The named formats ("Fixed",
/// "Standard", "Percent", "Short Date", "Yes/No", ...) are read too. A text that the format's
/// kind cannot read comes back unchanged.
QString Format(const Variant &v, const QString &format = QString());

/// Whole-number part towards minus infinity (Int) and towards zero (Fix).
double Int(double d);
double Fix(double d);

// Dates
/// A year from 0 to 99 is read as a two-digit year; months and days out of range roll into
/// the neighbouring months and years (month 13 is January of the next year, day 0 the last
/// day of the previous month). Outside 01/01/0100 - 31/12/9999: error 5.
Date DateSerial(int year, int month, int day);
/// Hours, minutes and seconds out of range roll over; a negative total counts back from
/// 30/12/1899 00:00.
Date TimeSerial(int hour, int minute, int second);
/// The local date and time, and the local date alone.
Date Now();
Date Today();
/// Serial <-> local date and time to the millisecond, without time zone shifts. An invalid
/// QDateTime raises 13, a serial or date outside the language's range 6.
QDateTime ToQDateTime(Date d);
Date FromQDateTime(const QDateTime &dt);

/// The language's comparison of two values for sorting and tests, -1, 0 or 1: numbers (Boolean
/// and Date included) by value, texts by UTF-16 code or, when `noCase`, without regard to case;
/// Empty is 0 or "" beside the other; a number beside a text compares with the text's value
/// (a date's with a date text), and comes first when the text has none. The language's "="
/// gives Null for a Null operand, so callers test Null first; here Null sorts before every
/// other value and equals only Null. An infinity sorts beyond every number and equals itself; a
/// NaN, which has no place and equals nothing, raises 6.
int CompareValues(const Variant &a, const Variant &b, bool noCase = false);

} // namespace runtime
