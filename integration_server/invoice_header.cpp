#include "integration_server/invoice_header.h"

#include "framework/dao_routines.h"
#include "framework/utilities.h"
#include "integration_server/cls_projet.h"
#include "integration_server/database_access.h"
#include "integration_server/document_code.h"
#include "integration_server/stopping.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"

namespace integration_server
{

using runtime::Variant;

namespace
{

const char *const TagFacture = "(Err_TLF)";
/// How many new codes a header tries before it gives up.
constexpr int TentativesCode = 10;
const QString FormatTauxDefaut = QStringLiteral("0.00;;#");

/// Ends the header step with the text already in TexteTraitement.
struct Abandon {
};

QString texteIndisponible()
{
    return QStringLiteral("Le serveur est actuellement indisponible.@Veillez retenter ce "
                          "transfert ultérieurement.");
}

/// The rate format for the company INI's number of decimals; "" or missing is written as 2.
QString formatTauxIni(const Societe &societe)
{
    const QString section = QStringLiteral("TVA");
    const QString cle = QStringLiteral("Nombre décimales");
    const QString valeur = LitIniSociete(societe, section, cle);
    if (valeur.trimmed().isEmpty()) {
        EcritIniSociete(societe, section, cle, Variant(qint16(2)));
        return FormatTauxDefaut;
    }
    const double decimales = runtime::Int(framework::ValeurNumerique(Variant(valeur)));
    if (decimales == 0)
        return QStringLiteral("0;;#");
    if (decimales >= 1 && decimales <= 4)
        return QStringLiteral("0.") + QString(int(decimales), QLatin1Char('0')) +
               QStringLiteral(";;#");
    return FormatTauxDefaut;
}

} // namespace

void ChargeTableTva(EtatServeur &etat, const Societe &societe, QString &formatTaux,
                    QString &listeTva)
{
    std::unique_ptr<dao::Recordset> tva;
    runtime::IgnoreError([&] {
        if (!societe.BaseSociete)
            return;
        tva =
            OuvreTableSociete(etat, *societe.BaseSociete,
                              {Variant(QStringLiteral("Tva")), Variant(qint16(dao::dbOpenTable))});
        if (tva)
            tva->SetLockEdits(false);
    });
    listeTva = QStringLiteral("&0 - Aucun");
    formatTaux = FormatTauxDefaut;
    runtime::IgnoreError([&] { formatTaux = formatTauxIni(societe); });
    if (tva && EstTableVide(tva.get())) {
        // Committed at once or not written: a commit left to the engine's idle call would keep
        // its failure on the file for every later write of the company.
        runtime::IgnoreError([&] {
            EnTransaction(etat, [&] {
                tva->AddNew();
                tva->Fields("Code").SetValue(Variant(qint16(0)));
                tva->Fields("Taux").SetValue(Variant(0.0));
                if (MiseAJourAvecReprise(etat, *tva) != 0)
                    throw runtime::Error(runtime::Err().Number, runtime::Err().Description);
            });
        });
        runtime::IgnoreError([&] {
            if (tva->EditMode() != dao::dbEditNone)
                tva->CancelUpdate();
        });
    }
    if (tva) {
        bool fin = true;
        runtime::IgnoreError([&] {
            tva->MoveFirst();
            fin = tva->EOF();
        });
        while (!fin) {
            runtime::IgnoreError([&] {
                const Variant code = framework::ValeurChamp(*tva, Variant(QStringLiteral("Code")));
                // Code 0, "no VAT", heads the list whatever its place in the table.
                if (runtime::CDbl(code) == 0)
                    return;
                const Variant taux = framework::ValeurChamp(*tva, Variant(QStringLiteral("Taux")));
                listeTva += QStringLiteral(";&") + runtime::CStr(code) + QStringLiteral(" - ") +
                            runtime::Format(taux, formatTaux) + QStringLiteral(" %");
            });
            fin = true;
            runtime::IgnoreError([&] {
                tva->MoveNext();
                fin = tva->EOF();
            });
        }
    }
    listeTva += QStringLiteral(";#F");
    framework::FermeTable(tva);
    runtime::Err().Clear();
}

double TauxTvaCode(const QString &listeTva, const Variant &code)
{
    try {
        if (runtime::CDbl(code) == 0)
            return 0;
        // The whole "&<code> - ", so that code 1 is never read from the item of code 12.
        const QString debut = QLatin1Char('&') + runtime::CStr(code) + QStringLiteral(" - ");
        const qsizetype at = listeTva.indexOf(debut);
        if (at < 0)
            return 0;
        const qsizetype depuis = at + debut.size();
        qsizetype fin = listeTva.indexOf(QLatin1Char(';'), depuis);
        if (fin < 0)
            fin = listeTva.size();
        QString texte = listeTva.mid(depuis, fin - depuis);
        if (texte.endsWith(QStringLiteral(" %")))
            texte.chop(2);
        return framework::ValeurNumerique(Variant(texte));
    } catch (const runtime::Error &) {
        return 0;
    }
}

QString ClsProjet::Traite_LaFacture(bool &FlagIntervention)
{
    donnees_.TexteTraitement.clear();
    const QString refus = refusSansSociete(TagFacture);
    if (!refus.isEmpty())
        return refus;

    // A new invoice: nothing of the previous one may reach it, and its claim ends.
    finFacture();
    facture_.FactureIntervention = FlagIntervention;

    QString &texte = donnees_.TexteTraitement;
    const DonneesObjet &d = donnees_;
    bool reserve = false;
    bool enregistre = false;
    // The step's own text, which the server's end does not replace: the client's values refused,
    // or the claim's answer (which tells the end itself when it cut the claim's wait short).
    bool texteRetenu = false;
    // Ends the claim and forgets the code of an invoice whose header step failed.
    const auto abandonne = [&] {
        if (facture_.TableFacture)
            runtime::IgnoreError([&] {
                if (facture_.TableFacture->EditMode() != dao::dbEditNone)
                    facture_.TableFacture->CancelUpdate();
            });
        if (reserve)
            taches_->FinTacheCode(societe_.CodeSociete, 56, facture_.CodeFacture);
        reserve = false;
        facture_.CodeFacture.clear();
    };
    try {
        facture_.TableFacture =
            OuvreTableDocument(etat_, societe_, QStringLiteral("Facture"), QStringLiteral("Code"));
        dao::Recordset &table = *facture_.TableFacture;
        for (int tentative = 0; tentative < TentativesCode && !enregistre; ++tentative) {
            facture_.CodeFacture = runtime::CStr(
                NouveauCodeDocument(etat_, societe_, table, QStringLiteral("Code"), 8));
            // No code: nothing to claim.
            if (facture_.CodeFacture.isEmpty())
                continue;
            QString raison;
            texte = taches_->AjouteTacheParametres(societe_.CodeSociete, 56, facture_.CodeFacture,
                                                   taches_->droits().ListeConflitsTache56, raison);
            if (!texte.isEmpty()) {
                texteRetenu = true;
                throw Abandon{};
            }
            reserve = true;

            table.AddNew();
            table.Fields("Code").SetValue(facture_.CodeFacture);
            if (d.Entete_Client.isEmpty()) {
                texte = QStringLiteral("Le code du client doit être renseigné.@Le transfert a "
                                       "été annulé.");
                texteRetenu = true;
                throw Abandon{};
            }
            table.Fields("CodeClient").SetValue(d.Entete_Client);
            if (d.Entete_NomClient.isEmpty()) {
                texte = QStringLiteral("Le client ") + d.Entete_Client +
                        QStringLiteral(" a été supprimé.@Le transfert est impossible.");
                texteRetenu = true;
                throw Abandon{};
            }
            table.Fields("Nom").SetValue(d.Entete_NomClient);
            table.Fields("Adr").SetValue(d.Entete_AdrClient);
            table.Fields("AdrSuite").SetValue(d.Entete_Adr2Client);
            table.Fields("Civilite").SetValue(d.Entete_Civilite);
            table.Fields("Interloc").SetValue(d.Entete_CorresClient);
            table.Fields("CP").SetValue(d.Entete_CPClient);
            table.Fields("Ville").SetValue(d.Entete_VilleClient);
            table.Fields("CalculEuro").SetValue(d.Entete_EURO);
            table.Fields("Fax").SetValue(runtime::LeftChars(d.Entete_FaxClient, 20));
            table.Fields("ModReg").SetValue(d.Entete_ModRegClient);
            table.Fields("Sujet").SetValue(d.Entete_Sujet);
            table.Fields("Tel").SetValue(runtime::LeftChars(d.Entete_TelClient, 20));
            ChargeTableTva(etat_, societe_, facture_.FormatTaux, facture_.ListeTva);
            for (qint16 code = 1; code <= 5; ++code)
                table.Fields(QStringLiteral("Taux") + QString::number(code))
                    .SetValue(TauxTvaCode(facture_.ListeTva, Variant(code)));

            // Committed before the step answers: a header the disk refuses is no invoice.
            qint16 refus = 1;
            EnTransaction(etat_, [&] { refus = MiseAJourAvecReprise(etat_, table); });
            if (refus != 0) {
                // Refused (the code was taken meanwhile...): the next attempt takes another.
                abandonne();
                continue;
            }
            enregistre = true;
            EcritIniSociete(societe_, table.Name(), QStringLiteral("Dernier code"),
                            facture_.CodeFacture);
        }
        facture_.FactureEuro = d.Entete_EURO;
        // Only the header this call saved, found again, lets the lines come.
        if (!enregistre ||
            !ChercheServeur(etat_, &table, QStringLiteral("="), {facture_.CodeFacture})) {
            // Cut short by the server's end: that is said, with the step's tag.
            if (dao::WaitsInterrupted())
                throw Abandon{};
            // The invoice ends here, its claim with it, saved or not.
            abandonne();
            // Untagged: the suite's clients recognise this text and retry later.
            texte = texteIndisponible();
            return texte;
        }
        texte.clear();
        return {};
    } catch (const std::exception &) {
        // The run-time error's description is not shown: the client gets the step's text.
    } catch (const Abandon &) {
    }
    abandonne();
    // A save or a read whose wait the server's end cut short: the end is the reason.
    if (dao::WaitsInterrupted() && !texteRetenu)
        texte = TexteArretServeur();
    if (texte.isEmpty())
        texte = QStringLiteral("Une erreur s'est produite lors du traitement de la facture.");
    return texte + QLatin1String(TagFacture);
}

} // namespace integration_server
