#include "conversions/fortem_qor/job_sites.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/utilities.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <memory>

namespace fortem_qor
{

namespace
{

using runtime::Variant;

/// A value as text; no value at all is the empty text.
QString texte(const Variant &v)
{
    return v.isNull() || v.isEmpty() ? QString() : runtime::CStr(v);
}

/// The text without its leading and trailing blanks (blanks only, not tabs).
QString sansBlancs(const QString &s)
{
    qsizetype debut = 0;
    qsizetype fin = s.size();
    while (debut < fin && s.at(debut) == QLatin1Char(' '))
        ++debut;
    while (fin > debut && s.at(fin - 1) == QLatin1Char(' '))
        --fin;
    return s.mid(debut, fin - debut);
}

/// The seven recordsets of the conversion, closed together on every exit.
struct Tables {
    std::unique_ptr<dao::Recordset> suivi;
    std::unique_ptr<dao::Recordset> chantiers;
    std::unique_ptr<dao::Recordset> devisSource;
    std::unique_ptr<dao::Recordset> factureSource;
    std::unique_ptr<dao::Recordset> devis;
    std::unique_ptr<dao::Recordset> factures;
    std::unique_ptr<dao::Recordset> clients;

    ~Tables() { ferme(); }
    void ferme()
    {
        for (auto *rs :
             {&clients, &factures, &devis, &factureSource, &devisSource, &chantiers, &suivi})
            framework::FermeTable(*rs);
    }
};

std::unique_ptr<dao::Recordset> table(dao::Database &db, const QString &name)
{
    return framework::OuvreTable(db, {Variant(name)});
}

std::unique_ptr<dao::Recordset> tableParCode(dao::Database &db, const QString &name)
{
    auto rs = table(db, name);
    rs->SetIndex(QStringLiteral("Code"));
    return rs;
}

bool cherche(std::unique_ptr<dao::Recordset> &rs, const Variant &code)
{
    return framework::Cherche(rs.get(), QStringLiteral("="), {code});
}

/// The customer's identity on the job site being added, from the converted customers.
void identiteClient(Tables &t)
{
    dao::Recordset &chantier = *t.chantiers;
    if (!cherche(t.clients,
                 framework::ValeurChamp(*t.suivi, Variant(QStringLiteral("CodeClient"))))) {
        chantier.Fields(QStringLiteral("NomClient")).SetValue(QStringLiteral(" "));
    } else {
        static const char *const champs[][2] = {
            {"Civilite", "CiviliteClient"}, {"Nom", "NomClient"},
            {"Interloc", "InterlocClient"}, {"Adr", "AdrClient"},
            {"SuiteAdr", "SuiteAdrClient"}, {"CP", "CPClient"},
            {"Ville", "VilleClient"}};
        for (const auto &champ : champs)
            chantier.Fields(champ[1]).SetValue(t.clients->Fields(champ[0]).Value());
        // The customer's numbers are longer than the job site's.
        for (const char *numero : {"Tel", "Fax"}) {
            dao::Field &destination = chantier.Fields(QString::fromLatin1(numero) + "Client");
            const Variant valeur = t.clients->Fields(numero).Value();
            destination.SetValue(valeur.isNull() ? valeur
                                                 : Variant(texte(valeur).left(destination.Size())));
        }
    }
    if (texte(chantier.Fields(QStringLiteral("CodeClient")).Value()).isEmpty())
        chantier.Fields(QStringLiteral("CodeClient")).SetValue(QStringLiteral(" "));
}

/// The work site's address and start date of the job site being added, from a source document.
void adresseChantier(dao::Recordset &chantier, dao::Recordset &document)
{
    static const char *const champs[][2] = {{"AdrTrav", "adrchantier"},
                                            {"AdrSuiteTrav", "Suiteadrchantier"},
                                            {"CPTrav", "cpchantier"},
                                            {"VilleTrav", "VilleChantier"}};
    for (const auto &champ : champs)
        chantier.Fields(champ[1]).SetValue(document.Fields(champ[0]).Value());
    dao::Field &debut = chantier.Fields(QStringLiteral("DateDebut"));
    if (framework::EstVide(debut.Value())) {
        const Variant dateTravaux =
            framework::ValeurChamp(document, Variant(QStringLiteral("DateTrav")));
        if (!framework::EstVide(dateTravaux))
            debut.SetValue(dateTravaux);
    }
    // A date rather than its two-digit-year text, which would fall in the 1930s from 2030 on.
    if (framework::EstVide(debut.Value()))
        debut.SetValue(Variant(runtime::Today()));
}

/// The documents the job was made from, named in its Support, separated by tabs.
void documentsDuChantier(Tables &t, const framework::RunState &state, bool devis)
{
    dao::Recordset &chantier = *t.chantiers;
    const Variant code = t.suivi->Fields(QStringLiteral("Code")).Value();
    std::unique_ptr<dao::Recordset> &source = devis ? t.devisSource : t.factureSource;
    std::unique_ptr<dao::Recordset> &destination = devis ? t.devis : t.factures;

    QString liste = texte(t.suivi->Fields(QStringLiteral("Support")).Value());
    if (liste.startsWith(QLatin1Char('\t')))
        liste.remove(0, 1);
    bool premier = true;
    while (!liste.isEmpty()) {
        const qsizetype tab = liste.indexOf(QLatin1Char('\t'));
        const QString document = tab < 0 ? liste : liste.left(tab);
        liste = tab < 0 ? QString() : liste.mid(tab + 1);

        if (state.VersionOrigine >= VersionAdresseChantier && premier &&
            cherche(source, Variant(document))) {
            adresseChantier(chantier, *source);
            premier = false;
        }
        if (cherche(destination, Variant(document))) {
            destination->Edit();
            destination->Fields(QStringLiteral("CodeChantier")).SetValue(code);
            framework::MiseAJour(*destination);
        }
    }
}

/// Invoices made from a quote take the quote's job when they have none of their own.
void jobDesDevisOrigine(Tables &t)
{
    dao::Recordset &factures = *t.factures;
    if (framework::TableVide(&factures))
        return;
    for (factures.MoveFirst(); !factures.EOF(); factures.MoveNext()) {
        if (!sansBlancs(texte(factures.Fields(QStringLiteral("CodeChantier")).Value())).isEmpty())
            continue;
        const Variant devisOrigine = factures.Fields(QStringLiteral("DevOrig")).Value();
        if (sansBlancs(texte(devisOrigine)).isEmpty() || !cherche(t.devis, devisOrigine))
            continue;
        const Variant job = t.devis->Fields(QStringLiteral("CodeChantier")).Value();
        if (sansBlancs(texte(job)).isEmpty())
            continue;
        factures.Edit();
        factures.Fields(QStringLiteral("CodeChantier")).SetValue(job);
        framework::MiseAJour(factures);
    }
}

/// The conversion on the recordsets of `t`; false when a record copy fails. The engine's errors
/// other than a job's duplicate key reach the caller.
bool convertit(Tables &t, qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
               framework::RunState &state)
{
    t.suivi = table(DbSrc, QStringLiteral("Suivi"));
    t.chantiers = table(DbDst, QStringLiteral("ChantierDef"));
    t.devisSource = tableParCode(DbSrc, QStringLiteral("Devis"));
    t.factureSource = tableParCode(DbSrc, QStringLiteral("Facture"));
    t.devis = tableParCode(DbDst, QStringLiteral("Devis"));
    t.factures = tableParCode(DbDst, QStringLiteral("Facture"));
    t.clients = tableParCode(DbDst, QStringLiteral("ClientDef"));

    // The step's count is made by the follow-up conversions after this one.
    Progression progression(state, NumEtape);
    if (framework::TableVide(t.suivi.get())) {
        progression.SourceVide();
    } else {
        dao::Recordset &suivi = *t.suivi;
        dao::Recordset &chantiers = *t.chantiers;
        suivi.MoveFirst();
        while (!suivi.EOF() && !state.ConversionInterrompue) {
            try {
                chantiers.AddNew();
                if (!toolkit::CopieEnreg(suivi, chantiers))
                    return false;
                chantiers.Fields(QStringLiteral("DateDebut"))
                    .SetValue(suivi.Fields(QStringLiteral("DateCreation")).Value());
                identiteClient(t);
                const QString type = texte(suivi.Fields(QStringLiteral("TypeSupport")).Value());
                if (type == QLatin1String("D") || type == QLatin1String("F"))
                    documentsDuChantier(t, state, type == QLatin1String("D"));
                framework::MiseAJour(chantiers);
            } catch (const runtime::Error &e) {
                if (e.number() != CleEnDouble)
                    throw;
                // The job is passed over; the documents already linked to it keep their link.
                AbandonneSaisie({&chantiers});
            }
            suivi.MoveNext();
        }
    }
    if (state.VersionOrigine >= VersionAdresseChantier)
        jobDesDevisOrigine(t);
    return true;
}

} // namespace

bool CopieChantiers(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                    framework::RunState &state)
{
    Tables t;
    bool resultat = false;
    try {
        resultat = convertit(t, NumEtape, DbSrc, DbDst, state);
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(TitreChantiers);
        resultat = false;
    }
    t.ferme();
    return resultat;
}

} // namespace fortem_qor
