#pragma once

// The step grid of the main window: one row per conversion step with its label, its count of
// existing and of converted records and its status picture. A fifth column, out of sight, holds
// the grid's current cell, so that a whole row shows selected while the cursor is parked. The
// titles are panels above the grid, in line with its columns.

#include "platform/forms/control.h"

#include <QString>
#include <QTableWidget>

#include <optional>

namespace workbench
{

/// The grid's columns.
inline constexpr int ColLibelle = 0;
inline constexpr int ColExistants = 1;
inline constexpr int ColConvertis = 2;
inline constexpr int ColImage = 3;
inline constexpr int ColParking = 4;
inline constexpr int NombreColonnes = 5;
/// Rows the grid shows at a time.
inline constexpr int LignesVisibles = 15;

/// A count as the grid writes it: its digits (a minus sign first when negative) and two blanks.
QString TexteCompte(qint32 n);
/// A label as the grid writes it: two blanks and the label.
QString TexteLibelle(const QString &libelle);
/// The percentage that the progress bar shows for `value` of `total`: 0 for a total of 0, the
/// quotient rounded down, at least 0 and at most 100; computed wide, so that no count overflows.
inline qint32 Pourcentage(qint32 value, qint32 total)
{
    // In integers and inline: called at every record of a run.
    if (total == 0)
        return 0;
    const qint64 centiemes = qint64(value) * 100;
    if (centiemes == 0 || (centiemes < 0) != (total < 0))
        return 0;
    const qint64 p =
        (centiemes < 0 ? -centiemes : centiemes) / (total < 0 ? -qint64(total) : total);
    return p > 100 ? 100 : qint32(p);
}

/// The grid control.
class GrilleEtapes final : public QTableWidget, public forms::Control
{
    Q_OBJECT
public:
    GrilleEtapes(QWidget *parent, const QString &name);

    /// VerrouGrille: code is moving the cursor; the selection-change handler does nothing.
    bool Verrou() const { return verrou_; }
    void SetVerrou(bool on) { verrou_ = on; }

    /// The current row and column (-1 when none).
    int Row() const;
    int Col() const;
    /// Moves the current cell without selecting or scrolling anything.
    void SetRow(int row);
    void SetCol(int col);
    /// SetRow then SetCol, each only when the cursor is elsewhere.
    void PlaceCurseur(int row, int col)
    {
        // At every record of a run: nothing to read once the cursor was parked there.
        if (curseurPlace_ && curseurPlace_->row == row && curseurPlace_->col == col)
            return;
        placeCurseur(row, col);
    }
    /// The first visible row.
    int TopRow() const;
    void SetTopRow(int row);

    QString TextMatrix(int row, int col) const;
    void SetTextMatrix(int row, int col, const QString &text);
    /// A count written at every record of a run: kept aside and put into its cell as
    /// TexteCompte only when the grid's texts are next read or written, or before it paints,
    /// so that a record costs no text. The view is not told: the caller repaints, through
    /// RepeintComptes.
    void SetCompteDiffere(int row, int col, qint32 count)
    {
        // At every record of a run, the cell of the record before.
        if (compteDiffere_ && aRepeindre_ && compteDiffere_->row == row &&
            compteDiffere_->col == col && aRepeindre_->row == row && aRepeindre_->col == col) {
            compteDiffere_->count = count;
            return;
        }
        setCompteDiffere(row, col, count);
    }
    /// Repaints, at the next turn of the event loop, the cells of the counts written by
    /// SetCompteDiffere since the last call, and only those.
    void RepeintComptes();
    /// The name of the status picture of a row ("COMPLET", "PARTIEL", "AUCUN"; "" for none).
    QString Image(int row) const;
    /// Shows the picture of that name in the row's picture column; "" removes it.
    void SetImage(int row, const QString &nom);

    /// Sets the number of rows; new rows get empty cells aligned by their column.
    void SetRows(int rows);

    /// The selection-change handler: unless the lock is set, selects the current row's
    /// visible columns, parks the cursor in the hidden column and scrolls back to the first
    /// column.
    void SelChange();
    /// The columns 0 to 3 of `row` are the selection.
    bool LigneSelectionnee(int row) const;
    /// The selection shows highlighted (while the grid has the focus).
    bool Surbrillance() const { return surbrillance_; }

signals:
    void GotFocus();
    void LostFocus();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void placeCurseur(int row, int col);
    void setCompteDiffere(int row, int col, qint32 count);
    QTableWidgetItem *cellule(int row, int col);
    void setSurbrillance(bool on);
    /// Puts the count kept aside by SetCompteDiffere into its cell. Const because the count
    /// belongs to the grid's texts already: a read only makes it visible.
    void ecritCompteDiffere() const;

    struct CompteDiffere {
        int row;
        int col;
        qint32 count;
    };
    mutable std::optional<CompteDiffere> compteDiffere_;
    struct Cellule {
        int row;
        int col;
    };
    /// Marks the cell for repainting.
    void repeins(Cellule c);
    // The cell of the counts written since RepeintComptes, still shown with an older count.
    std::optional<Cellule> aRepeindre_;
    // Where PlaceCurseur last parked the cursor, until the current cell changes.
    std::optional<Cellule> curseurPlace_;

    bool verrou_ = false;
    int ligneCliquee_ = 0;
    bool surbrillance_ = false;
};

} // namespace workbench
