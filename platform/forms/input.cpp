#include "platform/forms/input.h"

#include "platform/forms/form.h"
#include "platform/forms/forms_p.h"
#include "platform/forms/keys.h"
#include "platform/runtime/errors.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace forms
{

namespace
{

KeyboardState keyState{};

constexpr quint8 Pressed = 0x80;
constexpr quint8 Toggled = 0x01;

bool isDown(int code)
{
    return (keyState[size_t(code)] & Pressed) != 0;
}

bool isLockKey(int code)
{
    return code == vk::Capital || code == vk::NumLock || code == vk::Scroll;
}

void recordKey(int code, bool down, bool autoRepeat)
{
    if (code <= 0 || code > 255)
        return;
    quint8 &entry = keyState[size_t(code)];
    if (down) {
        if (isLockKey(code) && !autoRepeat)
            entry ^= Toggled;
        entry |= Pressed;
    } else {
        entry &= quint8(~Pressed);
    }
}

Qt::KeyboardModifiers modifiersFromTable()
{
    Qt::KeyboardModifiers m;
    if (isDown(vk::Shift) || isDown(vk::LShift) || isDown(vk::RShift))
        m |= Qt::ShiftModifier;
    if (isDown(vk::Control) || isDown(vk::LControl) || isDown(vk::RControl))
        m |= Qt::ControlModifier;
    if (isDown(vk::Menu) || isDown(vk::LMenu) || isDown(vk::RMenu))
        m |= Qt::AltModifier;
    return m;
}

const QEvent::Type PostedKeyType = QEvent::Type(QEvent::registerEventType());
const QEvent::Type PostedClickType = QEvent::Type(QEvent::registerEventType());

// A keystroke waiting in the queue; its target is whoever has the focus on delivery.
class PostedKey final : public QEvent
{
public:
    PostedKey(QEvent::Type keyType, int key, Qt::KeyboardModifiers modifiers, QString text)
        : QEvent(PostedKeyType), keyType(keyType), key(key), modifiers(modifiers),
          text(std::move(text))
    {
    }
    QEvent::Type keyType;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

class PostedClick final : public QEvent
{
public:
    explicit PostedClick(QWidget *target) : QEvent(PostedClickType), target(target) {}
    QPointer<QWidget> target;
};

void deliverKey(const PostedKey &k)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        return;
    QKeyEvent event(k.keyType, k.key, k.modifiers, k.text);
    QApplication::sendEvent(target, &event);
}

void deliverClick(const PostedClick &c)
{
    QPointer<QWidget> target = c.target;
    if (!target || !target->isEnabled() || !target->isVisible())
        return;
    if (target->focusPolicy() & Qt::ClickFocus)
        target->setFocus(Qt::MouseFocusReason);
    if (!target || !target->isEnabled() || !target->isVisible())
        return; // the focus change ran code that took the control away
    const QPointF local(1, 1);
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    if (!target)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

const QEvent *replaying = nullptr;

// Receives what is posted; sees every key first, for the key preview of forms and to follow
// the real keyboard in the table.
class InputQueue final : public QObject
{
public:
    explicit InputQueue(QObject *parent) : QObject(parent) { parent->installEventFilter(this); }

    bool event(QEvent *e) override
    {
        if (e->type() == PostedKeyType) {
            deliverKey(static_cast<const PostedKey &>(*e));
            return true;
        }
        if (e->type() == PostedClickType) {
            deliverClick(static_cast<const PostedClick &>(*e));
            return true;
        }
        return QObject::event(e);
    }

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return false;
        // A key event bubbles up through the parents: it counts at its first receiver only.
        auto &first = e->type() == QEvent::KeyPress ? firstPress_ : firstRelease_;
        if (e == replaying || !first(watched, e))
            return false;
        auto *key = static_cast<QKeyEvent *>(e);
        if (e->spontaneous())
            recordKey(VirtualKeyFromQt(key->key(), key->modifiers()), e->type() == QEvent::KeyPress,
                      key->isAutoRepeat());
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        auto *form = qobject_cast<Form *>(widget->window());
        // A form without key preview sees only the keys it gets itself (no control has the
        // focus).
        if (!form || !form->IsLoaded() || (!form->KeyPreview() && widget != form))
            return false;
        return form->PreviewKey(widget, *key);
    }

private:
    detail::FirstReceiver firstPress_;
    detail::FirstReceiver firstRelease_;
};

QPointer<InputQueue> instance;

InputQueue *queue()
{
    detail::EnsureInputLayer();
    return instance;
}

void post(std::unique_ptr<QEvent> event)
{
    if (InputQueue *q = queue())
        QCoreApplication::postEvent(q, event.release()); // the queue takes ownership
}

} // namespace

void detail::EnsureInputLayer()
{
    if (!instance && QCoreApplication::instance())
        instance = new InputQueue(QCoreApplication::instance()); // owned by the application
}

void detail::SendWithoutPreview(QWidget *target, QKeyEvent &event)
{
    const QEvent *previous = replaying;
    replaying = &event;
    QApplication::sendEvent(target, &event);
    replaying = previous;
}

void keybd_event(int virtualKey, quint8, quint32 flags, quintptr)
{
    if (virtualKey < 0 || virtualKey > 255)
        runtime::Raise(runtime::err::Overflow);
    const bool down = (flags & KEYEVENTF_KEYUP) == 0;
    recordKey(virtualKey, down, false);
    const Qt::KeyboardModifiers modifiers = modifiersFromTable();
    const QtKey key =
        QtKeyFromVirtualKey(virtualKey, modifiers, (keyState[vk::Capital] & Toggled) != 0);
    if (key.key == 0)
        return;
    post(std::make_unique<PostedKey>(down ? QEvent::KeyPress : QEvent::KeyRelease, key.key,
                                     key.keypad ? modifiers | Qt::KeypadModifier : modifiers,
                                     key.text));
}

void GetKeyboardState(KeyboardState &state)
{
    detail::EnsureInputLayer(); // from now on the real keyboard is followed too
    state = keyState;
}

void SetKeyboardState(const KeyboardState &state)
{
    keyState = state;
}

void PostClick(QWidget *widget)
{
    if (widget)
        post(std::make_unique<PostedClick>(widget));
}

void DoEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace forms
