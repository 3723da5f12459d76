#pragma once

// The skeleton every table conversion follows: open the source and destination tables, walk the
// source, write one destination record per source record by field name, report progress after
// each record, obey the stop flag, skip what the destination refuses as a duplicate key and show
// any other failure under the conversion's own title. A conversion states its tables, its title
// and its field rules; the loop, the counts and the error handling live here once.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace fortem_qor
{

/// Error 3022 of the engine: the record would duplicate a unique index of its table.
inline constexpr int CleEnDouble = 3022;

/// Runs `f` with its errors ignored: the few statements whose failure the conversion passes
/// over (a field that one edition lacks). The current error is left clear.
void SansErreur(const std::function<void()> &f);

/// Runs a conversion's work on a source and a destination recordset that the work opens into
/// `src` and `dst`: an error it raises is shown under `titre` and gives False; both recordsets
/// are closed afterwards, whatever happened.
bool SurDeuxTables(const QString &titre,
                   const std::function<bool(std::unique_ptr<dao::Recordset> &src,
                                            std::unique_ptr<dao::Recordset> &dst)> &travail);

/// Discards the record being added or edited in each recordset given (null ones skipped), as a
/// refused save leaves it pending; errors ignored.
void AbandonneSaisie(std::initializer_list<dao::Recordset *> recordsets);

/// The counts of one conversion under its step: `n`, the step's converted count, starts from
/// what earlier conversions of the step left; `i` counts the source records walked, saved or
/// skipped; `tot` is the step's existing count found before the run.
class Progression
{
public:
    /// Progress start: n = the step's converted count, i = 0, the bar at 0 of tot. Raises 91
    /// when the run has no progress members.
    Progression(framework::RunState &state, qint16 NumEtape);

    /// An empty source: full bar and the step's converted count back to 0.
    void SourceVide();
    /// One record saved: n + 1, written into the step's row (where the window processes its
    /// events and a stop can be asked).
    void Converti();
    /// One source record walked: i + 1 and the bar follows.
    void Avance();

    qint32 n() const { return n_; }
    qint32 i() const { return i_; }
    qint32 tot() const { return tot_; }

private:
    framework::Progress &menu_;
    qint16 etape_;
    qint32 n_;
    qint32 i_ = 0;
    qint32 tot_;
};

/// One table conversion: what differs from one table to the next.
struct ConversionTable {
    /// The error title: "Copie " followed by the table's label ("Copie Clients").
    QString Titre;
    QString TableSource;
    /// Empty: the table of the same name.
    QString TableDestination;
    /// When set, the user-added fields of the source table are created in the destination table
    /// before it opens, counting on from this value, which receives the new count.
    qint16 *NbChampsSupplementaires = nullptr;
    /// Opens the further recordsets the conversion needs, once both tables are open; the
    /// conversion owns them (they close with its scope).
    std::function<void(dao::Database &DbSrc, dao::Database &DbDst)> Ouvre;
    /// The record copy into the new record; false ends the conversion without a message of its
    /// own. Empty: every field by name (CopieEnreg).
    std::function<bool(dao::Recordset &src, dao::Recordset &dst)> Copie;
    /// When set, a record copy that gives false leaves out that record only (the copy has said
    /// why) and the walk goes on.
    bool CopieEchoueeSauteEnreg = false;
    /// The conversion's own field rules on the new record, after the copy and before the save.
    std::function<void(dao::Recordset &src, dao::Recordset &dst)> Regles;
    /// Runs once the record is saved and before it is counted (the lines of a header).
    std::function<void(dao::Recordset &src, dao::Recordset &dst)> ApresEnregistrement;
};

/// Converts every record of `conversion.TableSource` of `DbSrc` into the destination table of
/// `DbDst`, reporting under step `NumEtape`. A duplicate key raised anywhere in a record's work
/// abandons that record uncounted while the bar still moves; a record copy that fails ends the
/// conversion without a message of its own; any other error is shown under the title and ends
/// it. True when the source was walked to its end, was empty or the run was stopped; False
/// otherwise. Every recordset is closed on return.
bool ConvertitTable(const ConversionTable &conversion, qint16 NumEtape, dao::Database &DbSrc,
                    dao::Database &DbDst, framework::RunState &state);

} // namespace fortem_qor
