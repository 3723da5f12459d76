#pragma once

// Cuts of texts held in UTF-16, where a character beyond the basic plane takes two units.

#include <QString>

namespace runtime
{

/// The first `length` UTF-16 units of a text, one fewer when the cut would fall inside a
/// surrogate pair: a column or buffer of `length` units then holds the characters before it,
/// where half a pair would be stored as a broken character. A negative length raises 5.
QString LeftChars(const QString &text, qsizetype length);

/// The first character of a text, both units of a surrogate pair; "" for an empty text.
QString FirstChar(const QString &text);

} // namespace runtime
