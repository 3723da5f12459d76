#include "workbench/step_grid.h"

#include "framework/windows/keystrokes.h"
#include "platform/forms/environment.h"
#include "platform/forms/input.h"
#include "platform/runtime/errors.h"
#include "workbench/main_window.h"
#include "workbench/source_tables.h"
#include "workbench/status_pictures.h"
#include "workbench/step_table.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <cmath>

namespace workbench
{

namespace
{

// The status picture's name and the picture itself, kept beside the cell's text.
constexpr int RoleNomImage = Qt::UserRole;
constexpr int RoleImage = Qt::UserRole + 1;

// Draws the status picture in the middle of its cell.
class DelegueImage final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QPixmap picture = index.data(RoleImage).value<QPixmap>();
        if (picture.isNull())
            return;
        const QRect place =
            QStyle::alignedRect(option.direction, Qt::AlignCenter, picture.size(), option.rect);
        painter->drawPixmap(place, picture);
    }
};

Qt::Alignment alignementColonne(int col)
{
    switch (col) {
    case ColLibelle: return Qt::AlignLeft | Qt::AlignVCenter;
    case ColExistants:
    case ColConvertis: return Qt::AlignRight | Qt::AlignVCenter;
    case ColImage: return Qt::AlignCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The design widths of the title panels, in twips.
constexpr int LargeursTitres[NombreColonnes] = {4545, 1245, 1245, 240, 240};
constexpr int LargeurParking = 1000;

} // namespace

QString TexteCompte(qint32 n)
{
    return QString::number(n) + QStringLiteral("  ");
}

QString TexteLibelle(const QString &libelle)
{
    return QStringLiteral("  ") + libelle;
}

// ---- The grid control

GrilleEtapes::GrilleEtapes(QWidget *parent, const QString &name)
    : QTableWidget(parent), Control(*this, name, std::nullopt)
{
    setColumnCount(NombreColonnes);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(std::max(16, fontMetrics().height() + 3));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Moving the cursor into the hidden column must not scroll it into view.
    setAutoScroll(false);
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFocusPolicy(Qt::StrongFocus);
    setItemDelegateForColumn(ColImage, new DelegueImage(this));
    setSurbrillance(false);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        curseurPlace_.reset();
        SelChange();
    });
}

int GrilleEtapes::Row() const
{
    return currentIndex().row();
}

int GrilleEtapes::Col() const
{
    return currentIndex().column();
}

void GrilleEtapes::SetRow(int row)
{
    selectionModel()->setCurrentIndex(model()->index(row, std::max(Col(), 0)),
                                      QItemSelectionModel::NoUpdate);
}

void GrilleEtapes::SetCol(int col)
{
    selectionModel()->setCurrentIndex(model()->index(std::max(Row(), 0), col),
                                      QItemSelectionModel::NoUpdate);
}

void GrilleEtapes::placeCurseur(int row, int col)
{
    const QModelIndex courant = currentIndex();
    if (courant.row() != row)
        SetRow(row);
    if (Col() != col)
        SetCol(col);
    const QModelIndex place = currentIndex();
    if (place.row() == row && place.column() == col)
        curseurPlace_ = Cellule{row, col};
}

int GrilleEtapes::TopRow() const
{
    return verticalScrollBar()->value();
}

void GrilleEtapes::SetTopRow(int row)
{
    verticalScrollBar()->setValue(row);
}

QTableWidgetItem *GrilleEtapes::cellule(int row, int col)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        runtime::Raise(runtime::err::SubscriptOutOfRange);
    QTableWidgetItem *it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem; // owned by the grid
        it->setTextAlignment(alignementColonne(col));
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, col, it);
    }
    return it;
}

QString GrilleEtapes::TextMatrix(int row, int col) const
{
    ecritCompteDiffere();
    const QTableWidgetItem *it = item(row, col);
    return it ? it->text() : QString();
}

void GrilleEtapes::SetTextMatrix(int row, int col, const QString &text)
{
    ecritCompteDiffere();
    QTableWidgetItem *it = cellule(row, col);
    if (it->text() != text)
        it->setText(text);
}

void GrilleEtapes::setCompteDiffere(int row, int col, qint32 count)
{
    if (compteDiffere_ && (compteDiffere_->row != row || compteDiffere_->col != col))
        ecritCompteDiffere();
    // A run's next step: its last count of the step before shows at the next turn.
    if (aRepeindre_ && (aRepeindre_->row != row || aRepeindre_->col != col))
        repeins(*aRepeindre_);
    compteDiffere_ = CompteDiffere{row, col, count};
    aRepeindre_ = Cellule{row, col};
}

