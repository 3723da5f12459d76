#include "framework/windows/popups.h"

#include "framework/services.h"
#include "platform/forms/control.h"
#include "platform/runtime/errors.h"

#include <QPointer>

#include <cmath>

namespace framework
{

namespace
{

constexpr qint16 ModalBit = 1;

void showError(const runtime::Error &e)
{
    runtime::Err().Set(e);
    AfficheErreur(QStringLiteral("PopUp"));
}

// The pointer goes back to the default on every way out, also after a modal popup has closed.
struct DefaultPointerOnExit {
    ~DefaultPointerOnExit() { forms::Screen().SetMousePointer(forms::vbDefault); }
};

} // namespace

bool PopUp(forms::Form *owner, forms::Form *popup, forms::Control *refocus, qint16 mode)
{
    Q_UNUSED(owner);
    const DefaultPointerOnExit pointerBack;
    bool result = true;
    // The popup and the control may go while events run (its load, a modal show): they are
    // only reached through guarded references.
    const QPointer<forms::Form> form(popup);
    const QPointer<QWidget> refocusWidget(refocus ? refocus->hWnd() : nullptr);
    try {
        forms::GestFleches(true);
        if ((mode & ModalBit) == 0)
            forms::Screen().SetMousePointer(forms::vbHourglass);
    } catch (const runtime::Error &e) {
        showError(e);
        return result;
    }

    try {
        if (!form)
            runtime::Raise(runtime::err::ObjectNotSet);
        form->Load();
    } catch (const runtime::Error &e) {
        if (e.number() == 364) {
            if (refocusWidget)
                refocusWidget->setFocus(Qt::OtherFocusReason);
        } else {
            showError(e);
        }
        return false;
    }

    for (;;) {
        try {
            if (!form)
                return result; // deleted meanwhile: nothing left to show
            form->Show((mode & ModalBit) ? forms::vbModal : forms::vbModeless);
            return result;
        } catch (const runtime::Error &e) {
            if (e.number() == 401 && (mode & ModalBit) == 0) {
                mode |= ModalBit;
                forms::Screen().SetMousePointer(forms::vbDefault);
                continue;
            }
            showError(e);
            return result;
        }
    }
}

void FinPopUp(forms::Form *popup)
{
    Q_UNUSED(popup);
}

void CentreFenetre(forms::Form &form, const runtime::Variant &unused)
{
    Q_UNUSED(unused);
    // Wide arithmetic: a 16-bit screen size overflowed above 32767 twips (2184 pixels).
    const double screenWidth = std::nearbyint(forms::Screen().Width());
    const double screenHeight = std::nearbyint(forms::Screen().Height());
    // The difference rounds half to even, then halves with the remainder dropped.
    qint64 left = qint64(std::nearbyint(screenWidth - form.Width())) / 2;
    qint64 top = qint64(std::nearbyint(screenHeight - form.Height())) / 2;
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    form.Move(int(left), int(top));
}

} // namespace framework
