#pragma once

// The language's conversions under French conventions ("12,5", "Vrai"/"Faux", dd/mm/yyyy),
// whatever the machine's locale. Failures raise the language's run-time errors
// (13 type mismatch, 6 overflow, 94 invalid use of Null).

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

/// Leading number of a text with "." as decimal point; blanks anywhere are passed over;
/// "&H"/"&O" prefixes read hexadecimal and octal; no number gives 0.
double Val(const QString &text);

bool IsNumeric(const Variant &v);
bool IsDate(const Variant &v);

/// The language's Format with a format text ("0.00", "#,0.000", "00", "dd/mm/yy", "ddmmyyyy",
/// "hhmm", "#,0;;#", ...); an empty format gives the value's plain text.
QString Format(const Variant &v, const QString &format = QString());

/// Whole-number part towards minus infinity (Int) and towards zero (Fix).
double Int(double d);
double Fix(double d);

// Dates
Date DateSerial(int year, int month, int day);
Date TimeSerial(int hour, int minute, int second);
Date Now();
Date Today();
QDateTime ToQDateTime(Date d);
Date FromQDateTime(const QDateTime &dt);

/// The language's "=" between two values for sorting and tests: numbers by value, texts
/// without regard to case when `noCase`. Null compares as unknown: callers test it first.
int CompareValues(const Variant &a, const Variant &b, bool noCase = false);

} // namespace runtime
