#pragma once

// Cuts of texts held in UTF-16, where a character beyond the basic plane takes two units and what
// a reader sees as one character may take several code points (a letter and its accent, an emoji
// joined to others, a flag's pair of letters).

#include <QString>

namespace runtime
{

/// The first characters of a text that fit in `length` UTF-16 units, cut where one character as a
/// reader sees it ends: a character that straddles the limit is left out whole, so that a column
/// or buffer of `length` units never holds half of one (a broken pair, an accent without its
/// letter, half a flag). A negative length raises 5.
QString LeftChars(const QString &text, qsizetype length);

/// The first character of a text as a reader sees it, whole (both units of a pair, a letter with
/// its accents); "" for an empty text.
QString FirstChar(const QString &text);

} // namespace runtime
