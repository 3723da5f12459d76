#include "conversions/fortem_qor/payments.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <functional>
#include <initializer_list>
#include <memory>

namespace fortem_qor
{

namespace
{

using runtime::Variant;

/// The same-named fields, in order; false at the first that cannot be copied.
bool copieChamps(dao::Recordset &src, dao::Recordset &dst, std::initializer_list<const char *> noms)
{
    for (const char *nom : noms) {
        if (!toolkit::CopieChamp(src, QString::fromLatin1(nom), dst))
            return false;
    }
    return true;
}

/// Whether the record's amounts are held in euros; read directly, so a table without the field
/// is an error of the conversion.
bool enEuros(dao::Recordset &src)
{
    const Variant v = src.Fields("CalculEuro").Value();
    return !v.isNull() && runtime::CBool(v);
}

/// The amount under `nom`, taken from its euro twin when the record is held in euros.
bool copieMontant(dao::Recordset &src, dao::Recordset &dst, const QString &nom)
{
    const QString source = enEuros(src) ? nom + QStringLiteral("Euro") : nom;
    return toolkit::CopieChamp(src, source, dst, nom);
}

/// A copy of the fields the conversion names, one by one: a field that cannot be copied ends
/// the conversion without a message.
bool copieChampParChamp(const QString &tableSource, const QString &tableDestination,
                        std::function<bool(dao::Recordset &, dao::Recordset &)> corps,
                        qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                        framework::RunState &state)
{
    ConversionTable conversion;
    conversion.Titre = TitreJournaux;
    conversion.TableSource = tableSource;
    conversion.TableDestination = tableDestination;
    conversion.Copie = std::move(corps);
    return ConvertitTable(conversion, NumEtape, DbSrc, DbDst, state);
}

} // namespace

bool CopieJournaux(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state)
{
    const auto corps = [](dao::Recordset &src, dao::Recordset &dst) {
        if (!toolkit::CopieChamp(src, QStringLiteral("Code"), dst))
            return false;
        if (!toolkit::CopieChamp(src, QStringLiteral("Libelle"), dst, QStringLiteral("Nom")))
            return false;
        // A journal without a type gives a bank without one.
        const QString type =
            runtime::CStr(framework::ValeurChamp(src, Variant(QStringLiteral("Type"))));
        // Bank journals ("T") are the remittance banks of the new edition ("B").
        dst.Fields("Type").SetValue(type == QLatin1String("T") ? QStringLiteral("B") : type);
        if (!copieChamps(src, dst, {"Compte", "Solde"}))
            return false;
        if (!toolkit::CopieChamp(src, QStringLiteral("Note"), dst, QStringLiteral("Info")))
            return false;
        dst.Fields("TransCompta").SetValue(Variant(true));
        return true;
    };
    return copieChampParChamp(QStringLiteral("Journaux"), QStringLiteral("BqRemise"), corps,
                              NumEtape, DbSrc, DbDst, state);
}

bool CopieLiens(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                framework::RunState &state)
{
    const auto corps = [](dao::Recordset &src, dao::Recordset &dst) {
        return copieChamps(src, dst, {"TypeTiers", "Piece", "NumeroEcheance", "NumeroReglement"}) &&
               copieMontant(src, dst, QStringLiteral("Montant")) &&
               copieChamps(src, dst, {"CalculEuro"});
    };
    return copieChampParChamp(QStringLiteral("Lien"), QStringLiteral("Lien"), corps, NumEtape,
                              DbSrc, DbDst, state);
}

bool CopieReglements(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                     framework::RunState &state)
{
    const auto corps = [](dao::Recordset &src, dao::Recordset &dst) {
        return copieChamps(src, dst,
                           {"Numero", "Journal", "TypeRgl", "TypeTiers", "Code", "Piece", "DateR",
                            "DateE", "CalculEuro"}) &&
               copieMontant(src, dst, QStringLiteral("Montant")) &&
               copieMontant(src, dst, QStringLiteral("MontantPointe")) &&
               copieChamps(src, dst,
                           {"Remise", "HSPlace", "ModeR", "Domiciliation", "Libelle", "Reference",
                            "Acompte", "Transfert", "Impaye", "TypeEcart", "Lien", "Acp",
                            "Rembourse", "CodeBanque", "CompteBanque", "Guichet", "CleRIB"});
    };
    return copieChampParChamp(QStringLiteral("Reglement"), QStringLiteral("Reglement"), corps,
                              NumEtape, DbSrc, DbDst, state);
}

} // namespace fortem_qor
