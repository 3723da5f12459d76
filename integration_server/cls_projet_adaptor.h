#pragma once

// ClsProjet as served on the session bus: one object per client's CreateObject, whose public
// slots are the class's members under their names (platform/automation/README.md gives the
// mapping). Variant and String results travel as text, Empty as "".

#include "integration_server/cls_projet.h"
#include "integration_server/financial_link.h"
#include "platform/automation/automation_server.h"

#include <QObject>
#include <QString>

#include <memory>

namespace integration_server
{

class ClsProjetBus : public QObject
{
    Q_OBJECT

public:
    /// Serves `objet`; its company opening links the financial module through `lien`.
    ClsProjetBus(std::unique_ptr<ClsProjet> objet, std::shared_ptr<LienFinancierModule> lien);
    /// The release: Class_Terminate, then the financial module goes.
    ~ClsProjetBus() override;

public slots:
    QString AppClient_OuvreDossier();
    void AppClient_Ouvre_Societe();
    void Ligne_Intervention(const QString &valeur);
    QString Traite_Echeancier();
    /// The flag travels by value: the changed flag does not come back to the client.
    QString Traite_LaFacture(bool FlagIntervention);
    QString Traite_LaLigne(qint16 NumLig);
    QString Traite_PutLigne(const QString &CodeFac);
    QString Traite_RecalculComplet();
    void Ligne_Info(const QString &valeur);
    void Ligne_Code(const QString &valeur);
    void Ligne_Libelle(const QString &valeur);
    void Ligne_Quantite(double valeur);
    QString Traite_RetourneCodeFac();
    void Ligne_PxVente(double valeur);
    void Ligne_PxAchat(double valeur);
    void Ligne_Remise(double valeur);
    void Ligne_Tva(const QString &valeur);
    void Ligne_Type(const QString &valeur);
    void Ligne_Compte(const QString &valeur);
    void Entete_Client(const QString &valeur);
    void Entete_Civilite(const QString &valeur);
    void Entete_NomClient(const QString &valeur);
    void Entete_AdrClient(const QString &valeur);
    void Entete_Adr2Client(const QString &valeur);
    void Entete_CPClient(const QString &valeur);
    void Entete_VilleClient(const QString &valeur);
    void Entete_TelClient(const QString &valeur);
    void Entete_FaxClient(const QString &valeur);
    void Entete_CorresClient(const QString &valeur);
    void Entete_ModRegClient(const QString &valeur);
    void Entete_Sujet(const QString &valeur);
    void Entete_EURO(qint16 valeur);
    void AppClient_Dossier(const QString &valeur);

private:
    std::unique_ptr<ClsProjet> objet_;
    std::shared_ptr<LienFinancierModule> lien_;
};

/// The factory of the server's host: each object is made by ClsProjet::Cree on `etat` (a failed
/// creation answers its text and leaves nothing) and reaches the financial module through
/// `classes`. Its companies close between calls: the program ends their closes with
/// TermineFermetures once its host is gone.
automation::Host::Factory FabriqueClsProjet(EtatServeur &etat,
                                            std::shared_ptr<AutomationClasses> classes);

} // namespace integration_server
