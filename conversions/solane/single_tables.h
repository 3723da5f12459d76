#pragma once

// The craftsman conversions that copy one table record by record into the same-named table of
// the new base, and then carry its companion tables whole (standard texts with their lines and
// criteria, down payments with their associated documents) or fix what the new edition expects
// (customer accounts).

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

#include <functional>

namespace solane
{

inline const QString TitreTextesStandards = QStringLiteral("Copie Textes standards");
inline const QString TitreClients = QStringLiteral("Copie Clients");
inline const QString TitreAcompte = QStringLiteral("Copie Acompte");

/// Gives every customer whose account does not begin with 411 the account "411" and the last
/// six characters of its code left-filled with zeros; a Null account stays Null.
inline const QString RequeteComptesClients = QStringLiteral(
    "UPDATE Client SET Client.Compte = '411' & RIGHT('000000000' & Client.Code,6) WHERE "
    "Client.Compte NOT LIKE '411*'");

/// What one record-by-record copy of a table adds to the plain copy by field name.
struct CopieParEnregistrement {
    /// The error title: "Copie " and a label.
    QString Titre;
    /// The table, of the same name in both bases.
    QString Table;
    /// The rules on the new record once it is copied, before it is saved.
    std::function<void(dao::Recordset &dst)> Regles;
    /// Runs once the record is saved, before it is counted.
    std::function<void()> ApresEnregistrement;
    /// Whether the bar moves before the count, a refused record then moving neither; otherwise
    /// the count comes first and a refused record still moves the bar.
    bool ProgressionAvantCompte = false;
    /// The work that completes the step once the walk ended, at the end of the source or on a
    /// stop; not after a failure.
    std::function<void()> Cloture;
    /// Whether the closing work also runs for an empty source.
    bool ClotureSiSourceVide = false;
};

/// Copies every record of `copie.Table` of `DbSrc` into the same table of `DbDst` by field
/// name, reporting under step `NumEtape`, then runs the closing work. A duplicate key skips the
/// record uncounted; a record copy that fails ends the copy without a message of its own; any
/// other error, also in the rules or the closing work, is shown under the title and ends it.
/// True when the source was walked to its end, was empty or the run was stopped. Every
/// recordset is closed on return.
bool CopieTableSol(const CopieParEnregistrement &copie, qint16 NumEtape, dao::Database &DbSrc,
                   dao::Database &DbDst, framework::RunState &state);

} // namespace solane
