// The main window's buttons and options: quit, validate (the one way into a conversion: the
// checks, the question, the optional copies and the driver of the source family), help, the
// About box and the warning of the post-code option.

#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/windows/about_box.h"
#include "framework/windows/help.h"
#include "framework/windows/popups.h"
#include "platform/files/paths.h"
#include "platform/runtime/errors.h"
#include "workbench/copy_drivers.h"
#include "workbench/craftsman_driver.h"
#include "workbench/entry_validation.h"
#include "workbench/main_window.h"
#include "workbench/optional_copies.h"
#include "workbench/source_reading.h"
#include "workbench/step_driver.h"

namespace workbench
{

namespace
{

constexpr qint16 FamilleSolane = 1;
constexpr qint16 FamilleFortem = 2;
constexpr qint16 FamilleQor = 3;
constexpr qint16 DestinationPlenar = 22;

} // namespace

void FrmMenu::Bouton_Click(int index)
{
    try {
        switch (index) {
        case 0:
            if (ConfirmeSortie())
                Unload();
            break;
        case 1: valide(); break;
        case 2: {
            forms::Form *active = forms::Screen().ActiveForm();
            framework::AfficheAide(active ? active : this);
            break;
        }
        default: break;
        }
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(Caption());
    }
}

void FrmMenu::valide()
{
    // One run at a time: a click that arrives while one is under way (an auto-repeated F2
    // whose click was queued before the button went grey) does nothing.
    if (clicEnCours_ || runEnCours_)
        return;
    clicEnCours_ = true;
    struct FinClic {
        FrmMenu &menu;
        ~FinClic()
        {
            menu.clicEnCours_ = false;
            menu.valeurs_.reset();
            OublieBasesLues(menu.state_);
        }
    } finClic{*this};

    valeurs_.reset();
    if (!ControleSaisie(-1))
        return;
    if (framework::Message(TexteQuestionConversion, Caption(), BoutonsOuiNon) != 1) {
        framework::FermeBase(state_.BaseSource);
        return;
    }
    // The drivers work with the fields as they stand now; the fields stay locked meanwhile.
    valeurs_ =
        ValeursValidees{saisie_(0).Value(), saisie_(1).Value(),    saisie_(2).Value(),
                        origine_->Value(),  destination_->Value(), copieSsDossier_->Value() == 1};
    PrepareGrilleEtapes(false);
    if (copieCedex_->Value() == 1)
        CopieBaseCedex();
    if (copieDico_->Value() == 1)
        CopieDictionnaire();
    if (copieInfoRev_->Value() == 1)
        CopieInfosRevendeur();
    lanceDriver();

    if (fermetureDemandee_) {
        fermetureDemandee_ = false;
        Unload();
    }
}

void FrmMenu::lanceDriver()
{
    try {
        switch (state_.FamilleOrigine) {
        case FamilleFortem:
            if (state_.CodeDestination == DestinationPlenar)
                CopieDossierFortem(state_, *this);
            else
                ConversionEtapes(state_, *this);
            break;
        case FamilleQor: ConvertitDossierQor(state_, *this); break;
        case FamilleSolane: ConvertitDossierSol(state_, *this); break;
        default: break;
        }
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(Caption());
    }
    // The window is given back whatever way the driver ended.
    framework::FermeBase(state_.BaseSource);
    if (runEnCours_)
        FinConversion();
    conversionEnCours_ = false;
}

void FrmMenu::APropos_Click()
{
    if (!aProposForm_)
        aProposForm_ = std::make_unique<framework::frmAPropos>();
    framework::PopUp(this, aProposForm_.get(), nullptr, 1);
}

void FrmMenu::CopieCedex_Click()
{
    if (cedexAverti_)
        return;
    framework::Message(QStringLiteral("!#Les derniers codes postaux livrés avec le nouveau@") +
                           QStringLiteral("produit seront effacés au profit des codes postaux@") +
                           QStringLiteral("utilisés dans l'ancienne application."),
                       QStringLiteral("Attention"));
    cedexAverti_ = true;
}

void FrmMenu::copieOptionnelle(const QStringList &fichiers)
{
    try {
        CopieFichiersOptionnels(DossierSourceCopies(saisie_(0).Value()),
                                saisie_(1).Value() + QLatin1Char('/'), fichiers);
    } catch (const runtime::Error &e) {
        // An optional file that cannot be copied is told; the conversion goes on without it.
        runtime::Err().Set(e);
        framework::AfficheErreur(Caption());
    }
}

void FrmMenu::CopieBaseCedex()
{
    copieOptionnelle(FichiersCedex);
}

void FrmMenu::CopieDictionnaire()
{
    copieOptionnelle(FichiersDictionnaire);
}

void FrmMenu::CopieInfosRevendeur()
{
    copieOptionnelle(FichiersRevendeur);
}

} // namespace workbench
