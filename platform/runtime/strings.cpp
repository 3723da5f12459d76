#include "platform/runtime/strings.h"

#include "platform/runtime/errors.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace runtime
{

QString LeftChars(const QString &text, qsizetype length)
{
    if (length < 0)
        Raise(err::InvalidProcedureCall);
    if (text.size() <= length)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(length);
    if (!graphemes.isAtBoundary())
        length = std::max<qsizetype>(graphemes.toPreviousBoundary(), 0);
    return text.left(length);
}

QString FirstChar(const QString &text)
{
    if (text.isEmpty())
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    return end > 0 ? text.left(end) : text;
}

} // namespace runtime
