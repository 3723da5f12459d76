#include "workbench/step_table.h"

namespace workbench
{

namespace
{

struct EtapeParDefaut {
    const char *libelle;
    const char *nomTable;
    const char *nomTableAncien;
};

const EtapeParDefaut Etapes[framework::NombreEtapes] = {
    {"Renseignements généraux", "DefSte", "Defste"},
    {"Civilités", "Civilite", ""},
    {"Taux de T.V.A.", "TVA", "TVA"},
    {"Modes de règlement", "", "Mode de Reglement"},
    {"Familles d'articles", "FamilleArticle", "Famille Article"},
    {"Familles d'ouvrages", "FamilleOuvrage", "Famille Ouvrage"},
    {"Métrés-type", "MetreType", "Métré Type"},
    {"Lettres-type", "LettreType", "Lettre Type"},
    {"Rubriques de paye", "CorresPaye", "Rubriques"},
    {"Journaux", "", "JournauxT"},
    {"Articles", "ElementArt", "Article"},
    {"Ouvrages", "ElementOuv", "Ouvrage"},
    {"Textes standards", "ElementTxtStd", ""},
    {"Clients", "Client", "Client"},
    {"Fournisseurs", "Fournisseur", "Fournisseur"},
    {"Tarifs des fournisseurs", "ElementPrixAchat", ""},
    {"Salariés", "Salarie", "Salarie"},
    {"Devis", "Devis", "Historique Devis"},
    {"Commandes client", "Commande", ""},
    {"Bons de livraison", "BLCli", ""},
    {"Factures", "Facture", "Historique Facture"},
    {"Acomptes", "Acompte", ""},
    {"Commandes fournisseurs", "CmdFou", "Entete Commande Fournisseur"},
    {"Bons de réception fournisseurs", "BonReception", ""},
    {"Factures fournisseurs", "FactureFour", "EntFou"},
    {"Mouvements de stocks", "ElementMvtStock", "Entree Sortie Stock"},
    {"Echéances", "", "Echeance"},
    {"Pointage des échéances", "", "Lien"},
    {"Règlements", "", "Reglement"},
    {"Organisation de chantier", "SuiviTranche", ""},
    {"Suivi de chantier", "Suivi", "Entete Suivi"},
    {"Remises grossistes", "Grossiste", ""},
    {"Historique des transferts en comptabilité", "HistoCompte", "Historique Compte"},
};

} // namespace

void InitTabEtapes(framework::RunState &state)
{
    state.TabEtapes = {};
    for (int i = 0; i < framework::NombreEtapes; ++i) {
        framework::InfoEtape &etape = state.TabEtapes[size_t(i + 1)];
        etape.Libelle = QString::fromUtf8(Etapes[i].libelle);
        etape.NomTable = QString::fromUtf8(Etapes[i].nomTable);
        etape.NomTableAncien = QString::fromUtf8(Etapes[i].nomTableAncien);
    }
}

StatutEtape StatutDeLEtape(qint32 NbConv, qint32 NbTot)
{
    if (NbConv >= NbTot)
        return StatutEtape::Complet;
    if (NbConv == 0)
        return StatutEtape::Aucun;
    return StatutEtape::Partiel;
}

QString NomImageStatut(StatutEtape statut)
{
    switch (statut) {
    case StatutEtape::Complet: return QStringLiteral("COMPLET");
    case StatutEtape::Partiel: return QStringLiteral("PARTIEL");
    case StatutEtape::Aucun: return QStringLiteral("AUCUN");
    }
    return QString();
}

} // namespace workbench
