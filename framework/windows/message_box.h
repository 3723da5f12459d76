#pragma once

// The converter's own message box. A short markup at the head of the text picks a picture and a
// number of beeps; a button list names the buttons, the default one and the cancel one:
//   text:    "!", "i" or "?" first: warning, information or question picture; then each "#" is
//            one beep; "@" anywhere is a line break; an "&" shows as such.
//   buttons: captions separated by ";" from left to right, numbered from 1; a leading "+" marks
//            the default button (focus, Enter), a leading "-" the cancel button (Escape, the
//            close box); "&" before a letter is the accelerator; "," stands for ";" so that a
//            caption can carry a key name ("&Valider,F2"). Empty: "-+&Ok".

#include "framework/services.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace framework
{

/// A button list taken apart: the captions as shown, the default and cancel buttons (0-based).
struct BoutonsMessage {
    QStringList Legendes;
    std::optional<int> Defaut;
    std::optional<int> Annulation;
};

/// Takes a button list apart. Every leading "+" and "-" of a caption is removed; the first "+"
/// of the list marks the default button and the first "-" the cancel button, later ones count
/// for nothing. A caption that is empty once its marks are gone gives no button; a list that
/// gives none is "-+&Ok".
BoutonsMessage ListeBoutons(const QString &liste);

/// A clock in milliseconds that only moves forward, whatever the time of day does.
using MonotonicClock = std::function<qint64()>;

/// Picture box of the message window: paints the picture chosen for the message.
class ImageMessage final : public QWidget, public forms::Control
{
    Q_OBJECT
public:
    ImageMessage(QWidget *parent, const QString &name);
    /// 0 none, 1 warning, 2 information, 3 question.
    void SetIndex(qint16 index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint16 index_ = 0;
};

/// The three pictures of the message box (32 x 32 pixels, transparent background): 1 warning,
/// 2 information, 3 question; a null picture for any other number.
QPixmap ImageDeMessage(int index);

/// The message window: one label, one picture and a row of buttons laid out afresh for every
/// message. Keys are ignored for 0.4 s after it is loaded, so that a key meant for the window
/// underneath cannot answer it; a letter still presses the button it is the accelerator of.
class frmMessage final : public forms::Form
{
    Q_OBJECT
public:
    explicit frmMessage(MonotonicClock clock = {});

    /// The picture painted: 0 none, 1 warning, 2 information, 3 question.
    qint16 IndexImageSel() const { return indexImageSel_; }
    void SetIndexImageSel(qint16 index);

    forms::StdLabel &lbl() const { return *lbl_; }
    ImageMessage &Icone() const { return *icone_; }
    forms::ControlArray<forms::StdBout> &cmd() { return cmd_; }

    /// The 0-based index of the button that closes the box: the cancel button's until another
    /// is pressed; none when the list has no cancel button and nothing was pressed.
    std::optional<int> Resultat() const { return resultat_; }
    void SetResultat(std::optional<int> index) { resultat_ = index; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(int &keyCode, int shift) override;
    void Form_KeyPress(int &keyAscii) override;
    void Form_QueryUnload(bool &cancel, int unloadMode) override;

private:
    void cmd_Click(int index);
    forms::StdBout *firstButtonTagged(const QString &mark);

    MonotonicClock clock_;
    qint64 loadTime_ = 0;
    bool activated_ = false;
    qint16 indexImageSel_ = 0;
    std::optional<int> resultat_;
    forms::StdLabel *lbl_;
    ImageMessage *icone_;
    forms::ControlArray<forms::StdBout> cmd_;
};

/// The converter's message box on the window layer: Message lays out its one window, shows it
/// modal and answers the 1-based number of the button that closed it. While one message is
/// being laid out or shown, another asks nothing and answers 0. Closing the box other than by
/// a button answers the cancel button's number, or 0 for a list without cancel button.
class WindowMessageBox final : public MessageBox
{
public:
    explicit WindowMessageBox(MonotonicClock clock = {});
    ~WindowMessageBox() override;
    WindowMessageBox(const WindowMessageBox &) = delete;
    WindowMessageBox &operator=(const WindowMessageBox &) = delete;

    int Message(const QString &text, const QString &title, const QString &buttons,
                int helpContext) override;

    /// The message window, for the tests that answer it.
    frmMessage &Fenetre() { return *form_; }

private:
    void layOut(const QString &text, const QString &title, const QString &buttons, int helpContext,
                int &beeps);

    std::unique_ptr<frmMessage> form_;
    bool busy_ = false;
};

} // namespace framework
