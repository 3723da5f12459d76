#pragma once

// The routines through which the converter reaches its databases: open a database or a
// recordset, seek by index, test for emptiness, read a field with a replacement for Null, save
// the current record, and close quietly. Opening, reading and saving let the engine's errors
// through to the caller's handler (which skips 3022 and reports the rest); testing and closing
// swallow theirs.

#include "platform/dao/dao.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace framework
{

/// Opens a database in workspace 0 with 1 to 4 arguments (name, options, read-only, connect);
/// none when given no argument or more than 4. Then lets the engine free its idle read locks,
/// also when nothing was opened; an open that raises goes to the caller first.
std::unique_ptr<dao::Database> OuvreBase(const std::vector<runtime::Variant> &args);

/// Opens a recordset with 1 to 3 arguments (source, type, options); none otherwise. A table
/// name alone gives a table-type recordset, on which Cherche can seek once the index is set.
std::unique_ptr<dao::Recordset> OuvreTable(dao::Database &db,
                                           const std::vector<runtime::Variant> &args);

/// How a seek reports and what it does after seeking. The converter uses the defaults; the
/// integration server gives its own: no window, and the engine's read locks freed once the
/// outcome is read when none of its processing is nested.
struct SeekPolicy {
    /// A key count outside 1 to 8. Empty: "!#Nombre d'arguments incorrect !" in the message box
    /// under the application's title.
    std::function<void()> wrongKeyCount;
    /// An error of the seek, which is then the current error. Empty: AfficheErreur(title).
    std::function<void(const QString &title)> reportError;
    /// Runs once a seek has run and its outcome is read. Empty: nothing.
    std::function<void()> afterSeek;
};

/// Seeks the recordset's current index with `comparison` ("=", ">=", ">") and 1 to 8 keys;
/// true when a record was found (it is then current). False without a word for no recordset;
/// false with a notice for a wrong key count; false after showing the error under
/// "Tache (SA)" when the seek fails (not a table-type recordset, no index, a key of the wrong
/// type).
bool Cherche(dao::Recordset *rs, const QString &comparison,
             const std::vector<runtime::Variant> &keys);
bool Cherche(dao::Recordset *rs, const QString &comparison,
             const std::vector<runtime::Variant> &keys, const SeekPolicy &policy);

/// True when the recordset (or none) holds no record; with a title (anything but Empty) it
/// then shows "i#La table est vide.@Aucun traitement n'est possible" under it. Otherwise false,
/// with the record that was current current again (the first when there was none). Never
/// raises.
bool TableVide(dao::Recordset *rs, const runtime::Variant &titre = runtime::Variant());

/// 1 when no first record can be reached (none, empty, broken), else 0 and the recordset is on
/// its first record. Never raises.
qint16 SansEnregistrement(dao::Recordset *rs);

/// The field's value (by name or index), Null replaced by its type's blank: 0 for Boolean and
/// the numeric types, Empty for a date, "" for text, memo and the rest. Errors reach the caller.
runtime::Variant ValeurChamp(dao::Recordset &rs, const runtime::Variant &champ);

/// Saves the record being added or edited (a regular update, not forced); always false. A
/// refusal (3022 for a duplicate key) reaches the caller, the record left pending.
bool MiseAJour(dao::Recordset &rs);

/// Close and empty the variable; nothing when it is empty. A failed close raises nothing and
/// still empties the variable. Closing a database closes the recordsets still open on it; their
/// variables stay safe to close or destroy afterwards.
void FermeTable(std::unique_ptr<dao::Recordset> &rs);
void FermeBase(std::unique_ptr<dao::Database> &db);

} // namespace framework
