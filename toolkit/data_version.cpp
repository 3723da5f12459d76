#include "toolkit/data_version.h"

#include "platform/files/text_file.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

namespace toolkit
{

namespace
{

/// The language's Trim: blanks only, not tabs.
QString trimBlanks(const QString &s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && s.at(last - 1) == QLatin1Char(' '))
        --last;
    return s.mid(first, last - first);
}

/// A partial sum rounded to 32 bits as CLng rounds it (a half to the even neighbour); raises 6
/// outside the range.
qint32 roundLong(double value)
{
    return runtime::CLng(runtime::Variant(value));
}

} // namespace

qint32 NumeroVersion(const QString &text)
{
    qint32 v = 0;
    try {
        if (text.isEmpty())
            return 0;
        QString s = text;
        if (const qsizetype colon = s.indexOf(QLatin1Char(':')); colon >= 0)
            s = s.mid(colon + 1);
        s = trimBlanks(s);

        const qsizetype p1 = s.indexOf(QLatin1Char('.'));
        if (p1 < 0)
            return roundLong(runtime::Val(s));
        v = roundLong(runtime::Val(s.left(p1)) * 10000);

        const QString r = trimBlanks(s.mid(p1 + 1));
        const qsizetype p2 = r.indexOf(QLatin1Char('.'));
        if (p2 < 0)
            return v;
        v = roundLong(runtime::Val(r.left(p2)) * 1000 + v);

        const QString r2 = trimBlanks(r.mid(p2 + 1));
        if (!r2.isEmpty())
            v = roundLong(v + runtime::Val(r2));
    } catch (const runtime::Error &) {
        // The sum reached before the failing part stands.
    }
    return v;
}

qint32 LitVersionDonnees(const QString &path)
{
    try {
        files::TextReader file(path);
        file.LineInput(); // the company's name
        if (file.AtEnd())
            return 0;
        return NumeroVersion(file.LineInput());
    } catch (const runtime::Error &) {
        // Missing, unreadable or empty file: no version.
        return 0;
    }
}

} // namespace toolkit