void GrilleEtapes::RepeintComptes()
{
    if (aRepeindre_)
        repeins(*aRepeindre_);
    aRepeindre_.reset();
}

void GrilleEtapes::repeins(Cellule c)
{
    if (c.row >= 0 && c.row < rowCount() && c.col >= 0 && c.col < columnCount())
        viewport()->update(visualRect(model()->index(c.row, c.col)));
}

void GrilleEtapes::ecritCompteDiffere() const
{
    if (!compteDiffere_)
        return;
    const CompteDiffere c = *compteDiffere_;
    compteDiffere_.reset();
    if (c.row < 0 || c.row >= rowCount() || c.col < 0 || c.col >= columnCount())
        return;
    auto *grille = const_cast<GrilleEtapes *>(this);
    const QSignalBlocker silence(grille->model());
    grille->cellule(c.row, c.col)->setText(TexteCompte(c.count));
}

void GrilleEtapes::paintEvent(QPaintEvent *event)
{
    ecritCompteDiffere();
    QTableWidget::paintEvent(event);
}

QString GrilleEtapes::Image(int row) const
{
    const QTableWidgetItem *it = item(row, ColImage);
    return it ? it->data(RoleNomImage).toString() : QString();
}

void GrilleEtapes::SetImage(int row, const QString &nom)
{
    QTableWidgetItem *it = cellule(row, ColImage);
    it->setData(RoleNomImage, nom);
    it->setData(RoleImage, nom.isEmpty() ? QPixmap() : ImageRessource(nom));
}

void GrilleEtapes::SetRows(int rows)
{
    compteDiffere_.reset(); // its cell goes with the old rows
    aRepeindre_.reset();
    curseurPlace_.reset();
    setRowCount(0);
    setRowCount(rows);
}

void GrilleEtapes::SelChange()
{
    if (verrou_ || rowCount() == 0)
        return;
    verrou_ = true;
    const int row = std::max(Row(), 0);
    selectionModel()->select(
        QItemSelection(model()->index(row, ColLibelle), model()->index(row, ColImage)),
        QItemSelectionModel::ClearAndSelect);
    selectionModel()->setCurrentIndex(model()->index(row, ColParking),
                                      QItemSelectionModel::NoUpdate);
    horizontalScrollBar()->setValue(0);
    // The user's row stays in sight, since the view does not follow the cursor by itself.
    if (row < TopRow())
        SetTopRow(row);
    else if (row >= TopRow() + LignesVisibles)
        SetTopRow(row - LignesVisibles + 1);
    verrou_ = false;
}

bool GrilleEtapes::LigneSelectionnee(int row) const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.size() != ColImage + 1)
        return false;
    for (const QModelIndex &index : selected)
        if (index.row() != row || index.column() > ColImage)
            return false;
    return true;
}

void GrilleEtapes::setSurbrillance(bool on)
{
    surbrillance_ = on;
    QPalette p = palette();
    const QPalette standard = QApplication::palette(this);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight,
                   on ? standard.color(group, QPalette::Highlight)
                      : standard.color(group, QPalette::Base));
        p.setColor(group, QPalette::HighlightedText,
                   on ? standard.color(group, QPalette::HighlightedText)
                      : standard.color(group, QPalette::Text));
    }
    setPalette(p);
}

void GrilleEtapes::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    if (plain && event->key() == Qt::Key_Up && Row() <= 0) {
        event->accept();
        framework::EnvoieTouches(QStringLiteral("+{TAB}"));
        return;
    }
    if (plain && event->key() == Qt::Key_Down && Row() >= rowCount() - 1) {
        event->accept();
        framework::EnvoieTouches(QStringLiteral("{TAB}"));
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void GrilleEtapes::mousePressEvent(QMouseEvent *event)
{
    QTableWidget::mousePressEvent(event);
    SelChange();
    ligneCliquee_ = std::max(Row(), 0);
}

void GrilleEtapes::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    // Dragging selects no other row.
    verrou_ = true;
    SetRow(ligneCliquee_);
    verrou_ = false;
    SelChange();
}

void GrilleEtapes::focusInEvent(QFocusEvent *event)
{
    QTableWidget::focusInEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    setSurbrillance(true);
    emit GotFocus();
}

void GrilleEtapes::focusOutEvent(QFocusEvent *event)
{
    QTableWidget::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    setSurbrillance(false);
    emit LostFocus();
}

// ---- The window's grid and progress members

bool FrmMenu::VerrouGrille() const
{
    return grid_->Verrou();
}

void FrmMenu::SetVerrouGrille(bool locked)
{
    grid_->SetVerrou(locked);
}

