#pragma once

// Which page of the help folder the viewer shows for a topic, and what it tells the user when
// the help lacks it.

#include <QString>

namespace help_viewer
{

struct HelpPage {
    /// The page to show; empty when the help folder has no default topic either.
    QString file;
    /// What is missing, in the user's words; empty when the asked page is there.
    QString missing;
};

/// The page of topic `context` in `folder` ("<context>.html"), or the default topic
/// ("index.html") for 0 and for a topic the folder lacks.
HelpPage FindHelpPage(const QString &folder, int context);

} // namespace help_viewer
