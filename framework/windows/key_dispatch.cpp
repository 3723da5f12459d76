#include "framework/windows/key_dispatch.h"

#include "framework/services.h"
#include "platform/forms/controls.h"
#include "platform/forms/input.h"
#include "platform/forms/keys.h"
#include "platform/runtime/errors.h"

#include <QPointer>

#include <array>

namespace framework
{

namespace
{

// Set from the moment a button is found until the routine ends.
bool ToucheEnCours = false;

FormHelp formHelp;

void defaultFormHelp(forms::Form &form)
{
    CurrentHelpViewer().AfficheAide(QStringLiteral("Convertisseur.chm"), form.HelpContextID());
}

struct KeyName {
    int code;
    const char *name; // searched for the caption's key; nullptr: no button answers
    bool swallowed;   // the key does not reach the control that has the focus
};

// Escape, F1 to F12, Enter and the keypad's plus and minus. "F1" occurs in "F10" to "F12", so a
// button captioned with F1 answers those three keys.
const std::array<KeyName, 16> &keyNames()
{
    static const std::array<KeyName, 16> table{{
        {forms::vk::Escape, "ECHAP ESCAPE", false},
        {forms::vk::F1, nullptr, true},
        {forms::vk::F2, "F2", false},
        {forms::vk::F3, "F3", false},
        {forms::vk::F4, "F4", false},
        {forms::vk::F5, "F5", false},
        {forms::vk::F6, "F6", false},
        {forms::vk::F7, "F7", false},
        {forms::vk::F8, "F8", false},
        {forms::vk::F9, "F9", false},
        {forms::vk::F10, "F10", true},
        {forms::vk::F11, "F11", false},
        {forms::vk::F12, "F12", false},
        {forms::vk::Return, "ENTREE ENTRÉE", false},
        {forms::vk::Add, "+", false},
        {forms::vk::Subtract, "-", false},
    }};
    return table;
}

const KeyName *findKey(int code)
{
    for (const KeyName &k : keyNames())
        if (k.code == code)
            return &k;
    return nullptr;
}

struct BusyUntilExit {
    BusyUntilExit() { ToucheEnCours = true; }
    ~BusyUntilExit() { ToucheEnCours = false; }
    BusyUntilExit(const BusyUntilExit &) = delete;
    BusyUntilExit &operator=(const BusyUntilExit &) = delete;
};

bool stillLoaded(const QPointer<forms::Form> &form)
{
    return form && forms::Forms().Contains(form);
}

bool stillThere(const QPointer<forms::StdBout> &button)
{
    return button && !button->IsUnloaded();
}

} // namespace

void GereTouchesFormulaire(forms::Form *form, int &keyCode, int shift)
{
    if (shift != 0 || ToucheEnCours || !form)
        return;
    const KeyName *key = findKey(keyCode);
    if (!key)
        return;
    const QPointer<forms::Form> guardedForm(form);
    try {
        if (key->swallowed)
            keyCode = 0;
        if (key->code == forms::vk::F1) {
            if (formHelp)
                formHelp(*form);
            else
                defaultFormHelp(*form);
        }
        if (!key->name || !stillLoaded(guardedForm))
            return;
        const QString name = QString::fromUtf8(key->name);

        QPointer<forms::StdBout> button;
        const forms::ControlsCollection controls = guardedForm->Controls();
        for (int i = 0; i < controls.Count(); ++i) {
            forms::Control &control = controls(i);
            if (control.Name().toUpper() != QStringLiteral("BOUTON"))
                continue;
            auto *candidate = dynamic_cast<forms::StdBout *>(&control);
            if (!candidate)
                continue;
            const QString keyText = candidate->KeyText();
            if (!keyText.isEmpty() && name.contains(keyText) && candidate->Enabled() &&
                candidate->Visible()) {
                button = candidate;
                break;
            }
        }
        if (!button)
            return;

        const BusyUntilExit busy;
        forms::DoEvents();
        if (!stillLoaded(guardedForm) || !stillThere(button))
            return;
        // The field being left runs its validation here, and may keep the focus.
        button->setFocus(Qt::OtherFocusReason);
        forms::DoEvents();
        if (!stillLoaded(guardedForm) || !stillThere(button))
            return;
        const forms::Control *active = guardedForm->ActiveControl();
        if (!active)
            return;
        if (active->TabIndex() == button->TabIndex())
            CliqueControle(*button);
    } catch (const runtime::Error &e) {
        if (e.number() == 340)
            return; // a control-array element went meanwhile
        runtime::Err().Set(e);
        AfficheErreur(QStringLiteral("(FKD)"));
    }
}

void CliqueControle(forms::Control &control)
{
    forms::PostClick(control.hWnd());
}

void DonneFocus(forms::Control &control)
{
    if (auto *field = dynamic_cast<forms::StdSais *>(&control))
        field->GardeFocus();
    control.SetFocus();
}

void SetFormHelp(FormHelp help)
{
    formHelp = std::move(help);
}

} // namespace framework
