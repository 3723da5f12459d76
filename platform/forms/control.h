#pragma once

// What every control of the maker's library shares: its name and index in a control array, its
// tag, state, position in twips and tab index, and the form's collection of its controls.

#include "platform/forms/twips.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace forms
{

class Form;

/// The part of a control that the programs see. Every control class derives from a Qt widget
/// and from this; the widget is the control's window.
class Control
{
public:
    virtual ~Control() = default;
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    /// The control's window.
    QWidget *hWnd() const { return widget_; }
    /// The form the control is on, nullptr when it is on none.
    Form *Parent() const;

    const QString &Name() const { return name_; }
    /// The index of an element of a control array; none for a lone control.
    std::optional<int> Index() const { return index_; }
    /// "Name" or "Name(index)", as error messages name the control.
    QString DisplayName() const;

    QString Tag() const { return tag_; }
    void SetTag(const QString &tag) { tag_ = tag; }

    bool Enabled() const;
    void SetEnabled(bool enabled);
    /// The control's own visibility (true on a form not shown yet).
    bool Visible() const;
    void SetVisible(bool visible);

    /// Position and size in twips, in the control's container.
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

    /// The place in the form's tab order, from 0; unique on the form. Setting it moves the
    /// control to that place and renumbers the others, as the platform's run time does.
    int TabIndex() const { return tabIndex_; }
    void SetTabIndex(int index);

    /// Gives the control the focus. Raises 5 when it cannot take it (hidden or disabled).
    void SetFocus();
    /// Repaints the control at once.
    void Refresh();

    /// True for an element created while the program runs (Load of a control array); such an
    /// element vanishes when its form unloads.
    bool LoadedAtRunTime() const { return loadedAtRunTime_; }
    /// True once the control has been unloaded (it waits for its deletion).
    bool IsUnloaded() const { return unloaded_; }

    /// Marks the control unloaded, hides it and deletes it when the event loop next runs (it may
    /// be the one whose event is running).
    void UnloadControl();

    /// The order in which the controls were created; the controls collection follows it.
    quint64 CreationOrder() const { return order_; }

protected:
    Control(QWidget &self, QString name, std::optional<int> index);

public:
    /// Takes the design of `model`, for a new element of a control array: position, size, font,
    /// enabled state and tag. The classes add what they carry (caption, list, ...).
    virtual void CopyDesign(const Control &model);

private:
    template <class T> friend class ControlArray;
    friend class Form;

    QWidget *widget_;
    QString name_;
    std::optional<int> index_;
    QString tag_;
    int tabIndex_ = 0;
    quint64 order_ = 0;
    bool loadedAtRunTime_ = false;
    bool unloaded_ = false;
    detail::TwipsRect twips_;
};

/// The control that `widget` belongs to: the widget itself or the nearest of its parents that
/// is a control (an entry field's inner editor belongs to the field). nullptr for none.
Control *ControlOf(QWidget *widget);

/// A form's controls in the order of their creation, as a walk over them sees them: an element
/// that is unloaded or deleted meanwhile raises 340 when it is reached.
class ControlsCollection
{
public:
    explicit ControlsCollection(const QWidget &form);

    int Count() const { return int(items_.size()); }
    /// The i-th control, from 0. Raises 9 outside the collection and 340 for a control that has
    /// gone since the collection was taken.
    Control &operator()(int i) const;

private:
    struct Entry {
        QPointer<QWidget> widget;
        Control *control;
        QString name;
    };
    std::vector<Entry> items_;
};

/// Switches the library's handling of the arrow keys in its controls on or off and returns the
/// previous state. When on, Up and Down move the focus to the previous and next control from a
/// button, a check box or an entry field without list, as Shift+Tab and Tab would.
bool GestFleches(bool on);
/// The current state of the arrow-key handling.
bool ArrowKeysHandled();

/// Where an arrow key moves the focus from one of the library's controls: to the next control
/// (true) for Down, to the previous one (false) for Up, nowhere while the library does not handle
/// the arrow keys or with Shift, Ctrl or Alt held.
std::optional<bool> ArrowKeyMovesFocus(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace forms
