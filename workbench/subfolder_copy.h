#pragma once

// The user's own files and sub-folders of a company folder (documents, pictures, exports),
// carried into the new company folder once a conversion has delivered the company file itself.

#include "framework/run_state.h"

#include <QString>

namespace workbench
{

/// The company file's own files, which the drivers deliver themselves (or leave behind): a top
/// folder file whose upper-cased name occurs anywhere in this text is not copied, so "ste" and
/// "e.mdb" are left behind as well.
inline const QString ExclusionsSousDossiers =
    QStringLiteral("prmedt.mdb|date.mdb|ste.ini|ste.ini.txt|ste.acc|ste.dat|stepref.dat|svg.dat|"
                   "tecmo.mdb|tecmosol.mdb|fortem.mdb|logoste.bmp");

/// The progress bar over a total of bytes, which may pass 2 GB: the bar shows the percentage
/// reached, full for an empty total.
class ProgressionOctets
{
public:
    /// Moves the bar to 0; `menu` may be null (no bar).
    ProgressionOctets(framework::Progress *menu, qint64 total);
    /// `bytes` more are done.
    void Ajoute(qint64 bytes);
    /// The percentage shown, 0 to 100.
    qint32 Pourcentage() const;

private:
    framework::Progress *menu_;
    qint64 total_;
    qint64 fait_ = 0;
};

/// Copies the content of `RepSource` into the existing folder `RepDest` (both without a final
/// "/") when `CopieSsDossier` is set (the option "Copier les sous-dossiers" ticked); otherwise
/// does nothing and returns True. Each folder is listed (hidden entries left out) before its
/// sub-folders are visited; a sub-folder is created in the destination before its content is
/// copied, and a file replaces one of the same name. The top folder's files named in
/// ExclusionsSousDossiers are left out. Never entered: a symbolic link to a folder, and the
/// destination's own folder when it lies inside the source. A symbolic link to a file is copied
/// as the file. The progress bar of state.FrmMenu follows the bytes copied. The first error (a
/// folder of the source that cannot be listed, a sub-folder that exists already in the
/// destination, a file that cannot be read or written) ends the copy, is shown under
/// `TitreErreur` naming the folder or file concerned, and gives False; what was copied stays.
bool CopieSousDossiers(framework::RunState &state, const QString &RepSource, const QString &RepDest,
                       bool CopieSsDossier, const QString &TitreErreur);

} // namespace workbench
