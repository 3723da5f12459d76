#include "integration_server/cls_projet_adaptor.h"

#include "integration_server/configuration.h"
#include "platform/runtime/conversions.h"

#include <QCoreApplication>

namespace integration_server
{

ClsProjetBus::ClsProjetBus(std::unique_ptr<ClsProjet> objet,
                           std::shared_ptr<LienFinancierModule> lien)
    : objet_(std::move(objet)), lien_(std::move(lien))
{
}

ClsProjetBus::~ClsProjetBus()
{
    objet_->Class_Terminate();
    if (lien_)
        lien_->LibereModuleFinancier();
}

QString ClsProjetBus::AppClient_OuvreDossier()
{
    return runtime::CStr(objet_->AppClient_OuvreDossier());
}

void ClsProjetBus::AppClient_Ouvre_Societe()
{
    objet_->AppClient_Ouvre_Societe();
}

void ClsProjetBus::Ligne_Intervention(const QString &valeur)
{
    automation::StoreOrFail([&] { objet_->Ligne_Intervention(valeur); });
}

QString ClsProjetBus::Traite_Echeancier()
{
    return objet_->Traite_Echeancier();
}

QString ClsProjetBus::Traite_LaFacture(bool FlagIntervention)
{
    return objet_->Traite_LaFacture(FlagIntervention);
}

QString ClsProjetBus::Traite_LaLigne(qint16 NumLig)
{
    return objet_->Traite_LaLigne(NumLig);
}

QString ClsProjetBus::Traite_PutLigne(const QString &CodeFac)
{
    return objet_->Traite_PutLigne(CodeFac);
}

QString ClsProjetBus::Traite_RecalculComplet()
{
    return objet_->Traite_RecalculComplet();
}

void ClsProjetBus::Ligne_Info(const QString &valeur)
{
    objet_->Ligne_Info(valeur);
}

void ClsProjetBus::Ligne_Code(const QString &valeur)
{
    objet_->Ligne_Code(valeur);
}

void ClsProjetBus::Ligne_Libelle(const QString &valeur)
{
    objet_->Ligne_Libelle(valeur);
}

void ClsProjetBus::Ligne_Quantite(double valeur)
{
    objet_->Ligne_Quantite(valeur);
}

QString ClsProjetBus::Traite_RetourneCodeFac()
{
    return runtime::CStr(objet_->Traite_RetourneCodeFac());
}

void ClsProjetBus::Ligne_PxVente(double valeur)
{
    objet_->Ligne_PxVente(valeur);
}

void ClsProjetBus::Ligne_PxAchat(double valeur)
{
    objet_->Ligne_PxAchat(valeur);
}

void ClsProjetBus::Ligne_Remise(double valeur)
{
    objet_->Ligne_Remise(valeur);
}

void ClsProjetBus::Ligne_Tva(const QString &valeur)
{
    automation::StoreOrFail([&] { objet_->Ligne_Tva(valeur); });
}

void ClsProjetBus::Ligne_Type(const QString &valeur)
{
    objet_->Ligne_Type(valeur);
}

void ClsProjetBus::Ligne_Compte(const QString &valeur)
{
    objet_->Ligne_Compte(valeur);
}

void ClsProjetBus::Entete_Client(const QString &valeur)
{
    objet_->Entete_Client(valeur);
}

void ClsProjetBus::Entete_Civilite(const QString &valeur)
{
    objet_->Entete_Civilite(valeur);
}

void ClsProjetBus::Entete_NomClient(const QString &valeur)
{
    objet_->Entete_NomClient(valeur);
}

void ClsProjetBus::Entete_AdrClient(const QString &valeur)
{
    objet_->Entete_AdrClient(valeur);
}

void ClsProjetBus::Entete_Adr2Client(const QString &valeur)
{
    objet_->Entete_Adr2Client(valeur);
}

void ClsProjetBus::Entete_CPClient(const QString &valeur)
{
    objet_->Entete_CPClient(valeur);
}

void ClsProjetBus::Entete_VilleClient(const QString &valeur)
{
    objet_->Entete_VilleClient(valeur);
}

void ClsProjetBus::Entete_TelClient(const QString &valeur)
{
    objet_->Entete_TelClient(valeur);
}

void ClsProjetBus::Entete_FaxClient(const QString &valeur)
{
    objet_->Entete_FaxClient(valeur);
}

void ClsProjetBus::Entete_CorresClient(const QString &valeur)
{
    objet_->Entete_CorresClient(valeur);
}

void ClsProjetBus::Entete_ModRegClient(const QString &valeur)
{
    objet_->Entete_ModRegClient(valeur);
}

void ClsProjetBus::Entete_Sujet(const QString &valeur)
{
    objet_->Entete_Sujet(valeur);
}

void ClsProjetBus::Entete_EURO(qint16 valeur)
{
    objet_->Entete_EURO(valeur);
}

void ClsProjetBus::AppClient_Dossier(const QString &valeur)
{
    objet_->AppClient_Dossier(valeur);
}

automation::Host::Factory FabriqueClsProjet(EtatServeur &etat,
                                            std::shared_ptr<AutomationClasses> classes)
{
    return [&etat, classes](QString &erreur) -> std::unique_ptr<QObject> {
        std::unique_ptr<ClsProjet> objet = ClsProjet::Cree(etat, erreur);
        if (!objet)
            return nullptr;
        auto lien = std::make_shared<LienFinancierModule>(classes);
        // The link reads the company as it is at each opening.
        objet->LienFinancierSociete = [lien, &etat](ClsProjet &o) {
            SocieteFinanciere &s = lien->Societe;
            s.BaseSociete = o.societe().BaseSociete.get();
            s.RepSociete = o.societe().RepSociete;
            // The station's name: its registry key was found when the opening identified it.
            s.CodePoste = LitIniPrincipal(etat, QStringLiteral("Réseau"), etat.CodePoste);
            s.NomApplication = QCoreApplication::applicationName();
            lien->LienFinancierSociete();
        };
        objet->LienFinancier = lien;
        // A release or a new opening must not hold the other clients' calls for a second.
        objet->FermeturesEntreAppels = true;
        return std::make_unique<ClsProjetBus>(std::move(objet), std::move(lien));
    };
}

} // namespace integration_server
