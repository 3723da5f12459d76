#pragma once

// The form run time: a form is a top-level window with its load, activation, key preview and
// close question, shown modal in a nested event loop or modeless, and kept in the collection
// of loaded forms while it is loaded. Positions and sizes are in twips.

#include "platform/forms/control.h"
#include "platform/forms/twips.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QEventLoop;
class QKeyEvent;

namespace forms
{

/// Show styles.
inline constexpr int vbModeless = 0;
inline constexpr int vbModal = 1;

/// Why a form is being unloaded (the unload mode of the close question).
inline constexpr int vbFormControlMenu = 0; ///< the close box or the system menu: the user
inline constexpr int vbFormCode = 1;        ///< the program's own code (Unload)
inline constexpr int vbAppWindows = 2;      ///< the session is ending
inline constexpr int vbAppTaskManager = 3;  ///< the task manager closes the program

/// Mouse pointers.
inline constexpr int vbDefault = 0;
inline constexpr int vbHourglass = 11;

/// A window of the programs. A form subclass builds its controls (its design) in its
/// constructor and reacts through the Form_ handlers; the object outlives its loads: Load runs
/// the load handler, Unload takes the form out of the loaded forms, hides it and drops the
/// control-array elements created since, and a later Load starts again.
class Form : public QWidget
{
    Q_OBJECT
public:
    explicit Form(const QString &name, QWidget *parent = nullptr);
    ~Form() override;

    const QString &Name() const { return name_; }
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &caption) { setWindowTitle(caption); }
    QString Tag() const { return tag_; }
    void SetTag(const QString &tag) { tag_ = tag; }
    /// When on, the form sees every key in its key handlers before the control that has the
    /// focus.
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool on) { keyPreview_ = on; }
    /// The form's help topic; 0 for none.
    int HelpContextID() const { return helpContextId_; }
    void SetHelpContextID(int id) { helpContextId_ = id; }

    /// Outer position and size in twips (title bar and borders included).
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int twips);
    void SetTop(int twips);
    void SetWidth(int twips);
    void SetHeight(int twips);
    void Move(int left, std::optional<int> top = {}, std::optional<int> width = {},
              std::optional<int> height = {});
    /// Inner size in twips (the client area).
    int ScaleWidth() const;
    int ScaleHeight() const;
    /// Width of one line of `text` in the form's font, in twips; the widest line for several.
    int TextWidth(const QString &text) const;
    /// Height of `text` in the form's font, in twips: one line height per line.
    int TextHeight(const QString &text) const;

    /// Loads the form: puts it among the loaded forms and runs its load handler; nothing when
    /// it is loaded already. Raises 364 when the form unloaded itself while loading.
    void Load();
    bool IsLoaded() const { return loaded_; }

    /// Shows the form, loading it first. A modal show runs a nested event loop and returns once
    /// the form is hidden, unloaded or deleted; it raises 400 for a form already shown. A
    /// modeless show returns at once; it raises 401 while a modal form is shown.
    void Show(int style = vbModeless);
    /// Hides the form; a modal show of it returns.
    void Hide() { hide(); }
    /// Unloads the form as the program's code does (unload mode 1): the close question and the
    /// unload handler may cancel it. Returns false when cancelled; true when the form is
    /// unloaded (or was not loaded).
    bool Unload() { return unload(vbFormCode); }
    /// True while a modal show of this form runs.
    bool IsShownModal() const { return modalLoop_ != nullptr; }

    /// The control that has, or last had, the focus on this form; nullptr for none.
    Control *ActiveControl() const;
    /// The form's controls in their order of creation.
    ControlsCollection Controls() const { return ControlsCollection(*this); }

    /// Runs the key-down then key-press phases of the form for a key event (key preview); true
    /// when the form swallowed the key. Used by the run time's event filter.
    bool PreviewKey(QWidget *receiver, QKeyEvent &event);

    /// Hiding the form, by any means, ends a modal show of it.
    void setVisible(bool visible) override;

protected:
    /// The form is being loaded.
    virtual void Form_Load() {}
    /// The form has become the active window.
    virtual void Form_Activate() {}
    /// Key-down phase: the key's virtual-key code and the shift state (1 Shift, 2 Ctrl, 4 Alt).
    /// Setting the code to 0 swallows the key.
    virtual void Form_KeyDown(int &keyCode, int shift)
    {
        Q_UNUSED(keyCode);
        Q_UNUSED(shift);
    }
    /// Key-press phase: the typed character's ANSI code. Setting it to 0 swallows the character;
    /// another code types that character instead.
    virtual void Form_KeyPress(int &keyAscii) { Q_UNUSED(keyAscii); }
    /// The close question: set `cancel` to keep the form. `unloadMode` says who asks.
    virtual void Form_QueryUnload(bool &cancel, int unloadMode)
    {
        Q_UNUSED(cancel);
        Q_UNUSED(unloadMode);
    }
    /// The form is being unloaded; `cancel` keeps it.
    virtual void Form_Unload(bool &cancel) { Q_UNUSED(cancel); }

    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class Control;
    bool unload(int mode);
    void dropRunTimeControls();
    int takeTabIndex() { return nextTabIndex_++; }
    void moveInTabOrder(Control &control, int index);
    std::vector<Control *> controlsByTabIndex() const;

    QString name_;
    QString tag_;
    bool keyPreview_ = false;
    int helpContextId_ = 0;
    bool loaded_ = false;
    int nextTabIndex_ = 0;
    QEventLoop *modalLoop_ = nullptr;
    detail::TwipsRect twips_;
};

/// The collection of loaded forms, in the order they were loaded.
class FormsCollection
{
public:
    int Count() const;
    /// The i-th loaded form, from 0; raises 9 outside the collection.
    Form &operator()(int i) const;
    /// The loaded forms, as a list that stays valid while forms unload.
    std::vector<QPointer<Form>> List() const;
    /// The loaded form of that name (without regard to case), nullptr for none.
    Form *Find(const QString &name) const;
    bool Contains(const Form *form) const;
};
FormsCollection &Forms();

/// The screen object: the mouse pointer, the screen's size and the active form.
class ScreenObject
{
public:
    /// The mouse pointer of the whole screen: 0 default, 11 hourglass, ...
    int MousePointer() const { return mousePointer_; }
    void SetMousePointer(int pointer);
    /// The screen's size in twips.
    double Width() const;
    double Height() const;
    double TwipsPerPixelX() const;
    double TwipsPerPixelY() const;
    /// The active form, nullptr when no form of the program is active.
    Form *ActiveForm() const;
    /// The control with the focus in the active form.
    Control *ActiveControl() const;
    /// The form whose modal show runs innermost, nullptr when none runs.
    Form *ModalForm() const;

private:
    int mousePointer_ = vbDefault;
};
ScreenObject &Screen();

/// Unloads a form as the Unload statement does (unload mode 1).
inline bool Unload(Form &form)
{
    return form.Unload();
}

} // namespace forms
