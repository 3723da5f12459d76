#pragma once

// Dates as the engine stores them ('YYYY-MM-DD HH:MM:SS' text) and as the language counts them
// (days since 30/12/1899, the fraction being the time of day).

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

namespace dao::sql::detail
{

/// 'YYYY-MM-DD HH:MM:SS'.
QString StorageText(const QDate &d, const QTime &t);
/// The storage text of a serial, rounded to the second; error 6 far outside the calendar.
QString StorageText(double serial);
/// The serial of a day and time; before 30/12/1899 the time still counts away from zero.
double Serial(const QDate &d, const QTime &t);
/// The serial of a text that is exactly a storage date, none for any other text.
std::optional<double> SerialOfStorageText(const QString &text);

} // namespace dao::sql::detail
