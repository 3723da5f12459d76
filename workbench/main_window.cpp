#include "workbench/main_window.h"

#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/windows/about_box.h"
#include "framework/windows/help.h"
#include "framework/windows/key_dispatch.h"
#include "framework/windows/popups.h"
#include "platform/files/paths.h"
#include "platform/forms/environment.h"
#include "platform/forms/input.h"
#include "platform/runtime/errors.h"
#include "workbench/source_reading.h"
#include "workbench/status_pictures.h"
#include "workbench/step_grid.h"
#include "workbench/step_table.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QStyleFactory>

#include <cmath>

namespace workbench
{

namespace
{

// The design, in twips.
constexpr int LargeurClient = 12480;
constexpr int HauteurClient = 8280;
// The pictures of the help and About buttons: a letter on a coloured disc.
QPixmap pastille(const QColor &fond, const QString &lettre)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fond);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    painter.setPen(Qt::white);
    QFont f = painter.font();
    f.setBold(true);
    f.setPixelSize(12);
    painter.setFont(f);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, lettre);
    return p;
}

// Runs its statements with every run-time error ignored and cleared.
template <class F> void sansErreur(F &&f)
{
    try {
        f();
    } catch (const runtime::Error &) {
    }
    runtime::Err().Clear();
}

} // namespace

FrmMenu::FrmMenu(QString ligneCommande)
    : Form(QStringLiteral("FrmMenu")), ligneCommande_(std::move(ligneCommande)),
      saisie_(this, QStringLiteral("Saisie")), bouton_(this, QStringLiteral("Bouton")),
      comDlg_(std::make_unique<DialogueOuvertureQt>())
{
    state_.FrmMenu = this;
    dessine();
    peinture_.setSingleShot(true);
    peinture_.setInterval(IntervallePeinture);
    connect(&peinture_, &QTimer::timeout, this, [this] { peint(/*finDeRun=*/true); });
}

FrmMenu::~FrmMenu()
{
    framework::FermeBase(state_.BaseCible);
    framework::FermeBase(state_.BaseSource);
    state_.FrmMenu = nullptr;
}

QString FrmMenu::LigneDeCommande()
{
    const QStringList args = QCoreApplication::arguments();
    return args.mid(1).join(QLatin1Char(' '));
}

