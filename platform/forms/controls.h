#pragma once

// The maker's controls: button, entry field, check box, label and frame, as Qt widgets with the
// members the programs call.

#include "platform/forms/control.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLineEdit;
class QListWidget;

namespace forms
{

/// Button. Its caption may carry a function key after a ";" ("&Valider;F2", ";PgDn"): the
/// button shows the label with its accelerator and the key's name beside it, and the key
/// routines read the key from the caption.
class StdBout : public QPushButton, public Control
{
    Q_OBJECT
public:
    StdBout(QWidget *parent, const QString &name, std::optional<int> index = std::nullopt);

    /// The caption as set, with its ";" and key.
    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    /// The label part of the caption (before the first ";").
    QString Label() const;
    /// The key part of the caption (after the first ";"), trimmed and in capitals; "" for none.
    QString KeyText() const;
    /// A picture shown on the button.
    void SetPicture(const QIcon &picture);

signals:
    /// The button was pressed (by the mouse, the space bar or a posted click).
    void Click();
    void GotFocus();
    void LostFocus();

protected:
    void CopyDesign(const Control &model) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString caption_;
};

/// Entry field. Without a list it edits a text; with one ("&a - label;&b - label;...") it shows
/// the items and its value is the letter of the chosen item. It raises Valide when it is left
/// with a value that differs from its reference value (taken when it gets the focus), Choix when
/// the user chooses an item and Recherche on F4 when its format asks for the search ("RCH").
class StdSais : public QWidget, public Control
{
    Q_OBJECT
public:
    StdSais(QWidget *parent, const QString &name, std::optional<int> index = std::nullopt);

    /// The text, or for a field with a list the letter of the chosen item.
    QString Value() const;
    /// Sets the value without raising any event; with a list it chooses the item of that letter
    /// (without regard to case), or none.
    void SetValue(const QString &value);
    QString Text() const { return Value(); }
    void SetText(const QString &text) { SetValue(text); }

    /// The list text, as set: items separated by ";", each "&", a letter, " - " and a label;
    /// an item beginning with "#" holds options of the list ("#F") and shows nothing.
    QString List() const { return list_; }
    void SetList(const QString &list);
    /// The letters and labels of the items, in order.
    struct Item {
        QString letter;
        QString label;
    };
    const std::vector<Item> &Items() const { return items_; }

    /// The design format ("A30000 Car=m RCH Sel=-1 "): "A" and a number is the longest text,
    /// "RCH" offers the search key F4, "Sel=-1" selects the whole text on entry.
    QString Format() const { return format_; }
    void SetFormat(const QString &format);

    /// The value the field compares with on leaving, to tell whether it changed.
    QString ValeurReference() const { return reference_; }
    void SetValeurReference(const QString &value) { reference_ = value; }
    /// Called before the focus is given back to the field: the next entry keeps the reference
    /// value, so that leaving the field unchanged validates it again.
    void GardeFocus() { keepReference_ = true; }

    /// The inner editor that holds the focus (the line or the list).
    QWidget *Editor() const;

signals:
    /// The field was left with a changed value; `index` is the field's index (0 for a lone
    /// field).
    void Valide(int index);
    /// The user chose an item of the list.
    void Choix(int index);
    /// The search key F4 was pressed; the second value is not used.
    void Recherche(int index, int unused);
    void GotFocus(int index);
    void LostFocus(int index);

protected:
    void CopyDesign(const Control &model) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int index() const { return Index().value_or(0); }
    void showChosen();
    void chooseRow(int row);
    void entered(QFocusEvent &event);
    void left(QFocusEvent &event);
    bool keyPressed(QKeyEvent &event);

    QLineEdit *line_;
    QListWidget *listView_;
    QString list_;
    std::vector<Item> items_;
    QString value_; // the chosen letter of a field with a list
    QString format_;
    bool search_ = false;
    bool selectOnEntry_ = false;
    QString reference_;
    bool keepReference_ = false;
    bool updating_ = false;
    bool validating_ = false;
};

/// Check box: Value 1 when ticked, 0 when not.
class StdCoche : public QCheckBox, public Control
{
    Q_OBJECT
public:
    StdCoche(QWidget *parent, const QString &name, std::optional<int> index = std::nullopt);

    int Value() const { return isChecked() ? 1 : 0; }
    void SetValue(int value) { setChecked(value != 0); }
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }

signals:
    /// The user ticked or unticked the box.
    void Click();
    void GotFocus();
    void LostFocus();

protected:
    void CopyDesign(const Control &model) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

/// Label. "&" marks an accelerator as on a button ("&&" shows one "&"). With AutoSize the label
/// takes the size of its text: the width of its longest line, or with WordWrap its set width
/// and the height of the wrapped lines. Lines break at CR LF, CR or LF; wrapped lines break at
/// blanks, and a word wider than the label after a "/" or "\" that fits, else anywhere.
class StdLabel : public QLabel, public Control
{
    Q_OBJECT
public:
    StdLabel(QWidget *parent, const QString &name, std::optional<int> index = std::nullopt);

    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on);
    /// 0 left, 1 right, 2 centre.
    void SetAlignment(int alignment);

signals:
    /// The caption changed.
    void Change();

protected:
    void CopyDesign(const Control &model) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QString caption_;
    bool autoSize_ = false;
    bool wordWrap_ = false;
    bool layingOut_ = false;
};

/// Frame with a caption, around a group of controls.
class StdCarre : public QGroupBox, public Control
{
    Q_OBJECT
public:
    StdCarre(QWidget *parent, const QString &name, std::optional<int> index = std::nullopt);

    QString Caption() const { return title(); }
    void SetCaption(const QString &caption) { setTitle(caption); }

protected:
    void CopyDesign(const Control &model) override;
};

} // namespace forms
