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

/// Error 3314 of the engine: a required field was left without a value.
constexpr int ValeurRequise = 3314;

/// A field that could not be copied, with the engine's reason.
struct ChampRefuse {
    runtime::Error erreur;
};

/// Copies one field. A Null meeting a required text field that allows the empty text gives the
/// empty text, as the old editions left such fields empty; any other failure throws ChampRefuse.
void copieChamp(dao::Recordset &src, const QString &nom, dao::Recordset &dst,
                const QString &dest = QString())
{
    const QString cible = dest.isEmpty() ? nom : dest;
    if (toolkit::CopieChamp(src, nom, dst, cible))
        return;
    try {
        // Done again to learn why: the engine raises its own error on the way.
        const Variant v = src.Fields(nom).Value();
        dao::Field &f = dst.Fields(cible);
        if (v.isNull() && f.Required()) {
            const bool texte = f.Type() == dao::dbText || f.Type() == dao::dbMemo;
            if (texte && f.AllowZeroLength()) {
                f.SetValue(QString());
                return;
            }
            runtime::Raise(ValeurRequise, cible);
        }
        f.SetValue(v);
    } catch (const runtime::Error &e) {
        throw ChampRefuse{e};
    }
}

/// The same-named fields, in order.
void copieChamps(dao::Recordset &src, dao::Recordset &dst, std::initializer_list<const char *> noms)
{
    for (const char *nom : noms)
        copieChamp(src, QString::fromLatin1(nom), dst);
}

/// Whether the record's amounts are held in euros; read directly, so a table without the field
/// is an error of the conversion.
bool enEuros(dao::Recordset &src)
{
    const Variant v = src.Fields("CalculEuro").Value();
    return !v.isNull() && runtime::CBool(v);
}

/// The amount under `nom`, taken from its euro twin when the record is held in euros.
void copieMontant(dao::Recordset &src, dao::Recordset &dst, const QString &nom)
{
    copieChamp(src, enEuros(src) ? nom + QStringLiteral("Euro") : nom, dst, nom);
}

/// A copy of the fields the conversion names, one by one: a field that cannot be copied is shown
/// and leaves out its record only, so that the later records (and what points at them) stay.
bool copieChampParChamp(const QString &tableSource, const QString &tableDestination,
                        std::function<void(dao::Recordset &, dao::Recordset &)> corps,
                        qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                        framework::RunState &state)
{
    ConversionTable conversion;
    conversion.Titre = TitreJournaux;
    conversion.TableSource = tableSource;
    conversion.TableDestination = tableDestination;
    conversion.Copie = [corps = std::move(corps)](dao::Recordset &src, dao::Recordset &dst) {
        try {
            corps(src, dst);
            return true;
        } catch (const ChampRefuse &refus) {
            runtime::Err().Set(refus.erreur);
            framework::AfficheErreur(TitreJournaux);
            return false;
        }
    };
    conversion.CopieEchoueeSauteEnreg = true;
    return ConvertitTable(conversion, NumEtape, DbSrc, DbDst, state);
}

} // namespace

bool CopieJournaux(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state)
{
    const auto corps = [](dao::Recordset &src, dao::Recordset &dst) {
        copieChamp(src, QStringLiteral("Code"), dst);
        copieChamp(src, QStringLiteral("Libelle"), dst, QStringLiteral("Nom"));
        // A journal without a type gives a bank without one.
        const QString type =
            runtime::CStr(framework::ValeurChamp(src, Variant(QStringLiteral("Type"))));
        // Bank journals ("T") are the remittance banks of the new edition ("B").
        dst.Fields("Type").SetValue(type == QLatin1String("T") ? QStringLiteral("B") : type);
        copieChamps(src, dst, {"Compte", "Solde"});
        copieChamp(src, QStringLiteral("Note"), dst, QStringLiteral("Info"));
        dst.Fields("TransCompta").SetValue(Variant(true));
    };
    return copieChampParChamp(QStringLiteral("Journaux"), QStringLiteral("BqRemise"), corps,
                              NumEtape, DbSrc, DbDst, state);
}

bool CopieLiens(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                framework::RunState &state)
{
    const auto corps = [](dao::Recordset &src, dao::Recordset &dst) {
        copieChamps(src, dst, {"TypeTiers", "Piece", "NumeroEcheance", "NumeroReglement"});
        copieMontant(src, dst, QStringLiteral("Montant"));
        copieChamps(src, dst, {"CalculEuro"});
    };
    return copieChampParChamp(QStringLiteral("Lien"), QStringLiteral("Lien"), corps, NumEtape,
                              DbSrc, DbDst, state);
}

bool CopieReglements(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                     framework::RunState &state)
{
    const auto corps = [](dao::Recordset &src, dao::Recordset &dst) {
        copieChamps(src, dst,
                    {"Numero", "Journal", "TypeRgl", "TypeTiers", "Code", "Piece", "DateR", "DateE",
                     "CalculEuro"});
        copieMontant(src, dst, QStringLiteral("Montant"));
        copieMontant(src, dst, QStringLiteral("MontantPointe"));
        copieChamps(src, dst,
                    {"Remise", "HSPlace", "ModeR", "Domiciliation", "Libelle", "Reference",
                     "Acompte", "Transfert", "Impaye", "TypeEcart", "Lien", "Acp", "Rembourse",
                     "CodeBanque", "CompteBanque", "Guichet", "CleRIB"});
    };
    return copieChampParChamp(QStringLiteral("Reglement"), QStringLiteral("Reglement"), corps,
                              NumEtape, DbSrc, DbDst, state);
}

} // namespace fortem_qor
