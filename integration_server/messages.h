#pragma once

// The server's message routines. The server has no desktop: a message box becomes one line on
// standard error with the same text (the session bus passes it to the user's journal) and the
// call goes on at once; AfficheAvis, to which the lower layers pass their error titles, shows
// nothing.

#include <QString>

#include <functional>

namespace integration_server
{

/// Shows `text` as the server's message box under `title` (null: the application's title).
void MessageServeur(const QString &text, const QString &title = QString());

/// Shows nothing.
void AfficheAvis(const QString &texte);

/// Where the message boxes go: receives the text and the title as given. Tests install their
/// own; an empty function puts back the line on standard error.
using SortieMessages = std::function<void(const QString &text, const QString &title)>;
void SetSortieMessages(SortieMessages sortie);

/// The line written on standard error for a message: "<title>: <text>", each line break of the
/// text (CR LF, CR or LF) as one space so that the message stays one line.
QString LigneMessage(const QString &text, const QString &title);

} // namespace integration_server
