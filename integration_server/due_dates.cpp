#include "integration_server/due_dates.h"

#include "framework/dao_routines.h"
#include "framework/utilities.h"
#include "integration_server/cls_projet.h"
#include "integration_server/database_access.h"
#include "integration_server/line_recalculation.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QDate>

namespace integration_server
{

using runtime::Currency;
using runtime::Date;
using runtime::Variant;

namespace
{

QDate jour(Date d)
{
    return runtime::ToQDateTime(d).date();
}

Date versDate(QDate d)
{
    return runtime::DateSerial(d.year(), d.month(), d.day());
}

QDate finDeMois(QDate d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

QString texte(dao::Recordset &rs, const char *champ)
{
    return runtime::CStr(framework::ValeurChamp(rs, Variant(QString::fromLatin1(champ))));
}

Variant valeur(dao::Recordset &rs, const char *champ)
{
    return framework::ValeurChamp(rs, Variant(QString::fromLatin1(champ)));
}

void ecrit(dao::Recordset &rs, const char *champ, const Variant &v)
{
    rs.Fields(QString::fromLatin1(champ)).SetValue(v);
}

const QString kErreurGeneration =
    QStringLiteral("Une erreur s'est produite lors de la génération de l'écheancier : ");

} // namespace

Date CalculeDateEcheance(Date base, qint16 nbJour, const QString &typeEffet, qint16 le,
                         bool moisEntier)
{
    if (typeEffet == QLatin1String("C"))
        return base;
    const QDate b = jour(base);
    const int mois = nbJour / 30;
    QDate d;
    if (typeEffet == QLatin1String("D")) {
        if (b.day() <= 10)
            d = QDate(b.year(), b.month(), 10);
        else if (b.day() <= 20)
            d = QDate(b.year(), b.month(), 20);
        else
            d = finDeMois(b);
        return versDate(d.addMonths(mois));
    }
    if (moisEntier) {
        d = b.addMonths(mois);
        if (mois != 0 && typeEffet != QLatin1String("N"))
            d = d.addDays(-1);
    } else {
        d = b.addDays(nbJour);
    }
    if (typeEffet == QLatin1String("F") || typeEffet == QLatin1String("M"))
        d = finDeMois(d);
    if ((typeEffet == QLatin1String("M") || typeEffet == QLatin1String("L")) && le != 0) {
        if (d.day() >= le)
            d = d.addMonths(1);
        const QDate jourLe = d.addDays(le - d.day());
        // A month shorter than the day asked for ends at its last day.
        if (jourLe.month() != d.month() || jourLe.year() != d.year())
            d = finDeMois(d);
        else
            d = jourLe;
    }
    return versDate(d);
}

Date CalculeDateEcheanceLigne(const ConditionEcheance &c)
{
    return CalculeDateEcheance(runtime::CDate(c.DateBase), c.NbJour, c.TypeEffet, c.Le,
                               c.MoisEntier);
}

void RecalculeDatesEcheances(Date date, Echeancier &echeances)
{
    for (size_t i = 1; i < echeances.size(); ++i) {
        LigneEcheance &l = echeances[i];
        if (l.EcheanceManuelle)
            continue;
        l.Condition.DateBase = Variant(date);
        l.DateEcheance = CalculeDateEcheanceLigne(l.Condition);
    }
}

void RepartitMontantEcheances(Currency montant, Echeancier &echeances, qint16 decimales)
{
    Currency somme;
    for (size_t i = 1; i < echeances.size(); ++i) {
        LigneEcheance &l = echeances[i];
        const double part = (l.PourcentageEcheance / 100) * montant.toDouble();
        l.MontantEcheance = Currency::fromDouble(framework::Arrondi(part, decimales));
        somme.scaled += l.MontantEcheance.scaled;
    }
    const double reste = framework::Arrondi(montant.toDouble() - somme.toDouble(), decimales);
    if (reste == 0)
        return;
    for (size_t i = 1; i < echeances.size(); ++i) {
        if (echeances[i].MontantEcheance.scaled != 0) {
            echeances[i].MontantEcheance.scaled += Currency::fromDouble(reste).scaled;
            return;
        }
    }
}

bool EstDocumentClient(const QString &typeDoc)
{
    return typeDoc == QLatin1String("FC") || typeDoc == QLatin1String("AC");
}

Echeances::Echeances(EtatServeur &etat, Societe &societe, LienFinancierModule &lien)
    : etat_(etat), societe_(societe), lien_(lien)
{
}

std::unique_ptr<dao::Recordset> Echeances::ouvre(const QString &table)
{
    return OuvreTableDocument(etat_, societe_, table);
}

QString Echeances::GenereEcheancier(FactureEnCours &facture)
{
    // The link works on the company in hand, whatever opened it.
    lien_.Societe.BaseSociete = societe_.BaseSociete.get();
    lien_.Societe.RepSociete = societe_.RepSociete;

    std::unique_ptr<dao::Recordset> lignes;
    std::unique_ptr<dao::Recordset> echeancier;
    std::unique_ptr<dao::Recordset> clients;
    const auto fermeTout = [&] {
        framework::FermeTable(facture.TableFacture);
        framework::FermeTable(clients);
        framework::FermeTable(lignes);
        framework::FermeTable(echeancier);
    };
    try {
        lignes = ouvre(QStringLiteral("FinancModeRegLig"));
        echeancier = ouvre(QStringLiteral("FinancEcheancier"));
        clients = ouvre(QStringLiteral("Client"));
        // A previous generation closed it: the invoice is still there.
        if (!facture.TableFacture)
            facture.TableFacture = ouvre(QStringLiteral("Facture"));
        dao::Recordset &rsFacture = *facture.TableFacture;
        rsFacture.SetIndex(QStringLiteral("Code"));
        if (!ChercheServeur(etat_, &rsFacture, QStringLiteral("="), {Variant(facture.CodeFacture)}))
            return QStringLiteral("La facture a été supprimée.");

        QString message = lien_.OuvreLienFinancier();
        if (!message.isEmpty())
            return message;
        const std::shared_ptr<AutomationObject> reglements = ObjetReglements();
        const std::shared_ptr<AutomationObject> objetEcheances = ObjetEcheances();

        QString code = texte(rsFacture, "ModReg");
        QString libelle;
        const QString client = texte(rsFacture, "CodeClient");
        message = LitModeReglementClient(code, libelle, client);
        if (!message.isEmpty())
            return message;

        const QString typeDoc = runtime::CBool(valeur(rsFacture, "Avoir")) ? QStringLiteral("AC")
                                                                           : QStringLiteral("FC");
        const Date date = runtime::CDate(valeur(rsFacture, "Date"));
        const Currency montant = Currency::fromDouble(runtime::CDbl(valeur(rsFacture, "TotalTTC")) -
                                                      runtime::CDbl(valeur(rsFacture, "Acompte")));
        Echeancier echeances;
        LitConditionsReglement(date, code, montant, echeances, lignes.get());

        // The amounts are the invoice's, in its own currency, whatever the company's.
        const QString devise = runtime::CBool(valeur(rsFacture, "CalculEuro"))
                                   ? QStringLiteral("E")
                                   : QStringLiteral("F");
        bool creeDansFinanc = false;
        message = EcritEcheances(objetEcheances.get(), reglements.get(), date, *echeancier, client,
                                 devise, creeDansFinanc, facture.CodeFacture, typeDoc, montant,
                                 echeances, clients.get(), rsFacture);
        fermeTout();
        return message;
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        fermeTout();
        return kErreurGeneration + e.description();
    }
}

QString Echeances::LitModeReglementClient(QString &code, QString &libelle, const QString &client)
{
    std::unique_ptr<dao::Recordset> clients;
    std::unique_ptr<dao::Recordset> modes;
    try {
        clients = ouvre(QStringLiteral("Client"));
        modes = ouvre(QStringLiteral("FinancModeReg"));
        clients->SetIndex(QStringLiteral("Code"));
        modes->SetIndex(QStringLiteral("Code"));
        QString resultat;
        if (ChercheServeur(etat_, modes.get(), QStringLiteral("="), {Variant(code)})) {
            libelle = texte(*modes, "Libelle");
        } else if (!ChercheServeur(etat_, clients.get(), QStringLiteral("="), {Variant(client)})) {
            resultat = QStringLiteral("Le client ") + client + QStringLiteral(" n'existe plus.");
        } else {
            code = texte(*clients, "ModeReg");
            if (ChercheServeur(etat_, modes.get(), QStringLiteral("="), {Variant(code)}))
                libelle = texte(*modes, "Libelle");
        }
        framework::FermeTable(clients);
        return resultat;
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::FermeTable(clients);
        return e.description() + QStringLiteral("(ERR_MODREG)");
    }
}

void Echeances::LitConditionsReglement(Date date, const QString &code, Currency montant,
                                       Echeancier &echeances, dao::Recordset *rs)
{
    echeances.assign(1, LigneEcheance{});
    std::unique_ptr<dao::Recordset> propre;
    if (!rs) {
        propre = ouvre(QStringLiteral("FinancModeRegLig"));
        rs = propre.get();
    }
    rs->SetIndex(QStringLiteral("CodeLig"));
    bool courant =
        ChercheServeur(etat_, rs, QStringLiteral(">="), {Variant(code), Variant(qint16(0))});
    while (courant && !rs->EOF() && texte(*rs, "Code") == code) {
        LigneEcheance l;
        l.DateEcheance = date;
        l.PourcentageEcheance = runtime::CDbl(valeur(*rs, "Pour"));
        l.ModeDeReglement = texte(*rs, "ModeP");
        l.Condition.DateBase = Variant(date);
        l.Condition.NbJour = runtime::CInt(valeur(*rs, "NJ"));
        l.Condition.TypeEffet = texte(*rs, "Typep");
        l.Condition.Le = runtime::CInt(valeur(*rs, "Jour"));
        l.Condition.MoisEntier = runtime::CBool(valeur(*rs, "MoisEntier"));
        echeances.push_back(std::move(l));
        rs->MoveNext();
    }
    if (echeances.size() == 1) {
        LigneEcheance l;
        l.DateEcheance = date;
        l.PourcentageEcheance = 100;
        l.ModeDeReglement = QStringLiteral("C");
        l.Condition.DateBase = Variant(date);
        l.Condition.TypeEffet = QStringLiteral("N");
        echeances.push_back(std::move(l));
    }
    framework::FermeTable(propre);
    RecalculeDatesEcheances(date, echeances);
    RepartitMontantEcheances(montant, echeances, societe_.DecPTot);
}

QString Echeances::EcritEcheances(AutomationObject *objetEcheances,
                                  AutomationObject *objetReglements, Date date,
                                  dao::Recordset &rsEcheancier, const QString &client,
                                  const QString &codeMonnaie, bool &creeDansFinanc,
                                  const QString &code, const QString &typeDoc, Currency montant,
                                  const Echeancier &echeances, dao::Recordset *rsClient,
                                  dao::Recordset &rsFacture)
{
    const bool avoir = typeDoc == QLatin1String("AC");
    if (!avoir && typeDoc != QLatin1String("FC"))
        return {};
    const QString typeFinancier = TypeFinancierDocEtendu(typeDoc);
    const QString sens = QStringLiteral("C");
    AutomationObject *objet = avoir ? objetReglements : objetEcheances;
    creeDansFinanc = false;

    // No write transaction stays open across a call to the financial module, which may take
    // minutes to answer while every other station waits for the company's write lock: each
    // write is committed before the calls that follow it. A failure after the module has been
    // changed says where the file and the module differ.
    const auto ecart = [](const runtime::Error &e, const QString &ou) {
        runtime::Err().Set(e);
        return kErreurGeneration + e.description() + QLatin1Char('@') + ou;
    };
    const auto marque = [&](bool cree) {
        rsFacture.Edit();
        ecrit(rsFacture, "EcheanceCreeDansFinanc", Variant(cree));
        SauveEnregistrement(etat_, rsFacture);
    };
    const Variant dejaMarque = rsFacture.Fields(QStringLiteral("EcheanceCreeDansFinanc")).Value();
    const bool marqueAvant = !dejaMarque.isNull() && runtime::CBool(dejaMarque);

    // The invoice's due dates with their numbers and labels, those of amount 0 left out.
    struct Ecriture {
        const LigneEcheance *ligne;
        qint16 numero;
        QString libelle;
    };
    std::vector<Ecriture> ecritures;
    if (!avoir) {
        const QString document = QStringLiteral(" Facture ") + code;
        for (size_t i = 1; i < echeances.size(); ++i) {
            const LigneEcheance &l = echeances[i];
            if (l.MontantEcheance.scaled == 0)
                continue;
            const QString jourEcheance =
                runtime::Format(Variant(l.DateEcheance), QStringLiteral("dd/mm/yy"));
            const QString libelle = l.FlRG
                                        ? QStringLiteral("R.G. (") +
                                              runtime::Format(Variant(l.PourcentageEcheance),
                                                              QStringLiteral("#,0.00")) +
                                              QStringLiteral(" %) du ") + jourEcheance + document
                                        : QStringLiteral("Echéance du ") + jourEcheance + document;
            ecritures.push_back({&l, qint16(ecritures.size() + 1), libelle});
        }

        // The module's previous due dates go first: when it refuses, nothing is written.
        try {
            if (!lien_.SupprimeEcheancesFinancier(objetEcheances, typeFinancier, code, sens))
                return QStringLiteral("Les échéances de la facture n'ont pas pu être supprimées "
                                      "du module financier.");
        } catch (const runtime::Error &e) {
            return ecart(e, QStringLiteral("L'échéancier n'a pas été écrit ; le module financier "
                                           "n'a pas dit s'il a supprimé les échéances "
                                           "précédentes de la facture."));
        }
    }

    // The rows, and the invoice no longer marked as held by the module, committed together; with
    // no module to call, the invoice's save too.
    try {
        EnTransaction(etat_, [&] {
            if (!avoir) {
                effaceLignes(rsEcheancier, code, typeDoc);
                for (const Ecriture &e : ecritures)
                    ajouteLigne(rsEcheancier, typeDoc, code, client, codeMonnaie, *e.ligne,
                                e.numero, e.libelle);
            }
            if (!objet || marqueAvant)
                marque(false);
        });
    } catch (const runtime::Error &e) {
        if (avoir || !objet)
            throw;
        return ecart(e, QStringLiteral("Les échéances de la facture ont été supprimées du module "
                                       "financier ; son échéancier est resté tel qu'il était."));
    }
    if (!objet)
        return {};

    // Then the calls: every due date is sent, and the flag holds only when the module took
    // them all (for a credit note, its payment).
    bool toutes = true;
    if (avoir) {
        try {
            toutes = lien_.EcritReglementFinancier(
                objetReglements, true, false, sens, client, typeFinancier, code, codeMonnaie, date,
                date, montant, QStringLiteral(" Avoir ") + code, QString(), rsClient, QString());
        } catch (const runtime::Error &e) {
            return ecart(e, QStringLiteral("Le module financier n'a pas confirmé le règlement de "
                                           "l'avoir ; l'avoir ne le marque pas comme repris."));
        }
    } else {
        for (const Ecriture &ec : ecritures) {
            try {
                const bool cree = lien_.EcritEcheanceFinancier(
                    objetEcheances, typeFinancier, code, date, sens, client, *ec.ligne, ec.numero,
                    ec.libelle, codeMonnaie, rsClient);
                toutes = toutes && cree;
            } catch (const runtime::Error &e) {
                return ecart(e, QStringLiteral("L'échéancier est écrit ; le module financier n'a "
                                               "pas confirmé l'échéance %1 sur %2 ni les "
                                               "suivantes, et la facture ne les marque pas comme "
                                               "reprises.")
                                    .arg(ec.numero)
                                    .arg(ecritures.size()));
            }
        }
        toutes = toutes && !ecritures.empty();
    }
    creeDansFinanc = toutes;

    try {
        EnTransaction(etat_, [&] { marque(creeDansFinanc); });
    } catch (const runtime::Error &e) {
        if (!creeDansFinanc)
            throw;
        return ecart(e, avoir ? QStringLiteral("Le module financier a pris le règlement de "
                                               "l'avoir ; l'avoir ne le marque pas comme repris.")
                              : QStringLiteral("Le module financier a pris les échéances de la "
                                               "facture ; la facture ne les marque pas comme "
                                               "reprises."));
    }
    return {};
}

void Echeances::ajouteLigne(dao::Recordset &rs, const QString &typeDoc, const QString &code,
                            const QString &client, const QString &codeMonnaie,
                            const LigneEcheance &l, qint16 numero, const QString &libelle)
{
    rs.AddNew();
    ecrit(rs, "TypeDoc", Variant(typeDoc));
    ecrit(rs, "NumeroDoc", Variant(code));
    ecrit(rs, "CodeTiers", Variant(client));
    ecrit(rs, "NLigne", Variant(numero));
    ecrit(rs, "LibelleEcheance", Variant(libelle));
    ecrit(rs, "CodeDevise", Variant(codeMonnaie));
    ecrit(rs, "DateEcheance", Variant(l.DateEcheance));
    ecrit(rs, "PourcentageEcheance", Variant(l.PourcentageEcheance));
    ecrit(rs, "MontantEcheance", Variant(l.MontantEcheance));
    ecrit(rs, "ModeDeReglement", Variant(l.ModeDeReglement));
    ecrit(rs, "EcheanceManuelle", Variant(l.EcheanceManuelle));
    ecrit(rs, "flRG", Variant(l.FlRG));
    ecrit(rs, "NbJour", Variant(l.Condition.NbJour));
    ecrit(rs, "TypeEffet", Variant(l.Condition.TypeEffet));
    ecrit(rs, "Le", Variant(l.Condition.Le));
    ecrit(rs, "MoisEntier", Variant(l.Condition.MoisEntier));
    // A row that is not saved is an error: the schedule would be reported whole.
    SauveEnregistrement(etat_, rs);
}

bool Echeances::EffaceEcheancesDocument(dao::Recordset &rs, const QString &code,
                                        const QString &typeDoc, AutomationObject *objet,
                                        const QString &sens)
{
    if (typeDoc == QLatin1String("FC") || typeDoc == QLatin1String("FF")) {
        if (!lien_.SupprimeEcheancesFinancier(objet, TypeFinancierDocEtendu(typeDoc), code, sens))
            return false;
    }
    effaceLignes(rs, code, typeDoc);
    return true;
}

void Echeances::effaceLignes(dao::Recordset &rs, const QString &code, const QString &typeDoc)
{
    rs.SetIndex(QStringLiteral("EcheanceDocument"));
    bool courant = ChercheServeur(etat_, &rs, QStringLiteral(">="),
                                  {Variant(typeDoc), Variant(code), Variant(qint16(0))});
    while (courant && !rs.EOF() && texte(rs, "TypeDoc") == typeDoc &&
           texte(rs, "NumeroDoc") == code) {
        SupprimeEnregistrement(etat_, rs);
        rs.MoveNext();
    }
}

std::shared_ptr<AutomationObject> Echeances::ObjetReglements()
{
    if (!lien_.FinancierConnecte())
        return nullptr;
    return lien_.ModuleFinancier->Member(QStringLiteral("Cls_Reg"));
}

std::shared_ptr<AutomationObject> Echeances::ObjetEcheances()
{
    if (!lien_.FinancierConnecte())
        return nullptr;
    return lien_.ModuleFinancier->Member(QStringLiteral("Cls_Ech"));
}

} // namespace integration_server