void FrmMenu::etapeValide(qint16 step) const
{
    if (step < 1 || step > framework::NombreEtapes)
        runtime::Raise(runtime::err::SubscriptOutOfRange);
}

void FrmMenu::SetProgress(qint32 Valeur, qint32 Total)
{
    const qint32 pourcent = Pourcentage(Valeur, Total);
    // Called for every record: the bar is left alone while its percentage stays the same, but
    // for a table's first and last record.
    if (pourcent == barreMontre_ && Valeur > 0 && Valeur < Total)
        return;
    // The bar is always read as a percentage, whoever set its range before.
    if (progressBar_->minimum() != 0 || progressBar_->maximum() != 100)
        progressBar_->setRange(0, 100);
    if (progressBar_->value() != pourcent)
        progressBar_->setValue(pourcent);
    barreMontre_ = pourcent;
}

void FrmMenu::NbConvertis(qint16 NumEtape, qint32 n)
{
    etapeValide(NumEtape);
    grid_->SetVerrou(true);
    // Called for every record: the cell gets its text when the grid is next read or painted.
    grid_->SetCompteDiffere(NumEtape - 1, ColConvertis, n);
    grid_->PlaceCurseur(NumEtape - 1, ColParking);
    state_.TabEtapes[size_t(NumEtape)].NbConv = n;
    grid_->SetVerrou(false);
    cede();
}

void FrmMenu::peint(bool finDeRun)
{
    // Only the count cells written meanwhile repaint: the rest of the grid has not changed.
    grid_->RepeintComptes();
    // The bar repaints whole once allowed, so during a run only when it has moved.
    if (finDeRun || progressBar_->value() != barrePeinte_) {
        barrePeinte_ = progressBar_->value();
        progressBar_->setUpdatesEnabled(true);
    }
}

void FrmMenu::sers(qint64 maintenant)
{
    // Events are served every few milliseconds, not after every record: the stop question still
    // answers at once, and a run no longer spends its time in the event loop.
    derniereCession_ = maintenant;
    // The grid and the bar paint only here, at most every IntervallePeinture: the bar's
    // setValue would otherwise repaint at once at every percent.
    if (dernierePeinture_ < 0 || maintenant - dernierePeinture_ >= IntervallePeinture) {
        dernierePeinture_ = maintenant;
        peint(/*finDeRun=*/false);
    }
    forms::DoEvents();
    progressBar_->setUpdatesEnabled(false);
    // Once the run stops yielding, the window paints again by itself.
    peinture_.start();
}

qint32 FrmMenu::NbTot(qint16 NumEtape)
{
    etapeValide(NumEtape);
    return state_.TabEtapes[size_t(NumEtape)].NbTot;
}

qint32 FrmMenu::NbConv(qint16 NumEtape)
{
    etapeValide(NumEtape);
    return state_.TabEtapes[size_t(NumEtape)].NbConv;
}

void FrmMenu::disposeGrille()
{
    const double tpp = double(twipsParPixel_ > 0 ? twipsParPixel_ : 15);
    const auto px = [tpp](int twips) { return int(std::lround(twips / tpp)); };
    const int marge = 4;
    const int hauteurTitre = std::max(17, fontMetrics().height() + 4);

    // Columns 0 to 2 are a pixel narrower than their title, whose border they meet; column 3
    // takes its title's full width; column 4 lies beyond the visible area.
    int colonnes[NombreColonnes];
    for (int i = 0; i < ColImage; ++i)
        colonnes[i] = px(LargeursTitres[i]) - 1;
    colonnes[ColImage] = px(LargeursTitres[ColImage]);
    colonnes[ColParking] = px(LargeurParking);
    for (int i = 0; i < NombreColonnes; ++i)
        grid_->setColumnWidth(i, colonnes[i]);

    const int barre = grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                  grid_->verticalScrollBar());
    const int visible = colonnes[0] + colonnes[1] + colonnes[2] + colonnes[3];
    const int largeur = visible + barre;
    const int hauteur = LignesVisibles * grid_->verticalHeader()->defaultSectionSize();

    int x = marge;
    for (int i = 0; i < NombreColonnes; ++i) {
        // The last title stands above the scroll bar.
        const int w = i == ColParking ? largeur - (x - marge) : colonnes[i] + (i < ColImage);
        panTitre_[size_t(i)]->setGeometry(x, marge, w, hauteurTitre);
        x += colonnes[i];
    }
    grid_->setGeometry(marge, marge + hauteurTitre, largeur, hauteur);
    const int hauteurBarre = std::max(16, fontMetrics().height() + 6);
    panProgress_->setGeometry(marge, marge + hauteurTitre + hauteur + marge, largeur, hauteurBarre);
    progressBar_->setGeometry(2, 2, largeur - 4, hauteurBarre - 4);
    pan3D_->setGeometry(int(std::lround(4680 / forms::TwipsPerPixelX())),
                        int(std::lround(2280 / forms::TwipsPerPixelY())), largeur + 2 * marge,
                        hauteurTitre + hauteur + hauteurBarre + 3 * marge);
}

