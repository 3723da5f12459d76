#pragma once

// The treasury of a contractor file converted into Vantor V9: its journals become remittance
// banks, and the payments with their links to due dates are carried over. These three copy a
// fixed list of fields one by one rather than the whole record: a field that cannot be copied
// ends the conversion without a message, the records saved before it kept.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace fortem_qor
{

/// The error title of the three conversions.
inline const QString TitreJournaux = QStringLiteral("Copie Journaux");

/// Each conversion below walks its source table in stored order under step `NumEtape` and adds
/// one destination record per source record, copying the listed fields in order. A duplicate
/// key skips the record; a field copy that fails ends the conversion at once with False, without
/// a message and without saving that record; any other error is shown under TitreJournaux and
/// gives False. True when the source was walked to its end, was empty or the run was stopped.
///
/// An amount "in euros" is the source's euro amount when the record's CalculEuro is true (an
/// empty CalculEuro counts as false), else its plain amount: the new edition keeps every amount
/// in the base amount fields.

/// Journaux into BqRemise: Code, Nom = Libelle, Type ("T" becomes "B", any other type kept, an
/// empty one gives an empty type), Compte, Solde, Info = Note, TransCompta = True.
bool CopieJournaux(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state);

/// Lien into Lien: TypeTiers, Piece, NumeroEcheance, NumeroReglement, Montant (in euros),
/// CalculEuro.
bool CopieLiens(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                framework::RunState &state);

/// Reglement into Reglement: Numero (kept, for the links refer to it), Journal, TypeRgl,
/// TypeTiers, Code, Piece, DateR, DateE, CalculEuro, Montant and MontantPointe (in euros), Remise,
/// HSPlace, ModeR, Domiciliation, Libelle, Reference, Acompte, Transfert, Impaye, TypeEcart,
/// Lien, Acp, Rembourse, CodeBanque, CompteBanque, Guichet, CleRIB.
bool CopieReglements(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                     framework::RunState &state);

} // namespace fortem_qor
