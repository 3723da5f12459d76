#pragma once

// The job sites of a contractor file: each old job follow-up header (Suivi) becomes a job site
// of ChantierDef that keeps the job's code, with its customer's identity from the converted
// customers and, from data version 1.4.0 on, the work-site address of the first quote or invoice
// it was made from. The converted quotes and invoices of a job are linked back to it, and
// invoices made from a linked quote inherit the quote's job. The follow-up conversions of the
// same step find the jobs in ChantierDef, so this one runs first.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace fortem_qor
{

/// The error title of the job sites.
inline const QString TitreChantiers = QStringLiteral("Copie Chantiers");

/// The data version from which quotes and invoices carry a work-site address and date.
inline constexpr qint32 VersionAdresseChantier = 14000;

/// Converts Suivi of `DbSrc` into ChantierDef of `DbDst`, one job site per job in stored order:
/// - the job copied by field name, then DateDebut = DateCreation;
/// - CiviliteClient, NomClient, InterlocClient, AdrClient, SuiteAdrClient, CPClient, VilleClient
///   = Civilite, Nom, Interloc, Adr, SuiteAdr, CP, Ville of the destination ClientDef record of
///   the job's CodeClient, TelClient and FaxClient = its Tel and Fax cut to their size; without
///   that customer NomClient = " "; an empty CodeClient becomes " ";
/// - for a job made from quotes (TypeSupport "D") or invoices ("F"), the codes of its Support
///   (separated by tabs): every one found in the destination Devis or Facture gets CodeChantier
///   = the job's Code; from VersionAdresseChantier on, the first one found in the source gives
///   adrchantier, Suiteadrchantier, cpchantier, VilleChantier (its AdrTrav, AdrSuiteTrav,
///   CPTrav, VilleTrav) and, when DateDebut is still empty, its DateTrav, else today's date.
/// From VersionAdresseChantier on, a final pass gives every destination invoice without a job
/// the job of the quote in its DevOrig, also when Suivi is empty.
/// Progress starts at 0 of the step's total and nothing is counted per job (the step's count is
/// made by the follow-up conversions); an empty Suivi sets the step's count to 0. A job refused
/// as a duplicate key is passed over, keeping the links already written for it. True when done
/// or stopped; a record copy that fails gives False without a message; any other error is shown
/// under TitreChantiers and gives False, leaving the jobs saved so far and skipping the final
/// pass. Every recordset is closed on return.
bool CopieChantiers(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                    framework::RunState &state);

} // namespace fortem_qor
