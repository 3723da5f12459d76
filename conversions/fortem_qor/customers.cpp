#include "conversions/fortem_qor/customers.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "toolkit/record_copy.h"

namespace fortem_qor
{

bool CopieClients(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                  framework::RunState &state)
{
    qint16 nbChamps = 0;
    ConversionTable conversion;
    conversion.Titre = TitreClients;
    conversion.TableSource = QStringLiteral("Client");
    conversion.TableDestination = QStringLiteral("ClientDef");
    conversion.NbChampsSupplementaires = &nbChamps;
    // A field that cannot be copied leaves the customer without it, not unconverted.
    conversion.Regles = [](dao::Recordset &src, dao::Recordset &dst) {
        toolkit::CopieChamp(src, QStringLiteral("Info"), dst, QStringLiteral("Com"));
        toolkit::CopieChamp(src, QStringLiteral("Solde"), dst, QStringLiteral("MontantEnCours"));
    };
    return ConvertitTable(conversion, NumEtape, DbSrc, DbDst, state);
}

} // namespace fortem_qor
