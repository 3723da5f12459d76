#include "conversions/fortem_qor/labour_followup.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/utilities.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <QDateTime>

#include <memory>

namespace fortem_qor
{

namespace
{

using runtime::Variant;

runtime::Date ajouteJours(runtime::Date d, int jours)
{
    const QDateTime dt = runtime::ToQDateTime(d);
    return runtime::FromQDateTime(QDateTime(dt.date().addDays(jours), dt.time()));
}

/// The Friday that closes the week of an entry's day. The time of day is dropped first, so that
/// every entry of one employee and week meets the same weekly row.
runtime::Date vendrediDe(const Variant &date)
{
    const QDateTime dt = runtime::ToQDateTime(runtime::CDate(date));
    const runtime::Date jour = runtime::FromQDateTime(QDateTime(dt.date(), QTime(0, 0)));
    return ajouteJours(DebutSemaine(jour), 4);
}

bool memeValeur(const Variant &a, const Variant &b)
{
    return !a.isNull() && !b.isNull() && runtime::CompareValues(a, b, true) == 0;
}

/// Adds a quantity to a running sum; a missing value on either side counts as nothing, so that
/// one empty quantity does not wipe the hours summed so far.
void ajoute(dao::Recordset &rs, const QString &champ, const Variant &quantite)
{
    dao::Field &f = rs.Fields(champ);
    f.SetValue(
        Variant(framework::ValeurNumerique(f.Value()) + framework::ValeurNumerique(quantite)));
}

/// The recordsets, in the order they are closed.
struct Tables {
    std::unique_ptr<dao::Recordset> saisiesCible;
    std::unique_ptr<dao::Recordset> saisies;
    std::unique_ptr<dao::Recordset> historique;
    std::unique_ptr<dao::Recordset> semaines;
    std::unique_ptr<dao::Recordset> chantiers;
    /// The old consumption rows, only to tell which jobs have some; none when unreadable.
    std::unique_ptr<dao::Recordset> consommations;