void FrmMenu::dessine()
{
    SetCaption(CaptionMenu);
    SetKeyPreview(true);
    SetHelpContextID(framework::HelpContextMainWindow);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    resize(int(std::lround(LargeurClient / forms::TwipsPerPixelX())),
           int(std::lround(HauteurClient / forms::TwipsPerPixelY())));

    // The controls are made in their tab order: the lists, the fields, the options, the grid,
    // the buttons.

    // The two lists, on the left.
    cadreOrigine_ = new forms::StdCarre(this, QStringLiteral("StdCarre1"));
    cadreOrigine_->SetCaption(QStringLiteral("Origine"));
    cadreOrigine_->Move(120, 60, 4440, 2880);
    origine_ = new forms::StdSais(cadreOrigine_, QStringLiteral("Origine"));
    origine_->Move(120, 300, 4200, 2460);
    origine_->SetList(ListeOrigine());

    cadreDestination_ = new forms::StdCarre(this, QStringLiteral("FrameLog"));
    cadreDestination_->SetCaption(QStringLiteral("Destination"));
    cadreDestination_->Move(120, 3000, 4440, 1260);
    destination_ = new forms::StdSais(cadreDestination_, QStringLiteral("Destination"));
    destination_->Move(120, 300, 4200, 840);

    // The three entry fields, on the right.
    texteOrig_ = new forms::StdLabel(this, QStringLiteral("TexteOrig"));
    texteOrig_->Move(4680, 120, 7680, 255);
    saisie_.Add(0).Move(4680, 390, 7680, 315);
    texteDest_ = new forms::StdLabel(this, QStringLiteral("TexteDest"));
    texteDest_->Move(4680, 810, 7680, 255);
    saisie_.Add(1).Move(4680, 1080, 7680, 315);
    texteNomSoc_ = new forms::StdLabel(this, QStringLiteral("TexteNomSoc"));
    texteNomSoc_->Move(4680, 1500, 7680, 255);
    saisie_.Add(2).Move(4680, 1770, 1800, 315);
    saisie_(0).SetFormat(QStringLiteral("A30000 Car=m RCH Sel=-1 "));
    saisie_(1).SetFormat(QStringLiteral("A30000 Car=m RCH Sel=-1 "));
    saisie_(2).SetFormat(QStringLiteral("A8@CODE Car=m Sel=-1 "));

    // The options, under the lists.
    cadreOptions_ = new forms::StdCarre(this, QStringLiteral("txt"));
    cadreOptions_->SetCaption(QStringLiteral("Options"));
    cadreOptions_->Move(120, 4320, 4440, 1500);
    copieSsDossier_ = new forms::StdCoche(cadreOptions_, QStringLiteral("CopieSsDossier"));
    copieSsDossier_->SetCaption(QStringLiteral("Copier les sous-dossiers"));
    copieSsDossier_->Move(120, 270, 4200, 270);
    copieInfoRev_ = new forms::StdCoche(cadreOptions_, QStringLiteral("CopieInfoRev"));
    copieInfoRev_->SetCaption(QStringLiteral("Copier les informations revendeurs"));
    copieInfoRev_->Move(120, 570, 4200, 270);
    copieDico_ = new forms::StdCoche(cadreOptions_, QStringLiteral("CopieDico"));
    copieDico_->SetCaption(QStringLiteral("Copier le dictionnaire personnalisé"));
    copieDico_->Move(120, 870, 4200, 270);
    copieCedex_ = new forms::StdCoche(cadreOptions_, QStringLiteral("CopieCedex"));
    copieCedex_->SetCaption(QStringLiteral("Copier la base Cedex"));
    copieCedex_->Move(120, 1170, 4200, 270);

    // The step grid in its panel: the title panels, the grid, the progress bar.
    pan3D_ = new QFrame(this);
    pan3D_->setObjectName(QStringLiteral("Pan3D"));
    pan3D_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    static const char *const titres[] = {"  Fichiers", "Existants  ", "Convertis  ", "", ""};
    for (int i = 0; i < NombreColonnes; ++i) {
        auto *titre = new QLabel(QString::fromUtf8(titres[i]), pan3D_);
        titre->setObjectName(QStringLiteral("PanTitre(%1)").arg(i));
        titre->setFrameStyle(QFrame::Panel | QFrame::Raised);
        titre->setAlignment(i == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                   : Qt::AlignRight | Qt::AlignVCenter);
        panTitre_.push_back(titre);
    }
    grid_ = new GrilleEtapes(pan3D_, QStringLiteral("Grid"));
    panProgress_ = new QFrame(pan3D_);
    panProgress_->setObjectName(QStringLiteral("PanProgress"));
    panProgress_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    progressBar_ = new QProgressBar(panProgress_);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    connect(progressBar_, &QProgressBar::valueChanged, this, [this](int v) { barreMontre_ = v; });
    barreMontre_ = progressBar_->value();
    // A plain bar: the default style's shaded one costs ten times as much at each of a run's
    // repaints.
    if (QStyle *simple = QStyleFactory::create(QStringLiteral("Windows"))) {
        simple->setParent(progressBar_);
        progressBar_->setStyle(simple);
    }

    // The buttons, under the options; Valider comes first in the tab order.
    bouton_.Add(1).SetCaption(QStringLiteral("&Valider;F2"));
    bouton_(1).Move(1740, 5940, 1500, 435);
    bouton_.Add(0).SetCaption(QStringLiteral("&Quitter;Ech"));
    bouton_(0).Move(120, 5940, 1500, 435);
    bouton_.Add(2).SetCaption(QStringLiteral(";F1"));
    bouton_(2).SetPicture(QIcon(pastille(QColor(0, 0, 160), QStringLiteral("?"))));
    bouton_(2).setToolTip(QStringLiteral("Aide"));
    bouton_(2).Move(3360, 5940, 555, 435);
    aPropos_ = new forms::StdBout(this, QStringLiteral("APropos"));
    aPropos_->SetCaption(QStringLiteral(";PgDn"));
    aPropos_->SetPicture(QIcon(pastille(QColor(0, 128, 0), QStringLiteral("i"))));
    // The key's name does not fit beside the picture in the button's width: the picture alone
    // is shown. The tip names no key: the key rule presses only buttons named "Bouton".
    aPropos_->setText(QString());
    aPropos_->setToolTip(QStringLiteral("A propos..."));
    aPropos_->Move(4005, 5940, 555, 435);

    // The help line.
    panMessage_ = new QFrame(this);
    panMessage_->setObjectName(QStringLiteral("PanMessage"));
    panMessage_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panMessage_->setGeometry(0, int(std::lround((HauteurClient - 420) / forms::TwipsPerPixelY())),
                             int(std::lround(LargeurClient / forms::TwipsPerPixelX())),
                             int(std::lround(420 / forms::TwipsPerPixelY())));
    aideLig_ = new forms::StdLabel(panMessage_, QStringLiteral("AideLig"));
    aideLig_->Move(60, 60, LargeurClient - 240, 255);
    // A new help text shows at once, even inside a long loop.
    connect(aideLig_, &forms::StdLabel::Change, this, [this] { aideLig_->Refresh(); });

    // Events.
    connect(origine_, &forms::StdSais::Choix, this, [this](int) { Origine_Choix(); });
    connect(destination_, &forms::StdSais::Choix, this, [this](int) { AfficheChoixEditions(); });
    connect(origine_, &forms::StdSais::GotFocus, this,
            [this](int) { AideLig(QStringLiteral("Sélection du logiciel d'origine")); });
    connect(destination_, &forms::StdSais::GotFocus, this,
            [this](int) { AideLig(QStringLiteral("Sélection du logiciel de destination")); });
    saisie_.OnEach([this](forms::StdSais &field) {
        connect(&field, &forms::StdSais::Valide, this, [this](int i) { Saisie_Valide(i); });
        connect(&field, &forms::StdSais::GotFocus, this, [this](int i) { Saisie_GotFocus(i); });
        connect(&field, &forms::StdSais::Recherche, this,
                [this](int i, int) { Saisie_Recherche(i); });
    });
    bouton_.OnEach([this](forms::StdBout &button) {
        const int index = button.Index().value_or(0);
        connect(&button, &forms::StdBout::Click, this, [this, index] { Bouton_Click(index); });
    });
    connect(aPropos_, &forms::StdBout::Click, this, [this] { APropos_Click(); });
    connect(copieCedex_, &forms::StdCoche::Click, this, [this] { CopieCedex_Click(); });
    connect(copieCedex_, &forms::StdCoche::GotFocus, this, [this] {
        AideLig(QStringLiteral("Copier les anciens codes postaux à la place des nouveaux"));
    });
    connect(grid_, &GrilleEtapes::GotFocus, this, [this] { AideLig(QString()); });
}

