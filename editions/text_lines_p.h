#pragma once

// The line syntax shared by the schema and row texts: blank-separated tokens, double quotes
// keeping blanks inside one token, "#" at the start of a token beginning a comment.

#include <QString>
#include <QStringList>

namespace editions::detail
{

/// The tokens of one line, each as written (quotes kept).
QStringList Tokens(const QString &line);

/// A token's value: the text between its quotes with \t, \r, \n, \\ and \" read as the
/// characters they stand for; a token without quotes as it stands.
QString Unquote(const QString &token);

/// True when the token was written between quotes.
bool IsQuoted(const QString &token);

/// Names with a numbered range, "NbH{0..22}", as the list of names it stands for; any other
/// name alone. Returns an empty list for a malformed range.
QStringList ExpandRange(const QString &name);

} // namespace editions::detail
