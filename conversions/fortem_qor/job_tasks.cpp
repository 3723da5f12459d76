#include "conversions/fortem_qor/job_tasks.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <memory>

namespace fortem_qor
{

namespace
{

using runtime::Variant;

/// The section's fields and the task's fields they go into.
const char *const ChampsTache[][2] = {{"Code", "Code"},
                                      {"Nom", "Nom"},
                                      {"CodeSuivi", "CodeChantier"},
                                      {"Niveau", "Niveau"},
                                      {"SsTraitee", "SsTraitee"},
                                      {"TranchePere", "TachePere"},
                                      {"Quantite", "Quantite"},
                                      {"Unite", "Unite"},
                                      {"IDNumBuf", "IDNumBuf"},
                                      {"Ordre", "Ordre"},
                                      {"CodeSupport", "CodeDevis"}};

/// The section's planned times added in order; no value when one of them has none.
Variant dureePrevue(dao::Recordset &tranche)
{
    double somme = 0;
    for (const char *temps : {"PrevTpsMO", "PrevTpsMOSsTrait", "PrevTpsMat", "PrevTpsMatSsTrait"}) {
        const Variant v = tranche.Fields(temps).Value();
        if (v.isNull())
            return Variant::null();
        somme += runtime::CDbl(v);
    }
    return Variant(somme);
}

/// Only the sections of a job made from a quote become tasks; a job whose support kind has no
/// value is not told apart from one made from a quote.
bool tacheDuDevis(std::unique_ptr<dao::Recordset> &suivis, dao::Recordset &tranche)
{
    if (!framework::Cherche(suivis.get(), QStringLiteral("="),
                            {tranche.Fields(QStringLiteral("CodeSuivi")).Value()}))
        return false;
    const Variant type = suivis->Fields(QStringLiteral("TypeSupport")).Value();
    return type.isNull() || runtime::CStr(type) == QLatin1String("D");
}

} // namespace

bool CopieOrganisationChantiers(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                                framework::RunState &state)
{
    std::unique_ptr<dao::Recordset> tranches;
    std::unique_ptr<dao::Recordset> taches;
    std::unique_ptr<dao::Recordset> suivis;
    bool resultat = false;
    try {
        tranches = framework::OuvreTable(DbSrc, {Variant(QStringLiteral("SuiviTranche"))});
        taches = framework::OuvreTable(DbDst, {Variant(QStringLiteral("TacheDef"))});
        suivis = framework::OuvreTable(DbSrc, {Variant(QStringLiteral("Suivi"))});
        suivis->SetIndex(QStringLiteral("Code"));

        Progression progression(state, NumEtape);
        if (framework::TableVide(tranches.get())) {
            progression.SourceVide();
        } else {
            tranches->MoveFirst();
            while (!tranches->EOF() && !state.ConversionInterrompue) {
                try {
                    if (tacheDuDevis(suivis, *tranches)) {
                        taches->AddNew();
                        for (const auto &champ : ChampsTache)
                            toolkit::CopieChamp(*tranches, QString::fromLatin1(champ[0]), *taches,
                                                QString::fromLatin1(champ[1]));
                        dao::Field &duree = taches->Fields(QStringLiteral("Duree"));
                        duree.SetValue(dureePrevue(*tranches));
                        taches->Fields(QStringLiteral("Temps")).SetValue(duree.Value());
                        framework::MiseAJour(*taches);
                        progression.Converti();
                    }
                } catch (const runtime::Error &e) {
                    if (e.number() != CleEnDouble)
                        throw;
                    // The refused task is abandoned and not counted; the walk goes on.
                    AbandonneSaisie({taches.get()});
                }
                progression.Avance();
                tranches->MoveNext();
            }
        }
        resultat = true;
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(TitreOrganisationChantiers);
        resultat = false;
    }
    framework::FermeTable(suivis);
    framework::FermeTable(taches);
    framework::FermeTable(tranches);
    return resultat;
}

} // namespace fortem_qor
