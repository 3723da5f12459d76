#include "framework/windows/about_box.h"

#include "framework/windows/help.h"
#include "framework/windows/key_dispatch.h"
#include "framework/windows/popups.h"
#include "platform/forms/environment.h"
#include "platform/forms/keys.h"

#include <cmath>

namespace framework
{

frmAPropos::frmAPropos()
    : Form(QStringLiteral("frmAPropos")),
      name_(new forms::StdLabel(this, QStringLiteral("LabelApplicationName"))),
      version_(new forms::StdLabel(this, QStringLiteral("LabelVersion"))),
      bouton_(new forms::StdBout(this, QStringLiteral("Bouton")))
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    SetCaption(QStringLiteral("A propos..."));
    SetKeyPreview(true);
    SetHelpContextID(HelpContextAboutBox);
    // The client area is 3915 x 1800 twips.
    resize(int(std::lround(3915 / forms::TwipsPerPixelX())),
           int(std::lround(1800 / forms::TwipsPerPixelY())));

    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    name_->setFont(bold);
    name_->SetAlignment(2);
    name_->Move(0, 75, 3945, 360);
    name_->SetCaption(QStringLiteral("Convertisseur Velmar Orvedra"));

    version_->SetAlignment(2);
    version_->Move(0, 900, 3945, 225);
    version_->SetCaption(QStringLiteral("Version 9.0"));

    bouton_->Move(1410, 1230, 1125, 510);
    bouton_->SetCaption(QStringLiteral("&Valider;F2"));
    connect(bouton_, &forms::StdBout::Click, this, [this] { Unload(); });
}

void frmAPropos::Form_Load()
{
    if (forms::Form *menu = forms::Forms().Find(QStringLiteral("FrmMenu")))
        setWindowIcon(menu->windowIcon());
    CentreFenetre(*this);
    version_->SetCaption(QStringLiteral("Version ") + QStringLiteral("9.0") +
                         QStringLiteral(" - ") + QStringLiteral("01/09/10"));
}

void frmAPropos::Form_KeyDown(int &keyCode, int shift)
{
    // Enter and Escape close the box whatever the shift state; the other keys go to the
    // function keys of the form (F2 presses the button, F1 opens the help).
    if (keyCode == forms::vk::Return || keyCode == forms::vk::Escape) {
        CliqueControle(*bouton_);
        return;
    }
    GereTouchesFormulaire(this, keyCode, shift);
}

} // namespace framework
