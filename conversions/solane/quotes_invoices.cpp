#include "conversions/solane/quotes_invoices.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "conversions/solane/orders_delivery_notes.h"
#include "conversions/solane/table_copy_statement.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/utilities.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <QStringList>

#include <memory>

namespace solane
{

namespace
{

using fortem_qor::Progression;
using runtime::Variant;

/// From Solane V6 on a file's document lines carry their franc prices as the new editions
/// expect them, so they travel whole.
constexpr qint16 CodeSolaneV6 = 16;

/// One member of the quote and invoice template.
struct Documents {
    QString Titre;
    QString Entete;
    QString Lignes;
    /// Appended whole once the headers are done, in this order.
    QStringList TablesFinales;
    /// Whether the franc prices of a Solane V1 line are rounded to the cent.
    bool ArrondiFrancs;
    /// Whether a Solane V1 line walk also ends on a stop.
    bool LignesInterrompues;
};

/// Writes into `champ` the franc price of the euro price `euros`; without a euro price the franc
/// price copied with the line stays.
void metEnFrancs(dao::Recordset &ligne, const QString &champ, const Variant &euros, bool arrondi)
{
    if (euros.isNull())
        return;
    const double francs = runtime::CDbl(euros) * TauxEuro;
    ligne.Fields(champ).SetValue(Variant(arrondi ? framework::Arrondi(francs, 2) : francs));
}

/// Everything a run works on; the caller owns and closes the recordsets.
class Copie
{
public:
    Copie(const Documents &d, qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
          framework::RunState &state)
        : d_(d), etape_(NumEtape), dbSrc_(DbSrc), dbDst_(DbDst), state_(state)
    {
    }

    std::unique_ptr<dao::Recordset> enteteSrc, enteteDst, lignesSrc, lignesDst;

    /// The headers, then the closing statements. False when a record copy fails; the engine's
    /// errors other than a duplicate key reach the caller.
    bool convertit()
    {
        enteteSrc = framework::OuvreTable(dbSrc_, {Variant(d_.Entete)});
        enteteDst = framework::OuvreTable(dbDst_, {Variant(d_.Entete)});
        lignesSrc = framework::OuvreTable(dbSrc_, {Variant(d_.Lignes)});
        lignesSrc->SetIndex(QStringLiteral("CodeNumLig"));
        lignesDst = framework::OuvreTable(dbDst_, {Variant(d_.Lignes)});

        Progression progression(state_, etape_);
        if (framework::TableVide(enteteSrc.get())) {
            progression.SourceVide();
        } else {
            enteteSrc->MoveFirst();
            bool lignesCopiees = false;
            while (!enteteSrc->EOF() && !state_.ConversionInterrompue) {
                try {
                    if (!document(progression, lignesCopiees))
                        return false;
                    progression.Converti();
                } catch (const runtime::Error &e) {
                    if (e.number() != fortem_qor::CleEnDouble)
                        throw;
                    // The refused document is not counted; the next one follows.
                    fortem_qor::AbandonneSaisie({enteteDst.get(), lignesDst.get()});
                }
                enteteSrc->MoveNext();
            }
        }
        // Also after a stop: the sections (and links) of the whole table follow.
        for (const QString &table : d_.TablesFinales)
            RequeteCopieTable(dbSrc_, dbDst_, table);
        return true;
    }

private:
    /// The current header and its lines. False when a record copy fails.
    bool document(Progression &progression, bool &lignesCopiees)
    {
        enteteDst->AddNew();
        if (!toolkit::CopieEnreg(*enteteSrc, *enteteDst))
            return false;
        // Every amount of a version-9 document is held in euros.
        enteteDst->Fields(QStringLiteral("CalculEuro")).SetValue(true);
        enteteDst->Fields(QStringLiteral("DossierEuro")).SetValue(true);
        dao::Field &polices = enteteDst->Fields(QStringLiteral("Polices"));
        polices.SetValue(AjoutePolicesFixes(polices.Value()));
        framework::MiseAJour(*enteteDst);
        progression.Avance();

        if (state_.CodeOrigine >= CodeSolaneV6) {
            if (!lignesCopiees) {
                RequeteCopieTable(dbSrc_, dbDst_, d_.Lignes);
                lignesCopiees = true;
            }
            return true;
        }
        return lignesEnFrancs(progression);
    }

    /// A Solane V1 document's lines, their franc prices worked out from the euro prices.
    bool lignesEnFrancs(Progression &progression)
    {
        const QString code = runtime::CStr(enteteSrc->Fields(QStringLiteral("Code")).Value());
        if (!framework::Cherche(lignesSrc.get(), QStringLiteral(">="), {Variant(code)}))
            return true;
        // Keys match without regard to case, as the engine's index compares them.
        const auto duDocument = [&] {
            return runtime::CStr(lignesSrc->Fields(QStringLiteral("Code")).Value())
                       .compare(code, Qt::CaseInsensitive) == 0;
        };
        while (!(d_.LignesInterrompues && state_.ConversionInterrompue) && !lignesSrc->EOF() &&
               duDocument()) {
            lignesDst->AddNew();
            if (!toolkit::CopieEnreg(*lignesSrc, *lignesDst))
                return false;
            metEnFrancs(*lignesDst, QStringLiteral("PV"),
                        lignesSrc->Fields(QStringLiteral("PvEuro")).Value(), d_.ArrondiFrancs);
            metEnFrancs(*lignesDst, QStringLiteral("PvNet"),
                        lignesSrc->Fields(QStringLiteral("PvNetEuro")).Value(), d_.ArrondiFrancs);
            framework::MiseAJour(*lignesDst);
            // Lines move the bar as headers do: it may reach its end before the last header.
            progression.Avance();
            lignesSrc->MoveNext();
        }
        return true;
    }

    const Documents &d_;
    qint16 etape_;
    dao::Database &dbSrc_;
    dao::Database &dbDst_;
    framework::RunState &state_;
};

bool copieDocuments(const Documents &d, qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                    framework::RunState &state)
{
    Copie copie(d, NumEtape, DbSrc, DbDst, state);
    bool resultat = false;
    try {
        resultat = copie.convertit();
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(d.Titre);
        resultat = false;
    }
    framework::FermeTable(copie.enteteDst);
    framework::FermeTable(copie.enteteSrc);
    framework::FermeTable(copie.lignesDst);
    framework::FermeTable(copie.lignesSrc);
    return resultat;
}

} // namespace

bool CopieDevisSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state)
{
    const Documents devis{.Titre = TitreDevis,
                          .Entete = QStringLiteral("Devis"),
                          .Lignes = QStringLiteral("DevisLigne"),
                          .TablesFinales = {QStringLiteral("DevisPoste")},
                          .ArrondiFrancs = true,
                          .LignesInterrompues = false};
    return copieDocuments(devis, NumEtape, DbSrc, DbDst, state);
}

bool CopieFacturesSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                      framework::RunState &state)
{
    const Documents factures{
        .Titre = TitreFactures,
        .Entete = QStringLiteral("Facture"),
        .Lignes = QStringLiteral("FactureLigne"),
        .TablesFinales = {QStringLiteral("FacturePoste"), QStringLiteral("BL")},
        .ArrondiFrancs = false,
        .LignesInterrompues = true};
    return copieDocuments(factures, NumEtape, DbSrc, DbDst, state);
}

} // namespace solane
