#pragma once

// The server's way to its company database, which the suite's other programs and stations write
// at the same time: opening, saving and deleting with retries on the engine's lock errors, a
// pause between tries that gives up after two minutes, and the processing counter that keeps
// the engine's read locks through a run of updates. Seeks, field reads and closing are the
// framework's routines; ChercheServeur is the seek with the server's policy.

#include "framework/dao_routines.h"
#include "integration_server/server_state.h"
#include "platform/dao/dao.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace integration_server
{

/// The lock errors of the engine that are retried.
bool EstErreurVerrou(int number);

/// The error raised when a lock outlasts the retry bound; its own number and text.
inline constexpr int ErreurVerrouPersistant = 32001;
/// How long a save or a delete keeps retrying, in seconds.
inline constexpr double DureeMaxReprise = 120;
/// How long the engine itself waits for a lock before raising its lock error, in milliseconds:
/// short, so that the pause between the server's tries sets the pace.
inline constexpr int AttenteVerrouMoteurMs = 200;

/// Opens a database in workspace 0 with 1 to 4 values (path, options, read-only, connect);
/// none with more; then frees the engine's idle read locks. Errors reach the caller.
std::unique_ptr<dao::Database> OuvreBaseSociete(const std::vector<runtime::Variant> &args);

/// Opens a recordset with 1 to 3 values (source, type, options); none with more; then frees the
/// engine's read locks when no run of updates is in progress. Errors reach the caller.
std::unique_ptr<dao::Recordset> OuvreTableSociete(EtatServeur &etat, dao::Database &db,
                                                  const std::vector<runtime::Variant> &args);

/// Saves the record being added or edited, retrying lock errors: 0 saved, 1 not saved (a
/// duplicate key, a record deleted by another task or any other error, each shown). A lock that
/// outlasts the bound raises ErreurVerrouPersistant with the record still pending.
qint16 MiseAJourAvecReprise(EtatServeur &etat, dao::Recordset &rs);

/// Deletes the current record, retrying lock errors: 0 deleted or already deleted by another
/// task, 1 failed (reported to AfficheAvis under the title and " (T_DA)" unless `silencieux`).
/// A lock that outlasts the bound raises ErreurVerrouPersistant.
qint16 SupprimeEnregistrement(EtatServeur &etat, dao::Recordset &rs, bool silencieux = false);

/// Begins a transaction of workspace 0 (the write lock of every open database taken at once),
/// retrying lock errors as a save does; a lock that outlasts the bound raises
/// ErreurVerrouPersistant with no transaction begun. Other errors reach the caller.
void DebutTransaction(EtatServeur &etat);

/// Runs `f` in a transaction begun by DebutTransaction: committed when `f` returns, rolled back
/// when it throws, the exception passed on; a commit that fails raises, its transaction ended.
template <typename F> void EnTransaction(EtatServeur &etat, F &&f)
{
    dao::Workspace &espace = dao::DBEngine().Workspaces(0);
    DebutTransaction(etat);
    const int niveau = espace.TransactionLevel();
    try {
        f();
    } catch (...) {
        try {
            espace.Rollback();
        } catch (const runtime::Error &) {
            // Ended all the same; the first failure says what happened.
        }
        throw;
    }
    try {
        espace.CommitTrans();
    } catch (...) {
        // A commit that a lock kept from proceeding leaves the transaction open: it ends here.
        if (espace.TransactionLevel() == niveau) {
            try {
                espace.Rollback();
            } catch (const runtime::Error &) {
            }
        }
        throw;
    }
}

/// One pause of PauseVerrou seconds between two tries (freeing read locks while no run of
/// updates is in progress); true to try again. Once DureeMaxReprise seconds have passed since
/// `debut` (a time of etat.horloge) raises ErreurVerrouPersistant, naming `description`.
bool AttenteVerrou(EtatServeur &etat, double debut, const QString &description = QString());

/// A run of updates begins / ends; the end frees the engine's read locks.
void IncrementeTraitement(EtatServeur &etat);
void DecrementeTraitement(EtatServeur &etat);

/// Closes the database (errors ignored), empties the variable, then lets the engine free its
/// locks for one second.
void FermeBaseAvecDelai(EtatServeur &etat, std::unique_ptr<dao::Database> &db);

/// Closes the database (errors ignored) and empties the variable as FermeBaseAvecDelai does,
/// but the engine's second of freeing locks runs on the thread's event loop, between the calls
/// the server serves, instead of holding them; `ensuite` runs once that second is over. Without
/// an application the second runs only in TermineFermetures.
void FermeBaseEntreAppels(EtatServeur &etat, std::unique_ptr<dao::Database> &db,
                          std::function<void()> ensuite);

/// The closes whose second is not over yet.
int FermeturesEnCours();

/// Ends every close still in its second, for the program's end: waits what is left of it,
/// freeing the engine's locks, then runs what follows each close, in order.
void TermineFermetures();

/// True when the recordset is at both BOF and EOF, or cannot tell (none, closed).
bool EstTableVide(dao::Recordset *rs);

/// The server's seek policy: a wrong key count is a message line, an error goes to AfficheAvis,
/// and after the seek the engine's read locks are freed when no run of updates is in progress.
framework::SeekPolicy PolitiqueRecherche(EtatServeur &etat);

/// Cherche with the server's policy.
bool ChercheServeur(EtatServeur &etat, dao::Recordset *rs, const QString &comparison,
                    const std::vector<runtime::Variant> &keys);

} // namespace integration_server