void FrmMenu::InitGrilleEtapes()
{
    grid_->SetVerrou(true);
    disposeGrille();
    InitTabEtapes(state_);
    grid_->SetRows(framework::NombreEtapes);
    for (int k = 1; k <= framework::NombreEtapes; ++k)
        grid_->SetTextMatrix(k - 1, ColLibelle, TexteLibelle(state_.TabEtapes[size_t(k)].Libelle));
    grid_->SetRow(0);
    grid_->SetVerrou(false);
    grid_->SelChange();
}

void FrmMenu::ReconstruitGrille()
{
    grid_->SetVerrou(true);
    grid_->SetRows(1);
    InitGrilleEtapes();
    grilleARefaire_ = false;
}

bool FrmMenu::PrepareGrilleEtapes(bool compter)
{
    const bool sansComptage = !compter;
    grid_->SetVerrou(true);
    if (grilleARefaire_) {
        ReconstruitGrille();
        grid_->SetVerrou(true);
    } else {
        for (int i = 1; i <= framework::NombreEtapes; ++i) {
            grid_->SetCol(ColExistants);
            grid_->SetRow(i - 1);
            grid_->SetTextMatrix(i - 1, ColExistants,
                                 sansComptage ? QStringLiteral(" ") : TexteCompte(0));
            grid_->SetTextMatrix(i - 1, ColConvertis, QString());
            grid_->SetImage(i - 1, QString());
            cede();
            state_.TabEtapes[size_t(i)].NbTot = 0;
            state_.TabEtapes[size_t(i)].NbConv = 0;
            SetProgress(i, sansComptage ? 0 : framework::NombreEtapes);
        }
    }
    ParqueCurseur();
    grid_->SetVerrou(false);
    if (sansComptage)
        return true;
    if (!state_.BaseSource || !state_.BaseCible)
        return false;
    return CompteTablesFortem(state_, *state_.BaseSource, *state_.BaseCible, this);
}

void FrmMenu::ParqueCurseur()
{
    const bool verrou = grid_->Verrou();
    grid_->SetVerrou(true);
    grid_->SetCol(ColParking);
    grid_->SetRow(0);
    grid_->SetTopRow(0);
    grid_->SetVerrou(verrou);
}

void FrmMenu::AfficheExistants(qint16 step, qint32 count)
{
    etapeValide(step);
    const bool verrou = grid_->Verrou();
    grid_->SetVerrou(true);
    grid_->SetRow(step - 1);
    grid_->SetTextMatrix(step - 1, ColExistants, TexteCompte(count));
    grid_->SetTextMatrix(step - 1, ColConvertis, QString());
    grid_->SetImage(step - 1, QString());
    grid_->SetVerrou(verrou);
}

void FrmMenu::AfficheConvertis(qint16 step, qint32 count)
{
    etapeValide(step);
    const bool verrou = grid_->Verrou();
    grid_->SetVerrou(true);
    grid_->SetRow(step - 1);
    grid_->SetTextMatrix(step - 1, ColConvertis, TexteCompte(count));
    grid_->SetImage(step - 1, NomImageStatut(StatutEtape::Complet));
    grid_->SetVerrou(verrou);
}

void FrmMenu::SelectionneEtape(qint16 step)
{
    etapeValide(step);
    const bool verrou = grid_->Verrou();
    grid_->SetVerrou(true);
    grid_->SetRow(step - 1);
    grid_->SetVerrou(false);
    grid_->SelChange();
    grid_->SetVerrou(verrou);
}

void FrmMenu::AfficheEtapeSansTable(qint16 step)
{
    etapeValide(step);
    const bool verrou = grid_->Verrou();
    grid_->SetVerrou(true);
    grid_->SetTextMatrix(step - 1, ColExistants, QStringLiteral("0"));
    grid_->SetTextMatrix(step - 1, ColConvertis, QStringLiteral("0"));
    grid_->SetImage(step - 1, QString());
    grid_->SetVerrou(verrou);
}

void FrmMenu::AfficheStatut(qint16 step, StatutEtape statut)
{
    etapeValide(step);
    grid_->SetImage(step - 1, NomImageStatut(statut));
}

} // namespace workbench