void FrmMenu::SetComDlg(std::unique_ptr<DialogueOuverture> dialogue)
{
    comDlg_ = std::move(dialogue);
}

void FrmMenu::SetHorloge(Horloge horloge)
{
    horloge_ = horloge ? horloge : &horlogeSysteme;
    derniereCession_ = -1;
    dernierePeinture_ = -1;
}

// ---- Start-up and shut-down

void FrmMenu::Form_Load()
{
    if (ligneCommande_.toUpper().contains(QStringLiteral("/REGAPPLI"))) {
        sansErreur([this] { Unload(); });
        return;
    }
    framework::CentreFenetre(*this);
    InitTabCorresp();
    state_.SetProgramFolder(files::ProgramFolder());
    cedexAverti_ = false;
    state_.FichierAide = QString::fromLatin1(framework::FichierAide);
    if (!verrou_.Prend()) {
        refuseSecondeInstance();
        return;
    }
    // Copies of source databases that a converter which did not end left behind belong to
    // another source: none is ever read in place of the one the user types.
    OublieBasesLues(state_);
    framework::SetLigneAide(aideLig_);
    conversionEnCours_ = false;
    state_.ConversionInterrompue = false;
    twipsParPixel_ = qint16(std::lround(forms::TwipsPerPixelX()));
    InitGrilleEtapes();
    ChargeParametres();
    grilleARefaire_ = false;
}

void FrmMenu::refuseSecondeInstance()
{
    forms::Beep();
    QMessageBox box(QMessageBox::Critical, framework::ApplicationTitle(), TexteApplicationActive,
                    QMessageBox::Ok);
    box.exec();
    sansErreur([this] { Unload(); });
}

void FrmMenu::Form_Activate()
{
    forms::GestFleches(true);
}

void FrmMenu::Form_KeyDown(int &keyCode, int shift)
{
    try {
        framework::GereTouchesFormulaire(this, keyCode, shift);
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(Caption() + QStringLiteral(" (FKD)"));
        Unload();
    }
}

void FrmMenu::Form_KeyPress(int &keyAscii)
{
    // Escape presses the quit button through the key-down phase; it types nothing.
    if (keyAscii == 27)
        keyAscii = 0;
}

bool FrmMenu::ConfirmeSortie()
{
    if (state_.ConversionInterrompue || !conversionEnCours_) {
        if (framework::Message(TexteQuestionSortie, Caption(), BoutonsOuiNon) != 1)
            return false;
        if (!runEnCours_)
            return true;
        // A copy run still uses the window: it stops at its next count, then the window goes.
        state_.ConversionInterrompue = true;
        fermetureDemandee_ = true;
        return false;
    }
    if (framework::Message(TexteQuestionArret, Caption(), BoutonsOuiNon) == 1)
        state_.ConversionInterrompue = true;
    return false;
}

