// The tables, fields and indexes that the converter and the integration server read or write by
// name, checked against each edition's schema; and the whole-table copies, checked to fit.

#include "editions/company_files.h"
#include "editions/schema.h"
#include "editions/text_lines_p.h"
#include "platform/dao/dao.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <map>
#include <vector>

namespace
{

using editions::Edition;
using E = Edition;

const std::vector<E> kForteman = {E::FortemanV1, E::FortemanV2, E::FortemanV4, E::FortemanV5,
                                  E::FortemanV6, E::FortemanV7, E::PlenarV8,   E::PlenarV9};
const std::vector<E> kFortemanFromV2 = {E::FortemanV2, E::FortemanV4, E::FortemanV5, E::FortemanV6,
                                        E::FortemanV7, E::PlenarV8,   E::PlenarV9};
const std::vector<E> kFortemanFromV4 = {E::FortemanV4, E::FortemanV5, E::FortemanV6,
                                        E::FortemanV7, E::PlenarV8,   E::PlenarV9};
const std::vector<E> kFortemanFromV5 = {E::FortemanV5, E::FortemanV6, E::FortemanV7, E::PlenarV8,
                                        E::PlenarV9};
const std::vector<E> kPlenar = {E::PlenarV8, E::PlenarV9};
const std::vector<E> kQor = {E::QorV1, E::QorV2, E::QorV4,    E::QorV5,
                             E::QorV6, E::QorV7, E::VantorV8, E::VantorV9};
const std::vector<E> kQorFromV5 = {E::QorV5, E::QorV6, E::QorV7, E::VantorV8, E::VantorV9};
const std::vector<E> kVantor = {E::VantorV9};
const std::vector<E> kSolane = {E::SolaneV1, E::SolaneV6, E::SolaneV7, E::EditionSolaneV8,
                                E::EditionSolaneV9};
const std::vector<E> kSolaneFromV6 = {E::SolaneV6, E::SolaneV7, E::EditionSolaneV8,
                                      E::EditionSolaneV9};
const std::vector<E> kSolaneAndPlenar = {E::EditionSolaneV9, E::PlenarV9};
const std::vector<E> kFortemanV1 = {E::FortemanV1};

/// The schema of an edition at a data version (0: its default version), read once.
const editions::Schema &schemaOf(E e, qint32 version)
{
    static std::map<std::pair<E, qint32>, editions::Schema> cache;
    if (version == 0)
        version = editions::VersionNumber(editions::Info(e).defaultVersion);
    auto found = cache.find({e, version});
    if (found == cache.end())
        found = cache.emplace(std::pair{e, version}, editions::EditionSchema(e, version)).first;
    return found->second;
}

QStringList expand(const char *names)
{
    QStringList out;
    for (const QString &n : QString::fromUtf8(names).split(' ', Qt::SkipEmptyParts))
        out += editions::detail::ExpandRange(n);
    return out;
}

struct Named {
    std::vector<E> editions;
    qint32 version; // 0: each edition's default version
    const char *table;
    const char *fields;
    const char *indexes = ""; // "Name=Field;Field", "!" at the end when it must be unique
};

// Every name below is one that a conversion, a counting, a clean-up statement, the validation,
// the analysis or the integration server reads or writes; missing, it would fail at run time.
const Named kNamed[] = {
    // Contractor sources: settings, clean-up and counting.
    {kForteman, 0, "DefSte", "Rs Ben FgF TVAEnc NHJ DossierEuro valeurEuro"},
    {kForteman, 0, "DefSteCompta", "Rep Soc TypeFicTrans"},
    {kForteman, 0, "DefSteFinancier", ""},
    {kForteman, 0, "DefStePaye", ""},
    {kForteman, 0, "Sauvegarde", ""},
    {kForteman, 0, "Civilite", ""},
    {kForteman, 0, "MetreType", ""},
    {kForteman, 0, "LettreType", ""},
    {kForteman, 0, "ElementPrixAchat", ""},
    {kForteman, 0, "Grossiste", ""},
    {kForteman, 0, "HistoCompte", ""},
    {kForteman, 0, "FamilleArticle", ""},
    {kForteman, 0, "FamilleOuvrage", ""},
    {kForteman, 0, "TVA", "Code", "Code=Code"},
    {kForteman, 0, "FinancModeReg", "Code"},
    {kForteman, 0, "FinancEcheancier", ""},
    {kForteman, 0, "FinancModeRegLig", "Code", "CodeLig=Code"},
    {kForteman, 0, "RubriquePaye", "Ordre Code Libelle Valeur", "Ordre=Ordre"},
    {kForteman, 0, "CorresPaye", "CodeTec CodePaye", "CodeTec=CodeTec"},
    {kForteman, 0, "Salarie", "CoutTrav"},
    {kForteman, 0, "ElementArt", "Code Type Unite Fg CompteVente PV Pr"},
    {kForteman, 0, "ElementStock", "CodeElem QteNormale SeuilSecu", "CodeElem=CodeElem"},
    {kForteman, 0, "ElementOuv", "Code Unite Ben"},
    {kForteman, 0, "ElementCompo", "CodeOuv", "OuvLig=CodeOuv"},
    {kForteman, 0, "ElementMvtStock", "Fournisseur"},
    {kForteman, 0, "Client", "Code Civilite Nom Interloc Adr SuiteAdr CP Ville Tel Fax Info Solde"},
    {kForteman, 0, "Fournisseur", "Solde"},
    {kForteman, 0, "Devis",
     "Code Temps CalculEuro Polices AdrTrav AdrSuiteTrav CPTrav VilleTrav DateTrav", "Code=Code"},
    {kForteman, 0, "Facture",
     "Code Temps CalculEuro Polices AdrTrav AdrSuiteTrav CPTrav VilleTrav DateTrav TotalHT "
     "TotalTTC RG DevOrig Avoir",
     "Code=Code"},
    {kForteman, 0, "DevisLigne", "Code NumLig Type PV PvNet PvEuro PvNetEuro Deb Pr",
     "CodeNumLig=Code;NumLig"},
    {kForteman, 0, "FactureLigne",
     "Code NumLig Type PV PvNet PvEuro PvNetEuro Deb Pr QteOrig PvOrig", "CodeNumLig=Code;NumLig"},
    {kForteman, 0, "DevisPoste", "Code NumLig", "CodeNumLig=Code;NumLig"},
    {kForteman, 0, "FacturePoste", "Code NumLig", "CodeNumLig=Code;NumLig"},
    {kForteman, 0, "CmdFou", "Code CodeSuivi Datefact datecmd TotalTTC"},
    {kForteman, 0, "CmdFouLigne", "Code PA", "CodeNumLig=Code"},
    {kForteman, 0, "CmdFouSuiv", "Code CodeSuivi QteConso", "CodeId=Code"},
    {kForteman, 0, "FactureFour", "Code"},
    {kForteman, 0, "FactureFourLigne", "Code", "CodeNumLig=Code"},
    {kForteman, 0, "Suivi", "Code CodeClient DateCreation TypeSupport Support", "Code=Code"},
    {kForteman, 0, "SuiviTranche",
     "Code Nom CodeSuivi Niveau SsTraitee TranchePere Quantite Unite IDNumBuf Ordre CodeSupport "
     "PrevTpsMO PrevTpsMOSsTrait PrevTpsMat PrevTpsMatSsTrait"},
    {kForteman, 0, "SuiviConso", "CodeSuivi CodeElem Tranche Quantite Prix", "Code=CodeSuivi"},
    {kForteman, 0, "SuiviConsoPrev", "CodeSuivi CodeElem Tranche Quantite Prix", "Code=CodeSuivi"},
    {kForteman, 0, "SuiviConsoHisto", "CodeSuivi CodeElem Tranche Date Quantite Prix Fg",
     "Code=CodeSuivi"},
    {kForteman, 0, "SuiviConsoLib", "CodeSuivi CodeElem Libelle Prix", "Code=CodeSuivi"},
    {kForteman, 0, "SuiviMo", "CodeSuivi CodeSalarie Date Tranche TransPaye CodeHisto",
     "SuiviDate=CodeSuivi"},
    {kForteman, 0, "SuiviMOHisto", "CodeHisto CodeRub Quantite Valeur", "HistoRub=CodeHisto"},
    // Contractor sources by data version.
    {kFortemanV1, 12000, "ModeReglement", ""},
    {kFortemanV1, 12000, "Echeance", ""},
    {kFortemanV1, 12000, "Journaux", "Code Libelle Type Compte Solde Note"},
    {kFortemanV1, 12000, "Lien",
     "TypeTiers Piece NumeroEcheance NumeroReglement Montant MontantEuro CalculEuro"},
    {kFortemanV1, 12000, "Reglement",
     "Numero Journal TypeRgl TypeTiers Code Piece DateR DateE CalculEuro Montant MontantEuro "
     "MontantPointe MontantPointeEuro Remise HSPlace ModeR Domiciliation Libelle Reference Acompte "
     "Transfert Impaye TypeEcart Lien Acp Rembourse CodeBanque CompteBanque Guichet CleRIB"},
    {kFortemanV1, 13000, "FinancModeReg", "Code"},
    {kFortemanV1, 13000, "FinancModeRegLig", "Code", "CodeLig=Code"},
    {kFortemanV1, 13000, "FinancEcheancier", ""},
    {kFortemanV1, 14000, "TVA", "CompteVenteF"},
    {kFortemanFromV2, 0, "BL", "", "Document"},
    {kFortemanFromV4, 0, "Devis", "TransBL"},
    {kFortemanFromV4, 0, "ElementTxtStd", ""},
    {kFortemanFromV4, 0, "ElementTxtStdLig", ""},
    {kFortemanFromV4, 0, "ElementTxtStdCrit", "Doc6 Doc7"},
    {kFortemanFromV4, 0, "Commande", "Code Temps TransBL Polices TotalTTC AdrTrav VilleTrav"},
    {kFortemanFromV4, 0, "BLCli", "Code Temps Polices TotalTTC AdrTrav VilleTrav"},
    {kFortemanFromV4, 0, "CommandeLigne", "Code Type PV PvNet PvEuro PvNetEuro Deb Pr",
     "CodeNumLig=Code;NumLig"},
    {kFortemanFromV4, 0, "BLCliLigne", "Code Type PV PvNet PvEuro PvNetEuro Deb Pr",
     "CodeNumLig=Code;NumLig"},
    {kFortemanFromV4, 0, "CommandePoste", "Code", "CodeNumLig=Code"},
    {kFortemanFromV4, 0, "BLCliPoste", "Code", "CodeNumLig=Code"},
    {kFortemanFromV5, 0, "Acompte", ""},
    {kFortemanFromV5, 0, "AcompteDocAsso", ""},

    // The integration server's contractor file.
    {kPlenar, 0, "DefSte",
     "RS DossierEuro FgF FgMO FgMat Ben RG ModeCalcPVOuv VisuFamArbo RechOuvDefaut TempsMat "
     "EdtMono StockFacture DecQte DecPU DecPTot EtatDevis{0..9}"},
    {kPlenar, 0, "DefSteCompta", "CompteF CompteMO CompteMat"},
    {kPlenar, 0, "DefSteFinancier", "Lien Dossier"},
    {kPlenar, 0, "Facture",
     "Code CodeClient Nom Adr AdrSuite Civilite Interloc CP Ville CalculEuro Fax Tel ModReg Sujet "
     "Taux{1..5} TotalDeb TotalPR Actua TotalPv TotalHT TotalHTNet TotalTva TvaReelle TotalTTC "
     "NetAPayer Variante HT{0..5} HTNet{0..5} TVA{0..5} EcheanceCreeDansFinanc FacPrec Date Avoir "
     "Acompte",
     "Code=Code!"},
    {kPlenar, 0, "FactureLigne",
     "Code NumLig NumBuf IdTranche IdSsTotal Type NivTr NivOuv Tva Numerotation CodeElem NonEdit "
     "SautLigne SautPage Variante Qte Deb FgF FgMO FgMat Fg Pr Ben Coef Pv PvEuro PvNet PvNetEuro "
     "Temps QteOrig PvOrig Avt Compte Unite FourSsTrait Libelle Info FormuleMetre ResultatMetre",
     "CodeNumLig=Code;NumLig! TypeIdTr=Code;Type;IdTranche TypeNumLig=Code;Type;NumLig"},
    {kPlenar, 0, "FacturePoste", "Code NumLig ChoixPC Montant PourCent Libelle",
     "CodeNumLig=Code;NumLig"},
    {kPlenar, 0, "Tva",
     "Code Taux CompteF CompteAchatF CompteMO CompteMat CompteDiv CompteAchatDiv CompteOuv",
     "Code=Code"},
    {kPlenar, 0, "ElementArt",
     "Code Type Unite LibelleStd NumPA CodeTva CompteFrance CompteAchat CompteVenteTva{0..5} "
     "CompteAchatTva{0..5}",
     "Code=Code"},
    {kPlenar, 0, "ElementPrixAchat", "CodeFour", "ElemPA"},
    {kPlenar, 0, "ElementStock", "CodeElem QttAppro QttConso PAMP", "CodeElem=CodeElem"},
    {kPlenar, 0, "ELEMENTMVTSTOCK", "CodeElem TypeMvt Date Provenance Quantite PA Info"},
    {kPlenar, 0, "Client",
     "Code ModeReg Solde CA CalculEuro Compte CodeBanque Guichet CompteBanque CleRib Domiciliation",
     "Code=Code"},
    {kPlenar, 0, "FinancModeReg", "Code Libelle", "Code=Code"},
    {kPlenar, 0, "FinancModeRegLig", "Code Pour ModeP NJ Typep Jour MoisEntier", "CodeLig=Code"},
    {kPlenar, 0, "FinancEcheancier",
     "TypeDoc NumeroDoc CodeTiers NLigne LibelleEcheance CodeDevise DateEcheance "
     "PourcentageEcheance MontantEcheance ModeDeReglement EcheanceManuelle flRG NbJour TypeEffet "
     "Le MoisEntier",
     "EcheanceDocument=TypeDoc;NumeroDoc;NLigne"},

    // Small-business sources: counting, clean-up and the migration analysis.
    {kQor, 0, "DefSte", "DossierEuro"},
    {kQor, 0, "DefSteCompta", "Rep Soc TypeFicTrans"},
    {kQor, 0, "DefSteFinancier", ""},
    {kQor, 0, "DefStePaye", ""},
    {kQor, 0, "Sauvegarde", ""},
    {kQor, 0, "Civilite", ""},
    {kQor, 0, "TVA", ""},
    {kQor, 0, "FinancModeReg", ""},
    {kQor, 0, "FamilleArticle", ""},
    {kQor, 0, "FamilleOuvrage", ""},
    {kQor, 0, "MetreType", ""},
    {kQor, 0, "LettreType", ""},
    {kQor, 0, "CorresPaye", "CodePaye"},
    {kQor, 0, "ElementDef", "Code Type"},
    {kQor, 0, "ClientDef", ""},
    {kQor, 0, "Fournisseur", ""},
    {kQor, 0, "ElementPrixAchat", ""},
    {kQor, 0, "Salarie", ""},
    {kQor, 0, "CmdFou", ""},
    {kQor, 0, "FactureFour", ""},
    {kQor, 0, "ElementMvtStock", ""},
    {kQor, 0, "FinancEcheancier", ""},
    {kQor, 0, "SuiviPrev", ""},
    {kQor, 0, "SuiviConso", ""},
    {kQor, 0, "SuiviMO", ""},
    {kQor, 0, "Grossiste", ""},
    {kQor, 0, "HistoCompte", ""},
    {kQor, 0, "Devis", "Code CalculEuro TVAHPose", "Code=Code"},
    {kQor, 0, "Facture", "Code CalculEuro TVAHPose", "Code=Code"},
    {kQor, 0, "DevisLigne", "Code Type Tva Temps Remise CoefActua NivOuv PV PvActua PvNet",
     "CodeNumLig=Code;NumLig"},
    {kQor, 0, "FactureLigne", "Code Type Tva Temps Remise CoefActua NivOuv PV PvActua PvNet",
     "CodeNumLig=Code;NumLig"},
    {kQorFromV5, 0, "Commande", "Code CalculEuro TVAHPose", "Code=Code"},
    {kQorFromV5, 0, "BonLivraison", "Code CalculEuro TVAHPose", "Code=Code"},
    {kQorFromV5, 0, "CommandeLigne",
     "Code Type Tva Temps Remise CoefActua NivOuv PV PvActua PvNet PUPose PvPose TempsPose",
     "CodeNumLig=Code;NumLig"},
    {kQorFromV5, 0, "BonLivraisonLigne",
     "Code Type Tva Temps Remise CoefActua NivOuv PV PvActua PvNet PUPose PvPose TempsPose",
     "CodeNumLig=Code;NumLig"},
    {kQorFromV5, 0, "DevisLigne", "PUPose PvPose TempsPose"},
    {kQorFromV5, 0, "FactureLigne", "PUPose PvPose TempsPose"},

    // Vantor V9, the destination of contractor and craftsman files.
    {kVantor, 0, "DefSte", "Rs FgDiv BenF BenMO BenMat BenDiv BenSST TVAEnc DossierEuro"},
    {kVantor, 0, "DefSteCompta", "Rep Soc TypeFicTrans"},
    {kVantor, 0, "DefStePaye", ""},
    {kVantor, 0, "DefSteFinancier", ""},
    {kVantor, 0, "Sauvegarde", ""},
    {kVantor, 0, "HeureSup", "HeuresParJour Plafond{1..4} Taux{1..4}"},
    {kVantor, 0, "CIVILITE", ""},
    {kVantor, 0, "MetreType", ""},
    {kVantor, 0, "LettreType", ""},
    {kVantor, 0, "ElementPrixAchat", ""},
    {kVantor, 0, "Grossiste", ""},
    {kVantor, 0, "HistoCompte", ""},
    {kVantor, 0, "FinancEcheancier", ""},
    {kVantor, 0, "FamilleArticle", ""},
    {kVantor, 0, "FamilleOuvrage", ""},
    {kVantor, 0, "OuvrageRecalcul", ""},
    {kVantor, 0, "ElementTxtStd", ""},
    {kVantor, 0, "ElementTxtStdLig", ""},
    {kVantor, 0, "ElementTxtStdCrit", "Doc6 Doc7"},
    {kVantor, 0, "Acompte", ""},
    {kVantor, 0, "AcompteDocAsso", ""},
    {kVantor, 0, "TVA", "Code CompteF", "Code=Code"},
    {kVantor, 0, "FinancModeReg", "Code"},
    {kVantor, 0, "FinancModeRegLig", "Code"},
    {kVantor, 0, "RubriquePaye", "Rubrique{1..20} Valeur{1..20}"},
    {kVantor, 0, "Correspaye", "Ordre CodeTec CodePaye", "Ordre=Ordre"},
    {kVantor, 0, "BqRemise", "Code Nom Type Compte Solde Info TransCompta", "Code=Code! Type=Type"},
    {kVantor, 0, "Lien", "TypeTiers Piece NumeroEcheance NumeroReglement Montant CalculEuro",
     "EcheanceReglement ReglementEcheance"},
    {kVantor, 0, "Reglement",
     "Numero Journal TypeRgl TypeTiers Code Piece DateR DateE CalculEuro Montant MontantPointe "
     "Remise HSPlace ModeR Domiciliation Libelle Reference Acompte Transfert Impaye TypeEcart "
     "Lien Acp Rembourse CodeBanque CompteBanque Guichet CleRIB",
     "Reglement=Numero!"},
    {kVantor, 0, "Salarie", "CoutAchat"},
    {kVantor, 0, "ElementDef",
     "Code Type UnitAchat UnitStock UnitVente FgF FgMo FgMat BenF BenMo BenMat BenDiv PV Pr "
     "CompteFrance QteNormale SeuilSecu"},
    {kVantor, 0, "ElementStock", "CodeElem QteNormale SeuilSecu"},
    {kVantor, 0, "ElementCompo", "CodeElem FlagAffich"},
    {kVantor, 0, "ElementMvtStock", "TypeOrigine Origine"},
    {kVantor, 0, "ClientDef",
     "Code Civilite Nom Interloc Adr SuiteAdr CP Ville Tel Fax Com MontantEnCours CalculEuro",
     "Code=Code"},
    {kVantor, 0, "Fournisseur", "MontantEnCours"},
    {kVantor, 0, "Devis",
     "Code TempsTotal TransLiv Polices CalculEuro DossierEuro Adr_Chant AdrSuite_Chant CP_Chant "
     "Ville_Chant CodeChantier",
     "Code=Code"},
    {kVantor, 0, "Commande",
     "Code TempsTotal TransLiv TotalNet TotalTTC Polices CalculEuro DossierEuro Adr_Chant "
     "AdrSuite_Chant CP_Chant Ville_Chant",
     "Code=Code"},
    {kVantor, 0, "BonLivraison",
     "Code TempsTotal TotalNet TotalTTC Polices CalculEuro DossierEuro Adr_Chant AdrSuite_Chant "
     "CP_Chant Ville_Chant",
     "Code=Code"},
    {kVantor, 0, "Facture",
     "Code TempsTotal TotalActua Comptoir DevOrig Polices CalculEuro DossierEuro Adr_Chant "
     "AdrSuite_Chant CP_Chant Ville_Chant CodeChantier",
     "Code=Code"},
    {kVantor, 0, "DevisLigne", "Code NumLig Type PV PvNet PvActua Deb Pr"},
    {kVantor, 0, "CommandeLigne", "Code NumLig Type PV PvNet PvActua Deb Pr"},
    {kVantor, 0, "BonLivraisonLigne", "Code NumLig Type PV PvNet PvActua Deb Pr"},
    {kVantor, 0, "FactureLigne",
     "Code NumLig Type PV PvNet PvActua Deb Pr Remise DevOrig QtePrev PvPrev"},
    {kVantor, 0, "DevisPoste", "Code NumLig CompteRemise CompteMajoration"},
    {kVantor, 0, "CommandePoste", "Code NumLig CompteRemise CompteMajoration"},
    {kVantor, 0, "BonLivraisonPoste", "Code NumLig CompteRemise CompteMajoration"},
    {kVantor, 0, "FacturePoste", "Code NumLig CompteRemise CompteMajoration"},
    {kVantor, 0, "BL", "", "Document"},
    {kVantor, 0, "CmdFou", "Code CodeChantier Datefact datecmd TransSuivi TotalTTC TotalNet"},
    {kVantor, 0, "CmdFouLigne", "Code palivr"},
    {kVantor, 0, "CmdFouChant", "CodeChantier TransSuivi"},
    {kVantor, 0, "FactureFour", "Code"},
    {kVantor, 0, "FactureFourLigne", "Code"},
    {kVantor, 0, "ChantierDef",
     "Code CodeClient DateDebut CiviliteClient NomClient InterlocClient AdrClient SuiteAdrClient "
     "CPClient VilleClient TelClient FaxClient adrchantier Suiteadrchantier cpchantier "
     "VilleChantier"},
    {kVantor, 0, "TacheDef",
     "Code Nom CodeChantier Niveau SsTraitee TachePere Quantite Unite IDNumBuf Ordre CodeDevis "
     "Duree Temps"},
    {kVantor, 0, "SuiviPrev", "CodeChantier CodeElem Tache Qte Montant"},
    {kVantor, 0, "SuiviConso", "CodeChantier CodeElem Tache Qte"},
    {kVantor, 0, "SuiviHisto", "CodeChantier CodeElem Tache Date Qte Prix Fg"},
    {kVantor, 0, "SuiviLibelle", "CodeChantier CodeElem Libelle Prix"},
    {kVantor, 0, "SuiviMO", "CodeChantier CodeSalarie Date Tache TransPaye NbH{0..22} Val{0..22}"},
    {kVantor, 0, "SuiviHeureSup",
     "CodeChantier CodeSalarie DateFinSem TransPaye CoutHeureNorm CoutHeureAbs CoutHeureIntemp "
     "HeureSup{0..4} HeureAbs HeureIntemp HeureTrav",
     "ChSalDate=CodeChantier;CodeSalarie;DateFinSem!"},

    // Craftsman sources.
    {kSolane, 0, "DefSte", "Rs Ben NHJ FgF TVAEnc valeurEuro"},
    {kSolane, 0, "TVA", "Code", "Code=Code"},
    {kSolane, 0, "Client", "Code Compte CalculEuro Info Solde"},
    {kSolane, 0, "FinancModeReg", ""},
    {kSolane, 0, "FinancModeRegLig", ""},
    {kSolane, 0, "FinancEcheancier", ""},
    {kSolane, 0, "FamilleArticle", ""},
    {kSolane, 0, "FamilleOuvrage", ""},
    {kSolane, 0, "Grossiste", ""},
    {kSolane, 0, "ElementArt", "Code Type Unite Fg PV Pr"},
    {kSolane, 0, "ElementOuv", "Code Unite Ben"},
    {kSolane, 0, "ElementCompo", "CodeOuv", "OuvLig=CodeOuv"},
    {kSolane, 0, "Devis", "Code Polices CalculEuro AdrTrav AdrSuiteTrav CPTrav VilleTrav",
     "Code=Code!"},
    {kSolane, 0, "Facture",
     "Code Polices CalculEuro AdrTrav AdrSuiteTrav CPTrav VilleTrav TotalHT Avoir RG DevOrig",
     "Code=Code!"},
    {kSolane, 0, "DevisLigne", "Code NumLig Type PV PvNet PvEuro PvNetEuro PvActua",
     "CodeNumLig=Code;NumLig"},
    {kSolane, 0, "FactureLigne",
     "Code NumLig Type PV PvNet PvEuro PvNetEuro PvActua Remise DevOrig QteOrig PvOrig",
     "CodeNumLig=Code;NumLig"},
    {kSolane, 0, "DevisPoste", "Code CompteRemise CompteMajoration", "CodeNumLig=Code"},
    {kSolane, 0, "FacturePoste", "Code CompteRemise CompteMajoration", "CodeNumLig=Code"},
    {kSolane, 0, "BL", ""},
    {kSolaneFromV6, 0, "DefSte", "DossierEuro"},
    {kSolaneFromV6, 0, "Devis", "DossierEuro"},
    {kSolaneFromV6, 0, "Facture", "DossierEuro"},
    {kSolaneFromV6, 0, "ElementTxtStd", "CalculEuro"},
    {kSolaneFromV6, 0, "ElementTxtStdLig", ""},
    {kSolaneFromV6, 0, "ElementTxtStdCrit", ""},
    {kSolaneFromV6, 0, "Acompte", ""},
    {kSolaneFromV6, 0, "AcompteDocAsso", ""},
    {kSolaneFromV6, 0, "Commande", "Code Polices"},
    {kSolaneFromV6, 0, "CommandeLigne", "Code"},
    {kSolaneFromV6, 0, "CommandePoste", "Code"},
    {kSolaneFromV6, 0, "BLCli", "Code Polices CalculEuro AdrTrav AdrSuiteTrav CPTrav VilleTrav"},
    {kSolaneFromV6, 0, "BLCLILigne", "Code Type PV PvNet PvEuro PvNetEuro",
     "CodeNumLig=Code;NumLig"},
    {kSolaneFromV6, 0, "BLCliPoste", "Code", "CodeNumLig=Code"},

    // Edition Solane V9 and Plenar V9 as destinations of craftsman files.
    {kSolaneAndPlenar, 0, "DefSte", "Rs DossierEuro valeurEuro"},
    {kSolaneAndPlenar, 0, "TVA", "Code", "Code=Code"},
    {kSolaneAndPlenar, 0, "Client", "Code Compte CalculEuro"},
    {kSolaneAndPlenar, 0, "ElementTxtStd", "CalculEuro"},
    {kSolaneAndPlenar, 0, "Devis", "Code CalculEuro DossierEuro Polices", "Code=Code!"},
    {kSolaneAndPlenar, 0, "Facture", "Code CalculEuro DossierEuro Polices", "Code=Code!"},
    {kSolaneAndPlenar, 0, "DevisLigne", "PV PvNet"},
    {kSolaneAndPlenar, 0, "FactureLigne", "PV PvNet"},
    {kSolaneAndPlenar, 0, "Commande", "Code Polices", "Code=Code!"},
    {kSolaneAndPlenar, 0, "BLCli", "Code Polices", "Code=Code!"},
    {kSolaneAndPlenar, 0, "ElementOuv", ""},
    {kSolaneAndPlenar, 0, "ElementCompo", ""},
    {kSolaneAndPlenar, 0, "FamilleOuvrage", ""},
};

TEST(NamedSchema, EveryNamedTableFieldAndIndexIsInItsEditionsSchema)
{
    for (const Named &n : kNamed) {
        for (E e : n.editions) {
            const editions::Schema &schema = schemaOf(e, n.version);
            SCOPED_TRACE(schema.name.toStdString() + " at " + std::to_string(n.version) + ": " +
                         n.table);
            const editions::TableSchema *t = schema.table(QString::fromUtf8(n.table));
            if (!t) {
                ADD_FAILURE() << "no table";
                continue;
            }
            for (const QString &f : expand(n.fields))
                EXPECT_TRUE(t->field(f)) << "no field " << f.toStdString();
            for (const QString &entry :
                 QString::fromUtf8(n.indexes).split(' ', Qt::SkipEmptyParts)) {
                QString fields = entry.section('=', 1);
                const bool unique = fields.endsWith('!');
                fields.remove('!');
                const editions::IndexSchema *i = t->index(entry.section('=', 0, 0));
                if (!i) {
                    ADD_FAILURE() << "no index " << entry.toStdString();
                    continue;
                }
                // The named fields lead the index's key.
                const QStringList lead = fields.split(';', Qt::SkipEmptyParts);
                for (int k = 0; k < lead.size(); ++k)
                    EXPECT_EQ(i->fields.value(k).toLower(), lead[k].toLower())
                        << entry.toStdString();
                if (unique) {
                    EXPECT_TRUE(i->unique || i->primary) << entry.toStdString();
                }
            }
        }
    }
}

// Whole-table copies append every column of the source table to the destination table, so the
// destination must have a field of every source field's name.
struct WholeTableCopy {
    std::vector<E> sources;
    std::vector<E> destinations;
    const char *tables;
};

const WholeTableCopy kCopies[] = {
    // Craftsman files into Plenar V9 and Vantor V9 (Solane V1) or into all three.
    {kSolane, {E::PlenarV9, E::VantorV9}, "FinancModeRegLig FamilleArticle FamilleOuvrage"},
    {{E::SolaneV1}, {E::PlenarV9}, "ElementArt ElementOuv ElementCompo DevisPoste FacturePoste BL"},
    {kSolaneFromV6,
     {E::EditionSolaneV9, E::PlenarV9},
     "FinancModeRegLig FamilleArticle ElementArt DevisLigne DevisPoste FactureLigne FacturePoste "
     "BL ElementTxtStdLig ElementTxtStdCrit AcompteDocAsso CommandeLigne CommandePoste BLCliLigne "
     "BLCliPoste"},
    {kSolaneFromV6,
     {E::VantorV9},
     "FinancModeRegLig FamilleArticle ElementTxtStdLig ElementTxtStdCrit AcompteDocAsso "
     "CommandeLigne CommandePoste"},
    // An invoice's delivery-note links are carried field by field without tolerance.
    {kFortemanFromV2, {E::VantorV9}, "BL"},
};

TEST(NamedSchema, WholeTableCopiesFitTheirDestinations)
{
    for (const WholeTableCopy &c : kCopies)
        for (E source : c.sources)
            for (E destination : c.destinations)
                for (const QString &table : expand(c.tables)) {
                    const editions::Schema &from = schemaOf(source, 0);
                    const editions::Schema &to = schemaOf(destination, 0);
                    SCOPED_TRACE(from.name.toStdString() + " -> " + to.name.toStdString() + ": " +
                                 table.toStdString());
                    const editions::TableSchema *src = from.table(table);
                    const editions::TableSchema *dst = to.table(table);
                    ASSERT_TRUE(src);
                    ASSERT_TRUE(dst);
                    for (const auto &f : src->fields)
                        EXPECT_TRUE(dst->field(f.name)) << "no field " << f.name.toStdString();
                }
}

TEST(NamedSchema, WholeTableCopiesAppendEverySourceRowToTheTemplates)
{
    // The same copies as statements on real files: types, sizes and required fields fit too.
    testing_support::TempFolder folder;
    editions::BuildTemplates(folder.path());
    std::map<E, QString> sources;
    int copies = 0;
    for (const WholeTableCopy &c : kCopies) {
        for (E source : c.sources) {
            if (editions::Info(source).family != editions::Family::Solane)
                continue; // contractor delivery-note links are carried field by field
            if (!sources.count(source))
                sources[source] = editions::BuildCompanyFile(
                                      folder.path() + editions::Info(source).schemaName, source)
                                      .database;
            for (E destination : c.destinations) {
                // A fresh template for each copy, so that no earlier copy's keys are in the way.
                const QString base = folder.path() + editions::TemplateFolderName(destination) +
                                     "/" + editions::DatabaseFileName(destination);
                const QString copy = folder.path() + QString::number(++copies) + ".mdb";
                ASSERT_TRUE(QFile::copy(base, copy));
                auto src = dao::DBEngine().Workspaces(0).OpenDatabase(sources[source], {}, true);
                auto dst = dao::DBEngine().Workspaces(0).OpenDatabase(copy);
                for (const QString &table : expand(c.tables)) {
                    SCOPED_TRACE(editions::Info(source).schemaName.toStdString() + " -> " +
                                 editions::Info(destination).schemaName.toStdString() + ": " +
                                 table.toStdString());
                    dst->Execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %1 IN '%2'")
                                     .arg(table, sources[source]));
                    const qint32 rows = src->OpenRecordset(table)->RecordCount();
                    EXPECT_EQ(dst->RecordsAffected(), rows);
                    EXPECT_GT(rows, 0);
                }
                dst->Close();
                src->Close();
            }
        }
    }
}

} // namespace
