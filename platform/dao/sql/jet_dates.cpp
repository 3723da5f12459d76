#include "platform/dao/sql/jet_dates_p.h"

#include "platform/runtime/errors.h"

#include <cmath>

namespace dao::sql::detail
{

namespace
{
QDate dayZero()
{
    return QDate(1899, 12, 30);
}
} // namespace

QString StorageText(const QDate &d, const QTime &t)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second());
}

QString StorageText(double serial)
{
    if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6)
        runtime::Raise(runtime::err::Overflow);
    double whole = std::trunc(serial);
    qint64 seconds = std::llround(std::fabs(serial - whole) * 86400.0);
    if (seconds >= 86400) { // rounding reached the next day
        whole += serial < 0 ? -1 : 1;
        seconds -= 86400;
    }
    return StorageText(dayZero().addDays(qint64(whole)), QTime(0, 0).addSecs(int(seconds)));
}

double Serial(const QDate &d, const QTime &t)
{
    const double days = double(dayZero().daysTo(d));
    const double fraction = t.msecsSinceStartOfDay() / 86400000.0;
    return days < 0 ? days - fraction : days + fraction;
}

std::optional<double> SerialOfStorageText(const QString &text)
{
    if (text.size() != 19 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-') ||
        text[10] != QLatin1Char(' ') || text[13] != QLatin1Char(':') ||
        text[16] != QLatin1Char(':'))
        return std::nullopt;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    auto number = [&](int from, int length) { return QStringView(text).mid(from, length).toInt(); };
    const QDate d(number(0, 4), number(5, 2), number(8, 2));
    const QTime t(number(11, 2), number(14, 2), number(17, 2));
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return Serial(d, t);
}

} // namespace dao::sql::detail
