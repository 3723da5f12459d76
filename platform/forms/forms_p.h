#pragma once

// Inner parts of the form run time shared by its files.

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace forms::detail
{

/// Tells the first receiver of a key event from the parents it bubbles up to afterwards. A key
/// goes first to the widget that has the focus (the window when none has); while it bubbles up,
/// handlers may have run nested events and moved the focus, so the events seen are remembered
/// with the widget that got them first.
class FirstReceiver
{
public:
    bool operator()(QObject *watched, const QEvent *event)
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        const Key key = keyOf(event);
        for (const Seen &seen : seen_)
            if (seen.key == key && seen.receiver && seen.receiver != widget &&
                widget->isAncestorOf(seen.receiver))
                return false;
        const QWidget *focus = QApplication::focusWidget();
        if (focus ? widget != focus : !widget->isWindow())
            return false;
        std::erase_if(seen_, [&key](const Seen &seen) { return seen.key == key; });
        if (seen_.size() >= 16)
            seen_.erase(seen_.begin());
        seen_.push_back({key, widget});
        return true;
    }

private:
    // An event's address is reused by later events: its content tells them apart.
    struct Key {
        const QEvent *event;
        QEvent::Type type;
        quint64 timestamp;
        int key;
        int modifiers;
        bool operator==(const Key &) const = default;
    };
    struct Seen {
        Key key;
        QPointer<QWidget> receiver;
    };
    static Key keyOf(const QEvent *event)
    {
        const auto *k = static_cast<const QKeyEvent *>(event);
        return {event, event->type(), k->timestamp(), k->key(), int(k->modifiers().toInt())};
    }
    std::vector<Seen> seen_;
};

/// Makes the input layer's one object: the application's event filter (key preview, key-state
/// table) and the receiver of posted keystrokes and clicks. It must exist before any event is
/// being filtered: an event filter installed while the filters run makes them run twice.
void EnsureInputLayer();

/// Sends a key event to a widget without handing it to key preview again.
void SendWithoutPreview(QWidget *target, QKeyEvent &event);

} // namespace forms::detail