    void ferme()
    {
        framework::FermeTable(saisiesCible);
        framework::FermeTable(saisies);
        framework::FermeTable(historique);
        framework::FermeTable(semaines);
        framework::FermeTable(chantiers);
        framework::FermeTable(consommations);
    }
};

/// True when the old base holds consumption rows of the job.
bool aDesConsommations(Tables &t, const Variant &code)
{
    return t.consommations &&
           framework::Cherche(t.consommations.get(), QStringLiteral(">="), {code}) &&
           !t.consommations->EOF() &&
           memeValeur(t.consommations->Fields(QStringLiteral("CodeSuivi")).Value(), code);
}

/// Spreads one history row over the entry row and the weekly row (none for an entry without a
/// date) by its payroll item's ordinal.
void appliqueHistorique(dao::Recordset &historique, dao::Recordset *semaine, dao::Recordset &saisie,
                        const framework::CollectionCles &corres)
{
    const Variant rubrique = historique.Fields(QStringLiteral("CodeRub")).Value();
    // A payroll item that step 9 did not classify leaves no trace.
    if (rubrique.isNull() || !corres.Contains(runtime::CStr(rubrique)))
        return;
    qint16 o = corres.Item(runtime::CStr(rubrique));

    QString champCout;
    QString champHeures;
    bool heuresTravaillees = false;
    bool heuresSup = false;
    switch (o) {
    case 0:
        heuresTravaillees = true;
        champCout = QStringLiteral("CoutHeureNorm");
        champHeures = QStringLiteral("HeureSup0");
        break;
    case 1:
        champCout = QStringLiteral("CoutHeureAbs");
        champHeures = QStringLiteral("HeureAbs");
        break;
    case 2:
        champCout = QStringLiteral("CoutHeureIntemp");
        champHeures = QStringLiteral("HeureIntemp");
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        heuresTravaillees = true;
        heuresSup = true;
        champHeures = QStringLiteral("HeureSup") + QString::number(o - 2);
        break;
    default: o = qint16(o - 4); break;
    }

    const Variant quantite = historique.Fields(QStringLiteral("Quantite")).Value();
    const Variant valeur = historique.Fields(QStringLiteral("Valeur")).Value();
    if (semaine && !champCout.isEmpty())
        semaine->Fields(champCout).SetValue(valeur);
    if (semaine && !champHeures.isEmpty())
        ajoute(*semaine, champHeures, quantite);
    if (heuresTravaillees) {
        if (semaine)
            ajoute(*semaine, QStringLiteral("HeureTrav"), quantite);
        // Overtime has no column of its own on the entry: it joins the normal hours.
        if (o != 0)
            ajoute(saisie, QStringLiteral("NbH0"), quantite);
    }
    if (!heuresSup) {
        ajoute(saisie, QStringLiteral("NbH") + QString::number(o), quantite);
        saisie.Fields(QStringLiteral("Val") + QString::number(o)).SetValue(valeur);
    }
}

/// Converts the current source entry; the engine's errors reach the caller.
void convertitSaisie(Tables &t, const framework::RunState &state)
{
    dao::Recordset &src = *t.saisies;
    dao::Recordset &dst = *t.saisiesCible;
    dst.AddNew();
    toolkit::CopieChamp(src, QStringLiteral("CodeSuivi"), dst, QStringLiteral("CodeChantier"));
    toolkit::CopieChamp(src, QStringLiteral("CodeSalarie"), dst);
    toolkit::CopieChamp(src, QStringLiteral("Date"), dst);
    toolkit::CopieChamp(src, QStringLiteral("Tranche"), dst, QStringLiteral("Tache"));
    toolkit::CopieChamp(src, QStringLiteral("TransPaye"), dst);

    const Variant codeHisto = src.Fields(QStringLiteral("CodeHisto")).Value();
    if (!framework::Cherche(t.historique.get(), QStringLiteral(">="), {codeHisto})) {
        framework::MiseAJour(dst);
        return;
    }

    // An entry without a date has no week: it keeps its hours without a weekly row.
    const Variant date = src.Fields(QStringLiteral("Date")).Value();
    dao::Recordset *semaine = date.isNull() ? nullptr : t.semaines.get();
    if (semaine) {
        const runtime::Date vendredi = vendrediDe(date);
        const Variant salarie = src.Fields(QStringLiteral("CodeSalarie")).Value();
        if (framework::Cherche(semaine, QStringLiteral("="),
                               {Variant(QString()), salarie, Variant(vendredi)})) {
            semaine->Edit();
        } else {
            // One row per employee and week over all jobs: no job code.
            semaine->AddNew();
            semaine->Fields(QStringLiteral("CodeChantier")).SetValue(Variant(QString()));
            semaine->Fields(QStringLiteral("CodeSalarie")).SetValue(salarie);
            semaine->Fields(QStringLiteral("DateFinSem")).SetValue(Variant(vendredi));
            semaine->Fields(QStringLiteral("TransPaye"))
                .SetValue(src.Fields(QStringLiteral("TransPaye")).Value());
        }
    }

    dao::Recordset &historique = *t.historique;
    while (!state.ConversionInterrompue && !historique.EOF() &&
           memeValeur(historique.Fields(QStringLiteral("CodeHisto")).Value(), codeHisto)) {
        appliqueHistorique(historique, semaine, dst, state.TabCorresPaye);
        historique.MoveNext();
    }
    if (semaine)
        framework::MiseAJour(*semaine);
    framework::MiseAJour(dst);
}

void parcourtChantiers(Tables &t, qint16 NumEtape, framework::RunState &state)
{
    Progression progression(state, NumEtape);
    dao::Recordset &chantiers = *t.chantiers;
    if (framework::TableVide(&chantiers)) {
        progression.SourceVide();
        return;
    }
    dao::Recordset &saisies = *t.saisies;
    chantiers.MoveFirst();
    // After a stop the remaining jobs are still walked, so that the bar reaches its end; their
    // entry loops see the flag at once.
    while (!chantiers.EOF()) {
        const Variant code = chantiers.Fields(QStringLiteral("Code")).Value();
        if (framework::Cherche(&saisies, QStringLiteral(">="), {code})) {
            bool converti = false;
            while (!state.ConversionInterrompue && !saisies.EOF() &&
                   memeValeur(saisies.Fields(QStringLiteral("CodeSuivi")).Value(), code)) {
                convertitSaisie(t, state);
                converti = true;
                saisies.MoveNext();
            }
            // The step's total counts a job once per kind of follow-up it has (once when it
            // has none), and the consumption pass has counted every job once: the labour adds
            // the jobs that have both kinds, so that a whole conversion meets the total.
            if (converti && aDesConsommations(t, code))
                progression.Converti();
        }
        progression.Avance();
        chantiers.MoveNext();
    }
}

std::unique_ptr<dao::Recordset> table(dao::Database &db, const char *name)
{
    return framework::OuvreTable(db, {Variant(QString::fromLatin1(name))});
}

} // namespace

runtime::Date DebutSemaine(runtime::Date d, bool FinSemaine)
{
    const int jour = runtime::ToQDateTime(d).date().dayOfWeek(); // Monday 1 to Sunday 7
    const runtime::Date lundi = ajouteJours(d, -(jour - 1));
    return FinSemaine ? ajouteJours(lundi, 6) : lundi;
}

bool CopieSuiviMainOeuvre(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                          framework::RunState &state)
{
    Tables t;
    bool resultat = false;
    try {
        t.saisies = table(DbSrc, "SuiviMO");
        t.saisiesCible = table(DbDst, "SuiviMO");
        t.historique = table(DbSrc, "SuiviMOHisto");
        t.semaines = table(DbDst, "SuiviHeureSup");
        t.chantiers = table(DbDst, "ChantierDef");
        t.saisies->SetIndex(QStringLiteral("SuiviDate"));
        t.historique->SetIndex(QStringLiteral("HistoRub"));
        t.semaines->SetIndex(QStringLiteral("ChSalDate"));
        SansErreur([&] {
            t.consommations = table(DbSrc, "SuiviConso");
            t.consommations->SetIndex(QStringLiteral("Code"));
        });
        if (t.consommations && t.consommations->Index().isEmpty())
            framework::FermeTable(t.consommations);
        parcourtChantiers(t, NumEtape, state);
        resultat = true;
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(TitreSuiviMainOeuvre);
        resultat = false;
    }
    t.ferme();
    return resultat;
}

} // namespace fortem_qor
