#pragma once

// The two lines the in-process posting tests give an invoice.

#include "integration_server/cls_projet.h"

namespace server_test
{

/// Posts lines 1 and 2 of the invoice in hand, labelled `subject`: "" when both went through,
/// else the first answer.
inline QString PostTwoLines(integration_server::ClsProjet &o, const QString &subject)
{
    for (qint16 n = 1; n <= 2; ++n) {
        o.Ligne_Type(QStringLiteral("F"));
        o.Ligne_Code(QString());
        o.Ligne_Libelle(subject);
        o.Ligne_Quantite(n);
        o.Ligne_PxVente(10);
        o.Ligne_PxAchat(0);
        o.Ligne_Tva(QStringLiteral("1"));
        o.Ligne_Compte(QStringLiteral("706000"));
        if (QString r = o.Traite_LaLigne(n); !r.isEmpty())
            return r;
    }
    return {};
}

} // namespace server_test
