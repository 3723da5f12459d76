#pragma once

// The eligibility analysis of a small-business company file that has just been copied into a new
// Vantor V9 company file: its sales documents are checked against the criteria for migration,
// the documents that fail are listed in a report in the program folder, and the user decides
// whether the new company file stays.

#include "framework/run_state.h"
#include "platform/dao/dao.h"
#include "workbench/driver_host.h"

#include <QDateTime>
#include <QString>

namespace workbench
{

/// The report of an analysis started at `debut`: "RappConv" ddmmyyyy "-" hhmm ".txt".
QString NomRapportEligibilite(const QDateTime &debut);

/// The question asked once, right after the first failing document: "&Oui" goes on, "&Non"
/// stops the analysis and discards the new company file.
QString TexteQuestionPremiereAnomalie();
/// The question asked once the report `nomRapport` is written.
QString TexteQuestionFinale(const QString &nomRapport);
inline const QString BoutonsPremiereAnomalie = QStringLiteral("&Oui;-&Non");
inline const QString BoutonsQuestionFinale = QStringLiteral("&Oui;+-&Non;&Visualiser");

/// Analyses the documents of `db`, the new company file's database (read only; neither closed
/// nor changed), for the source edition state.CodeOrigine: quotes and invoices always, customer
/// orders and delivery notes for sources above code 7 (Qor V5 and later). A document fails when its
/// header says francs (CalculEuro False) or one of its lines meets a criterion; it is listed with
/// the text of the last criterion met in the report's order. A comparison with a missing value
/// (Null) does not hold: in an "and" the whole does not hold, in an "or" the other side decides.
/// The help line reads "Test d'intégrité des données", then "Test d'intégrité terminé"; the
/// progress bar follows the headers of each kind through state.FrmMenu and ends at 0.
///
/// True when no document fails, or when the user answers "&Oui" to the closing question, asked
/// once the report is written in state.RepAppli (Windows-1252, CR LF). False when the user stops
/// at the first failing document (no report), answers "&Non", or "&Visualiser", which opens the
/// report with the desktop's program. Any other failure (a table or field that cannot be read)
/// raises to the caller, the report unwritten unless it already was.
bool AnalyseEligibilite(framework::RunState &state, DriverHost &host, dao::Database &db,
                        const QDateTime &debut = QDateTime::currentDateTime());

} // namespace workbench
