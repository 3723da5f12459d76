// The last editions and folders of a conversion, kept in Migrel.Ini in the program folder and
// put back at the next start.

#include "framework/utilities.h"
#include "platform/files/paths.h"
#include "workbench/main_window.h"

namespace workbench
{

namespace
{

const QString Logiciel = QStringLiteral("Logiciel");
const QString Chemin = QStringLiteral("Chemin");
const QString CleOrigine = QStringLiteral("Origine");
const QString CleDestination = QStringLiteral("Destination");

} // namespace

void FrmMenu::ChargeParametres()
{
    libelleOrigine_ = framework::LitIni(state_, Logiciel, CleOrigine).trimmed();
    const QString lettreOrigine = LettreDuLibelle(tabOrigine_, libelleOrigine_);
    origine_->SetValue(lettreOrigine.isEmpty() ? QStringLiteral("A") : lettreOrigine);
    Origine_Choix();

    // The saved label, not the one re-derived from the list, chooses the default folder below.
    const QString libelleSauve = framework::LitIni(state_, Logiciel, CleDestination).trimmed();
    libelleDestination_ = libelleSauve;
    const QString lettreDestination = LettreDuLibelle(tabDestination_, libelleSauve);
    destination_->SetValue(lettreDestination.isEmpty() ? QStringLiteral("A") : lettreDestination);

    QString dossierOrigine = framework::LitIni(state_, Chemin, CleOrigine).trimmed();
    QString dossierDonnees = framework::LitIni(state_, Chemin, CleDestination).trimmed();
    if (dossierOrigine.isEmpty())
        dossierOrigine = files::DriveToHome(DossierOrigineParDefaut(libelleOrigine_));
    if (dossierDonnees.isEmpty())
        dossierDonnees = files::DriveToHome(DossierDestinationParDefaut(libelleSauve));

    // The captions follow the two letters; the folders restored above stay as they are rather
    // than giving way to the editions' defaults.
    AfficheChoixEditions();
    saisie_(0).SetValue(dossierOrigine);
    saisie_(1).SetValue(dossierDonnees);
}

void FrmMenu::SauveParametres()
{
    const ValeursValidees valeurs = Valeurs();
    const QString origine = LibelleDeLaLettre(tabOrigine_, valeurs.LettreOrigine);
    const QString destination = LibelleDeLaLettre(tabDestination_, valeurs.LettreDestination);
    framework::EcritIni(state_, Logiciel, CleOrigine, runtime::Variant(origine));
    framework::EcritIni(state_, Logiciel, CleDestination, runtime::Variant(destination));
    framework::EcritIni(state_, Chemin, CleOrigine, runtime::Variant(valeurs.DossierOrigine));
    framework::EcritIni(state_, Chemin, CleDestination, runtime::Variant(valeurs.DossierDonnees));
}

} // namespace workbench
