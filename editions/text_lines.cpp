#include "editions/text_lines_p.h"

#include <QRegularExpression>

namespace editions::detail
{

QStringList Tokens(const QString &line)
{
    QStringList tokens;
    QString current;
    bool inToken = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            current += c;
            if (c == QLatin1Char('\\') && i + 1 < line.size())
                current += line.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (c.isSpace()) {
            if (inToken)
                tokens.append(current);
            current.clear();
            inToken = false;
            continue;
        }
        if (!inToken && c == QLatin1Char('#'))
            break;
        inToken = true;
        current += c;
        if (c == QLatin1Char('"'))
            quoted = true;
    }
    if (inToken)
        tokens.append(current);
    return tokens;
}

bool IsQuoted(const QString &token)
{
    return token.size() >= 2 && token.front() == QLatin1Char('"') &&
           token.back() == QLatin1Char('"');
}

QString Unquote(const QString &token)
{
    if (!IsQuoted(token))
        return token;
    QString out;
    const QString inner = token.mid(1, token.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (c != QLatin1Char('\\') || i + 1 == inner.size()) {
            out += c;
            continue;
        }
        const QChar e = inner.at(++i);
        if (e == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (e == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else
            out += e;
    }
    return out;
}

QStringList ExpandRange(const QString &name)
{
    static const QRegularExpression range(QStringLiteral("^(.*)\\{(\\d+)\\.\\.(\\d+)\\}(.*)$"));
    const QRegularExpressionMatch m = range.match(name);
    if (!m.hasMatch())
        return name.contains(QLatin1Char('{')) ? QStringList() : QStringList{name};
    const int from = m.captured(2).toInt();
    const int to = m.captured(3).toInt();
    if (to < from || to - from > 100)
        return {};
    QStringList names;
    for (int i = from; i <= to; ++i)
        names.append(m.captured(1) + QString::number(i) + m.captured(4));
    return names;
}

} // namespace editions::detail