void FrmMenu::Form_QueryUnload(bool &cancel, int unloadMode)
{
    // The program's own unload has asked already (the quit button) or needs no question.
    if (unloadMode == forms::vbFormCode)
        return;
    if (!ConfirmeSortie())
        cancel = true;
}

void FrmMenu::Form_Unload(bool &cancel)
{
    Q_UNUSED(cancel);
    for (const QPointer<forms::Form> &form : forms::Forms().List()) {
        if (!form || form == this || form->Name().toUpper() == QLatin1String("FRMMENU"))
            continue;
        sansErreur([&form] {
            if (form)
                form->Unload();
        });
    }
    framework::FermeBase(state_.BaseCible);
    framework::FermeBase(state_.BaseSource);
    verrou_.Libere();
    framework::SetLigneAide(nullptr);
    emit Ferme();
}

// ---- Edition tables and edition choice

void FrmMenu::InitTabCorresp()
{
    tabOrigine_ = TableOrigine();
    tabDestination_ = TableDestination();
}

void FrmMenu::Origine_Choix()
{
    libelleOrigine_ = LibelleDeLaLettre(tabOrigine_, origine_->Value());
    if (const auto choix = DestinationsOffertes(libelleOrigine_)) {
        QString liste;
        for (const QString &item : choix->items)
            liste += item + QLatin1Char(';');
        if (choix->finListe)
            liste += QStringLiteral("#F");
        destination_->SetList(liste);
        destination_->SetValue(QStringLiteral("A"));
        tabDestination_ = choix->table;
        pan3D_->setEnabled(true);
    }
    const bool options = libelleOrigine_ != QLatin1String("Tecmora SOLANE V1.xx");
    copieCedex_->SetEnabled(options);
    copieDico_->SetEnabled(options);
    copieInfoRev_->SetEnabled(options);
    AfficheChoixEditions();
}

void FrmMenu::AfficheChoixEditions()
{
    libelleOrigine_ = LibelleDeLaLettre(tabOrigine_, origine_->Value());
    texteOrig_->SetCaption(QStringLiteral("Dossier ") + libelleOrigine_ + QLatin1Char(':'));
    if (const auto e = EditionOrigineDuLibelle(libelleOrigine_); e && !e->DossierDefaut.isEmpty())
        saisie_(0).SetValue(files::DriveToHome(e->DossierDefaut));

    libelleDestination_ = LibelleDeLaLettre(tabDestination_, destination_->Value());
    texteDest_->SetCaption(QStringLiteral("Répertoire des données de ") + libelleDestination_ +
                           QLatin1Char(':'));
    const auto d = EditionDestinationDuLibelle(libelleDestination_);
    if (!d)
        return;
    texteNomSoc_->SetCaption((d->Code == 21 ? QStringLiteral("Dossier à créer ")
                                            : QStringLiteral("Dossier à créer dans ")) +
                             libelleDestination_ + QLatin1Char(':'));
    saisie_(1).SetValue(files::DriveToHome(d->DossierDefaut));
}

// ---- What the drivers use

ValeursValidees FrmMenu::Valeurs() const
{
    if (valeurs_)
        return *valeurs_;
    return ValeursValidees{saisie_(0).Value(),    saisie_(1).Value(),
                           saisie_(2).Value(),    origine_->Value(),
                           destination_->Value(), copieSsDossier_->Value() == 1};
}

void FrmMenu::AideLig(const QString &texte)
{
    aideLig_->SetCaption(texte);
}

void FrmMenu::DebutConversion()
{
    runEnCours_ = true;
    etatsAvantRun_.clear();
    std::vector<forms::Control *> controles{
        &bouton_(1), origine_,        destination_,  &saisie_(0), &saisie_(1),
        &saisie_(2), copieSsDossier_, copieInfoRev_, copieDico_,  copieCedex_};
    for (forms::Control *c : controles) {
        etatsAvantRun_.emplace_back(c, c->Enabled());
        c->SetEnabled(false);
    }
    forms::Screen().SetMousePointer(forms::vbHourglass);
}

void FrmMenu::FinConversion()
{
    for (const auto &[control, enabled] : etatsAvantRun_)
        control->SetEnabled(enabled);
    etatsAvantRun_.clear();
    forms::Screen().SetMousePointer(forms::vbDefault);
    runEnCours_ = false;
}

void FrmMenu::SetConversionEnCours(bool enCours)
{
    conversionEnCours_ = enCours;
}

void FrmMenu::SetGrilleARefaire()
{
    grilleARefaire_ = true;
}

void FrmMenu::VideCodeDossier()
{
    saisie_(2).SetValue(QString());
    if (valeurs_)
        valeurs_->CodeDossier.clear();
}

void FrmMenu::DoEvents()
{
    cede();
}

} // namespace workbench
