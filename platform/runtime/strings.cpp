#include "platform/runtime/strings.h"

#include "platform/runtime/errors.h"

namespace runtime
{

QString LeftChars(const QString &text, qsizetype length)
{
    if (length < 0)
        Raise(err::InvalidProcedureCall);
    if (text.size() <= length)
        return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        --length;
    return text.left(length);
}

QString FirstChar(const QString &text)
{
    if (text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return text.left(2);
    return text.left(1);
}

} // namespace runtime
