#pragma once

// The F4 search of the two folder fields: a file-open dialog that looks for the company
// database of the chosen edition, whose folder then goes into the field.

#include <QString>

#include <optional>

class QWidget;

namespace workbench
{

/// What the dialog is opened with.
struct ParametresRecherche {
    QString DossierInitial; ///< the folder the dialog starts in
    QString NomFichier;     ///< the file name proposed ("Tecmo.Mdb")
    QString Filtre;         ///< "label|pattern", as the programs wrote it
    QString Titre;
};

/// The file name, filter and title of the search for field `index` (0: the source company
/// folder, by the source label; 1: the destination data folder, by the destination label);
/// none for another label or index, which leaves the dialog's previous settings.
std::optional<ParametresRecherche> ParametresDeRecherche(int index, const QString &libelle);

/// The platform's file-open dialog; tests put in a stand-in.
class DialogueOuverture
{
public:
    virtual ~DialogueOuverture() = default;
    /// Shows the dialog over `owner` and returns the full path of the file chosen; when it is
    /// cancelled, the proposed file name alone (without a folder).
    virtual QString Ouvre(QWidget *owner, const ParametresRecherche &parametres) = 0;
};

/// The file-open dialog on QFileDialog: the filter's pattern matches without regard to case
/// and the read-only box is not offered.
class DialogueOuvertureQt final : public DialogueOuverture
{
public:
    QString Ouvre(QWidget *owner, const ParametresRecherche &parametres) override;
};

/// A file pattern as a pattern that QFileDialog matches without regard to case on any file
/// system: "Tecmo.Mdb" gives "[Tt][Ee][Cc][Mm][Oo].[Mm][Dd][Bb]".
QString MotifSansCasse(const QString &pattern);

} // namespace workbench
