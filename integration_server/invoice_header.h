#pragma once

// The header of a new customer invoice and the company's VAT list whose rates it carries.
// ClsProjet::Traite_LaFacture, defined in invoice_header.cpp, writes the header.

#include "integration_server/company.h"
#include "integration_server/server_state.h"
#include "platform/runtime/variant.h"

#include <QString>

namespace integration_server
{

/// Rebuilds the VAT list from the company's table Tva: `listeTva` becomes "&0 - Aucun", then
/// ";&<code> - <rate> %" for every other code in the table's order, then ";#F"; the rates are
/// written with `formatTaux`, "0.00;;#" or the company INI's [TVA] "Nombre décimales" (0 to 4;
/// written back as 2 when missing). An empty table gets the record (0, 0). Errors are passed
/// over statement by statement.
void ChargeTableTva(EtatServeur &etat, const Societe &societe, QString &formatTaux,
                    QString &listeTva);

/// The rate of a VAT code read from the list; 0 for code 0, a code not listed or on any error.
double TauxTvaCode(const QString &listeTva, const runtime::Variant &code);

} // namespace integration_server
