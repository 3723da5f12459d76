#include "platform/forms/control.h"

#include "platform/forms/environment.h"
#include "platform/forms/form.h"
#include "platform/runtime/errors.h"

#include <algorithm>

namespace forms
{

namespace
{

quint64 creationCounter = 0;
bool arrowKeysHandled = false;

} // namespace

Control::Control(QWidget &self, QString name, std::optional<int> index)
    : widget_(&self), name_(std::move(name)), index_(index), order_(++creationCounter)
{
    self.setObjectName(name_);
    if (Form *form = Parent())
        tabIndex_ = form->takeTabIndex();
}

Form *Control::Parent() const
{
    return qobject_cast<Form *>(widget_->window());
}

QString Control::DisplayName() const
{
    return index_ ? QStringLiteral("%1(%2)").arg(name_).arg(*index_) : name_;
}

bool Control::Enabled() const
{
    return widget_->isEnabled();
}

void Control::SetEnabled(bool enabled)
{
    widget_->setEnabled(enabled);
}

bool Control::Visible() const
{
    return !widget_->isHidden() || !widget_->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void Control::SetVisible(bool visible)
{
    widget_->setVisible(visible);
}

int Control::Left() const
{
    return twips_.left.read(widget_->x(), TwipsPerPixelX());
}

int Control::Top() const
{
    return twips_.top.read(widget_->y(), TwipsPerPixelY());
}

int Control::Width() const
{
    return twips_.width.read(widget_->width(), TwipsPerPixelX());
}

int Control::Height() const
{
    return twips_.height.read(widget_->height(), TwipsPerPixelY());
}

void Control::SetLeft(int twips)
{
    widget_->move(twips_.left.write(twips, TwipsPerPixelX()), widget_->y());
}

void Control::SetTop(int twips)
{
    widget_->move(widget_->x(), twips_.top.write(twips, TwipsPerPixelY()));
}

void Control::SetWidth(int twips)
{
    widget_->resize(std::max(0, twips_.width.write(twips, TwipsPerPixelX())), widget_->height());
}

void Control::SetHeight(int twips)
{
    widget_->resize(widget_->width(), std::max(0, twips_.height.write(twips, TwipsPerPixelY())));
}

void Control::Move(int left, std::optional<int> top, std::optional<int> width,
                   std::optional<int> height)
{
    SetLeft(left);
    if (top)
        SetTop(*top);
    if (width)
        SetWidth(*width);
    if (height)
        SetHeight(*height);
}

void Control::SetTabIndex(int index)
{
    if (index < 0)
        runtime::Raise(380);
    if (Form *form = Parent())
        form->moveInTabOrder(*this, index);
    else
        tabIndex_ = index;
}

void Control::SetFocus()
{
    if (!widget_->isVisible() || !widget_->isEnabled())
        runtime::Raise(runtime::err::InvalidProcedureCall);
    widget_->setFocus(Qt::OtherFocusReason);
}

void Control::Refresh()
{
    widget_->repaint();
}

void Control::UnloadControl()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    widget_->hide();
    widget_->deleteLater();
}

void Control::CopyDesign(const Control &model)
{
    widget_->setGeometry(model.widget_->geometry());
    twips_ = model.twips_;
    widget_->setFont(model.widget_->font());
    widget_->setEnabled(model.widget_->isEnabled());
    widget_->setToolTip(model.widget_->toolTip());
    tag_ = model.tag_;
}

Control *ControlOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *control = dynamic_cast<Control *>(w))
            return control;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

ControlsCollection::ControlsCollection(const QWidget &form)
{
    std::vector<Control *> controls;
    for (QWidget *w : form.findChildren<QWidget *>()) {
        auto *control = dynamic_cast<Control *>(w);
        if (control && !control->IsUnloaded())
            controls.push_back(control);
    }
    std::sort(controls.begin(), controls.end(), [](const Control *a, const Control *b) {
        return a->CreationOrder() < b->CreationOrder();
    });
    items_.reserve(controls.size());
    for (Control *c : controls)
        items_.push_back({c->hWnd(), c, c->DisplayName()});
}

Control &ControlsCollection::operator()(int i) const
{
    if (i < 0 || i >= Count())
        runtime::Raise(runtime::err::SubscriptOutOfRange);
    const Entry &entry = items_[size_t(i)];
    if (!entry.widget || entry.control->IsUnloaded())
        runtime::Raise(340, entry.name);
    return *entry.control;
}

bool GestFleches(bool on)
{
    const bool previous = arrowKeysHandled;
    arrowKeysHandled = on;
    return previous;
}

bool ArrowKeysHandled()
{
    return arrowKeysHandled;
}

std::optional<bool> ArrowKeyMovesFocus(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (!arrowKeysHandled ||
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return std::nullopt;
    if (qtKey == Qt::Key_Down)
        return true;
    if (qtKey == Qt::Key_Up)
        return false;
    return std::nullopt;
}

} // namespace forms
