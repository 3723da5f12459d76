#pragma once

// The converter's help: the help file "Convertisseur.chm" in the program folder, shown by the
// project's own viewer, a separate program (migrel-help) that stays usable while a modal window
// is up. The viewer shows the help folder named after the file ("Convertisseur/" beside the
// program): "<topic>.html" for a topic, "index.html" for the default topic. The help line at the
// foot of the main window says "Aide ..." while the viewer starts.

#include "framework/services.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

#include <QString>

#include <optional>

namespace framework
{

/// The help file's name, looked for in the program folder.
inline constexpr const char *FichierAide = "Convertisseur.chm";

/// Help topics of the converter's windows, one page "<number>.html" each.
inline constexpr int HelpContextMainWindow = 1000;
inline constexpr int HelpContextAboutBox = 1001;

/// Opens the help for `form`: at `topic` when given, else at the form's help topic, else at the
/// default topic. Nothing opens without a form. An error of the viewer shows "Impossible d'ouvrir
/// le fichier d'aide." under "Aide"; a missing file or topic is the viewer's to tell. The help
/// line and the mouse pointer are put back afterwards (the pointer to the default).
void AfficheAide(forms::Form *form, std::optional<int> topic = std::nullopt);

/// Writes `text` into the help line and repaints it at once; nothing when no help line is
/// registered or the text is already shown.
void AfficheLigneAide(const QString &text);

/// The help line that AfficheLigneAide writes (the main window's label); nullptr for none. The
/// label is followed: once deleted it counts as none.
void SetLigneAide(forms::StdLabel *label);

/// The help folder of a help file: its path without the ".chm" extension, with a final "/". A
/// relative name is taken in the program folder.
QString DossierAide(const QString &helpFile);

/// The help viewer program: started detached for each request with the help folder and the
/// topic (0 for the default topic); a viewer already running takes the request over. Raises a
/// run-time error when the program cannot be started.
class HelpViewerProgram final : public HelpViewer
{
public:
    /// `program` empty: "migrel-help" in the folder of the running executable.
    explicit HelpViewerProgram(QString program = QString());
    void AfficheAide(const QString &helpFile, int context) override;

private:
    QString program_;
};

} // namespace framework
