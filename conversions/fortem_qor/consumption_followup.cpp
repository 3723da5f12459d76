#include "conversions/fortem_qor/consumption_followup.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/utilities.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <array>
#include <memory>

namespace fortem_qor
{

namespace
{

using runtime::Variant;

/// The job code, the element code and the section: the fields every follow-up row carries.
void copieCle(dao::Recordset &src, dao::Recordset &dst)
{
    toolkit::CopieChamp(src, QStringLiteral("CodeSuivi"), dst, QStringLiteral("CodeChantier"));
    // A row without an element code is carried with an empty one rather than ending the step.
    const Variant code = src.Fields(QStringLiteral("CodeElem")).Value();
    dst.Fields(QStringLiteral("CodeElem"))
        .SetValue(CodeElementSuivi(code.isNull() ? QString() : runtime::CStr(code)));
}

/// A factor of an amount; a missing one gives an amount of 0 rather than ending the step.
double facteur(dao::Recordset &src, const QString &champ)
{
    const Variant v = src.Fields(champ).Value();
    return v.isNull() ? 0.0 : runtime::CDbl(v);
}

void reglesPrevision(dao::Recordset &src, dao::Recordset &dst)
{
    copieCle(src, dst);
    toolkit::CopieChamp(src, QStringLiteral("Tranche"), dst, QStringLiteral("Tache"));
    toolkit::CopieChamp(src, QStringLiteral("Quantite"), dst, QStringLiteral("Qte"));
    const double montant =
        facteur(src, QStringLiteral("Quantite")) * facteur(src, QStringLiteral("Prix"));
    dst.Fields(QStringLiteral("Montant")).SetValue(Variant(framework::Arrondi(montant, 2)));
}

void reglesConsommation(dao::Recordset &src, dao::Recordset &dst)
{
    copieCle(src, dst);
    toolkit::CopieChamp(src, QStringLiteral("Tranche"), dst, QStringLiteral("Tache"));
    toolkit::CopieChamp(src, QStringLiteral("Quantite"), dst, QStringLiteral("Qte"));
}

void reglesHistorique(dao::Recordset &src, dao::Recordset &dst)
{
    copieCle(src, dst);
    toolkit::CopieChamp(src, QStringLiteral("Tranche"), dst, QStringLiteral("Tache"));
    toolkit::CopieChamp(src, QStringLiteral("Date"), dst);
    toolkit::CopieChamp(src, QStringLiteral("Quantite"), dst, QStringLiteral("Qte"));
    toolkit::CopieChamp(src, QStringLiteral("Prix"), dst);
    toolkit::CopieChamp(src, QStringLiteral("Fg"), dst);
}

void reglesLibelle(dao::Recordset &src, dao::Recordset &dst)
{
    copieCle(src, dst);
    toolkit::CopieChamp(src, QStringLiteral("Libelle"), dst);
    toolkit::CopieChamp(src, QStringLiteral("Prix"), dst);
}

/// One old follow-up table and the new one its rows go into.
struct Groupe {
    const char *source;
    const char *destination;
    void (*regles)(dao::Recordset &src, dao::Recordset &dst);
    std::unique_ptr<dao::Recordset> rsSource;
    std::unique_ptr<dao::Recordset> rsDestination;
};

/// The four pairs in the order they are opened and closed.
enum { Consommation, Prevision, Historique, Libelle, NbGroupes };

/// The order in which a job's rows are copied.
constexpr std::array<int, NbGroupes> OrdreCopie = {Prevision, Consommation, Historique, Libelle};

bool memeCode(const Variant &a, const Variant &b)
{
    return !a.isNull() && !b.isNull() && runtime::CompareValues(a, b, true) == 0;
}

/// Appends the rows of job `code` of one pair; a refusal by the engine reaches the caller.
void copieGroupe(Groupe &g, const Variant &code, const framework::RunState &state)
{
    dao::Recordset &src = *g.rsSource;
    dao::Recordset &dst = *g.rsDestination;
    if (!framework::Cherche(&src, QStringLiteral(">="), {code}))
        return;
    while (!state.ConversionInterrompue && !src.EOF() &&
           memeCode(src.Fields(QStringLiteral("CodeSuivi")).Value(), code)) {
        dst.AddNew();
        g.regles(src, dst);
        framework::MiseAJour(dst);
        src.MoveNext();
    }
}

void parcourtChantiers(std::array<Groupe, NbGroupes> &groupes, dao::Recordset &chantiers,
                       qint16 NumEtape, framework::RunState &state)
{
    Progression progression(state, NumEtape);
    if (framework::TableVide(&chantiers)) {
        progression.SourceVide();
        return;
    }
    chantiers.MoveFirst();
    while (!chantiers.EOF() && !state.ConversionInterrompue) {
        const Variant code = chantiers.Fields(QStringLiteral("Code")).Value();
        try {
            for (int k : OrdreCopie)
                copieGroupe(groupes[size_t(k)], code, state);
        } catch (const runtime::Error &e) {
            if (e.number() != CleEnDouble)
                throw;
            // The refused row is dropped with the rest of its job; the job still counts.
            for (Groupe &g : groupes)
                AbandonneSaisie({g.rsDestination.get()});
        }
        progression.Converti();
        progression.Avance();
        chantiers.MoveNext();
    }
}

std::unique_ptr<dao::Recordset> table(dao::Database &db, const char *name)
{
    return framework::OuvreTable(db, {Variant(QString::fromLatin1(name))});
}

} // namespace

QString CodeElementSuivi(const QString &code)
{
    if (code.startsWith(QLatin1Char('(')) && code.endsWith(QLatin1Char(')')))
        return QLatin1Char('&') + code.mid(1, code.size() - 2);
    return code;
}

bool CopieSuiviConsommations(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                             framework::RunState &state)
{
    std::array<Groupe, NbGroupes> groupes = {{
        {"SuiviConso", "SuiviConso", reglesConsommation, nullptr, nullptr},
        {"SuiviConsoPrev", "SuiviPrev", reglesPrevision, nullptr, nullptr},
        {"SuiviConsoHisto", "SuiviHisto", reglesHistorique, nullptr, nullptr},
        {"SuiviConsoLib", "SuiviLibelle", reglesLibelle, nullptr, nullptr},
    }};
    std::unique_ptr<dao::Recordset> chantiers;
    bool resultat = false;
    try {
        for (Groupe &g : groupes) {
            g.rsSource = table(DbSrc, g.source);
            g.rsDestination = table(DbDst, g.destination);
        }
        chantiers = table(DbDst, "ChantierDef");
        for (Groupe &g : groupes)
            g.rsSource->SetIndex(QStringLiteral("Code"));
        parcourtChantiers(groupes, *chantiers, NumEtape, state);
        resultat = true;
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(TitreSuiviConsommations);
        resultat = false;
    }
    for (Groupe &g : groupes) {
        framework::FermeTable(g.rsDestination);
        framework::FermeTable(g.rsSource);
    }
    framework::FermeTable(chantiers);
    return resultat;
}

} // namespace fortem_qor
