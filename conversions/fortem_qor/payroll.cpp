#include "conversions/fortem_qor/payroll.h"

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

/// The hour categories ahead of the payroll items: the two codes of an overtime band (by number
/// and by rate) share one ordinal and one correspondence row.
struct CategorieHeures {
    const char *code;
    qint16 k;
    const char *libelle; // UTF-8
};

constexpr CategorieHeures CategoriesHeures[] = {
    {"[HN]", 0, "Heures Normales"},    {"[HA]", 1, "Heures Absences"},
    {"[HI]", 2, "Heures Intempéries"}, {"[HS1]", 3, "Heures Sup. 1"},
    {"[H25]", 3, "Heures Sup. 1"},     {"[HS2]", 4, "Heures Sup. 2"},
    {"[H50]", 4, "Heures Sup. 2"},     {"[HS3]", 5, "Heures Sup. 3"},
    {"[H75]", 5, "Heures Sup. 3"},     {"[HS4]", 6, "Heures Sup. 4"},
    {"[H100]", 6, "Heures Sup. 4"},
};

/// Ordinal of payroll item 1; item j has PremiereRubrique + j - 1.
constexpr qint16 PremiereRubrique = 7;

std::unique_ptr<dao::Recordset> table(dao::Database &db, const QString &name)
{
    return framework::OuvreTable(db, {Variant(name)});
}

/// The four recordsets of the payroll items, closed by the caller on every path.
struct TablesPaye {
    std::unique_ptr<dao::Recordset> rubriquesSource;
    std::unique_ptr<dao::Recordset> rubriques;
    std::unique_ptr<dao::Recordset> corresSource;
    std::unique_ptr<dao::Recordset> corres;

    void ferme()
    {
        framework::FermeTable(corres);
        framework::FermeTable(corresSource);
        framework::FermeTable(rubriques);
        framework::FermeTable(rubriquesSource);
    }
};

/// One correspondence entry: its key in the run's collection (none for an empty code) and its
/// row in the destination, written once for the two codes of a band.
void entree(TablesPaye &t, framework::RunState &state, Progression &progression,
            const QString &code, const QString &libelle, qint16 k)
{
    if (!code.isEmpty())
        state.TabCorresPaye.Add(k, code);
    const qint16 ordre = qint16(k + 1);
    if (!framework::Cherche(t.corres.get(), QStringLiteral("="), {Variant(ordre)})) {
        t.corres->AddNew();
        t.corres->Fields("Ordre").SetValue(Variant(ordre));
        t.corres->Fields("CodeTec").SetValue(libelle);
        if (!code.isEmpty() &&
            framework::Cherche(t.corresSource.get(), QStringLiteral("="), {Variant(code)}))
            toolkit::CopieChamp(*t.corresSource, QStringLiteral("CodePaye"), *t.corres);
        framework::MiseAJour(*t.corres);
    }
    progression.Converti();
    progression.Avance();
}

/// The whole conversion on recordsets the caller closes; the engine's errors reach the caller.
void convertitRubriques(TablesPaye &t, qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                        framework::RunState &state)
{
    t.rubriquesSource = table(DbSrc, QStringLiteral("RubriquePaye"));
    t.rubriquesSource->SetIndex(QStringLiteral("Ordre"));
    DbDst.Execute(QStringLiteral("Delete * From RubriquePaye"));
    t.rubriques = table(DbDst, QStringLiteral("RubriquePaye"));
    t.corresSource = table(DbSrc, QStringLiteral("CorresPaye"));
    t.corresSource->SetIndex(QStringLiteral("CodeTec"));
    DbDst.Execute(QStringLiteral("Delete * From CorresPaye"));
    t.corres = table(DbDst, QStringLiteral("CorresPaye"));
    t.corres->SetIndex(QStringLiteral("Ordre"));

    state.TabCorresPaye.Clear();

    // Every entry is made whatever the source holds: the labour follow-up relies on the hour
    // categories being there.
    Progression progression(state, NumEtape);
    for (const CategorieHeures &c : CategoriesHeures)
        entree(t, state, progression, QString::fromUtf8(c.code), QString::fromUtf8(c.libelle), c.k);

    t.rubriques->AddNew();
    for (qint16 j = 1; j <= NombreRubriques; ++j) {
        QString code;
        if (framework::Cherche(t.rubriquesSource.get(), QStringLiteral("="), {Variant(j)})) {
            // An item without a code is placed like an absent one: no key can reach it.
            code = runtime::CStr(
                framework::ValeurChamp(*t.rubriquesSource, Variant(QStringLiteral("Code"))));
            const QString rang = QString::number(j);
            t.rubriques->Fields(QStringLiteral("Rubrique") + rang)
                .SetValue(t.rubriquesSource->Fields("Libelle").Value());
            t.rubriques->Fields(QStringLiteral("Valeur") + rang)
                .SetValue(t.rubriquesSource->Fields("Valeur").Value());
        }
        entree(t, state, progression, code, QStringLiteral("Rubrique ") + QString::number(j),
               qint16(PremiereRubrique + j - 1));
    }
    framework::MiseAJour(*t.rubriques);
}

} // namespace

bool CopieRubriquesPaye(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                        framework::RunState &state)
{
    TablesPaye t;
    bool resultat = false;
    try {
        convertitRubriques(t, NumEtape, DbSrc, DbDst, state);
        resultat = true;
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(TitreRubriquesPaye);
    }
    t.ferme();
    return resultat;
}

bool CopieSalaries(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state)
{
    qint16 champsSupplementaires = 0;
    ConversionTable conversion;
    conversion.Titre = TitreSalaries;
    conversion.TableSource = QStringLiteral("Salarie");
    conversion.NbChampsSupplementaires = &champsSupplementaires;
    conversion.Regles = [](dao::Recordset &src, dao::Recordset &dst) {
        dst.Fields("CoutAchat").SetValue(src.Fields("CoutTrav").Value());
    };
    return ConvertitTable(conversion, NumEtape, DbSrc, DbDst, state);
}

} // namespace fortem_qor
