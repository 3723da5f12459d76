#pragma once

// The accounts of an invoice line. ClsProjet::Traite_LaLigne and ClsProjet::Traite_PutLigne,
// defined in invoice_lines.cpp, complete and write the lines.

#include "integration_server/company.h"
#include "integration_server/server_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace integration_server
{

/// The sales (purchase with `achat`) account of article `code` for VAT code `tva`: the article's
/// account for that code, else its own account when the code is the article's, else the VAT
/// code's account for the article's type. True with `compte` set when one is found. `articles`
/// is a recordset on ElementArt or null (the table is then opened and closed here). Errors are
/// passed over statement by statement.
bool LitComptesArticle(EtatServeur &etat, const Societe &societe, dao::Recordset *articles,
                       const QString &code, quint8 tva, QString &compte, bool achat = false);

/// The account of VAT code `tva` for an article type ("F", "M", "a" or "A", "D", "O"/"o"), the
/// company's default sales account by type when the code has none and a rate that is not 0;
/// "" when none. Errors are passed over.
QString LitComptesTva(EtatServeur &etat, const Societe &societe, quint8 tva,
                      const QString &typeArticle, bool achat = false);

} // namespace integration_server
