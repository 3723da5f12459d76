#pragma once

// The state the whole converter shares: one run-state object with the design's names, created by
// the main window and handed to drivers and conversions.

#include "platform/dao/dao.h"

#include <QHash>
#include <QString>

#include <array>
#include <memory>

namespace framework {

/// One conversion step: a row of the step grid.
struct InfoEtape {
    QString Libelle;
    qint32 NbTot = 0;
    qint32 NbConv = 0;
    QString NomTableAncien;
    QString NomTable;
};

/// The main window's progress members, through which every table conversion reports.
class Progress {
public:
    virtual ~Progress() = default;
    /// Moves the progress bar to `value` of `total`.
    virtual void SetProgress(qint32 value, qint32 total) = 0;
    /// Writes a step's converted count into the step table and the grid, then lets the window
    /// process its pending events (where a stop can be asked).
    virtual void NbConvertis(qint16 step, qint32 count) = 0;
    virtual qint32 NbTot(qint16 step) = 0;
    virtual qint32 NbConv(qint16 step) = 0;
};

inline constexpr int NombreEtapes = 33;

/// A keyed collection of 16-bit values whose text keys are compared without regard to case.
class CollectionCles {
public:
    void Clear() { items_.clear(); }
    /// Raises 457 when the key is present already.
    void Add(qint16 valeur, const QString &cle);
    /// Raises 5 when the key is absent.
    qint16 Item(const QString &cle) const;
    bool Contains(const QString &cle) const { return items_.contains(cle.toCaseFolded()); }
    int Count() const { return int(items_.size()); }

private:
    QHash<QString, qint16> items_; // by case-folded key
};

struct RunState {
    // Folders, each ending with "/".
    QString RepAppli;
    QString RepBaseFortem;
    QString RepBaseQor;
    QString RepBaseSol;
    QString RepTravailQor;
    QString RepTravailFortem;
    QString RepTravailEdxWin;
    QString FichierAide = QStringLiteral("Convertisseur.chm");

    // The run's editions and source.
    qint16 CodeOrigine = 0;
    qint16 FamilleOrigine = 0;
    qint16 CodeDestination = 0;
    qint32 VersionOrigine = 0;
    QString CheminOrigine;
    QString CheminNouveauDossier;

    // The two open databases of a step-by-step run.
    std::unique_ptr<dao::Database> BaseSource;
    std::unique_ptr<dao::Database> BaseCible;

    /// The user asked to stop: tested before every record and every step.
    bool ConversionInterrompue = false;

    /// Steps 1 to 33 (index 0 unused).
    std::array<InfoEtape, NombreEtapes + 1> TabEtapes;

    /// The main window's progress members.
    Progress *FrmMenu = nullptr;

    // Values one conversion of a run leaves for a later one.
    /// Payroll item code -> ordinal: written by the payroll items (step 9), read by the labour
    /// follow-up (step 31).
    CollectionCles TabCorresPaye;
    /// User-added element fields created so far: set by the articles (step 11), continued by the
    /// works (step 12).
    qint16 NbSuppElementDef = 0;

    /// Forgets what an earlier run left for later conversions, so that a run never reads
    /// another company's values; called as every run starts.
    void OublieValeursExecution()
    {
        TabCorresPaye.Clear();
        NbSuppElementDef = 0;
    }

    /// Derives every folder from the program folder (ending with "/").
    void SetProgramFolder(const QString &folder);
};

} // namespace framework
