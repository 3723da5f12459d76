#include "platform/forms/form.h"

#include "platform/forms/environment.h"
#include "platform/forms/forms_p.h"
#include "platform/forms/keys.h"
#include "platform/runtime/errors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace forms
{

namespace
{

std::vector<QPointer<Form>> loadedForms;
// The forms whose modal show runs, innermost last.
std::vector<QPointer<Form>> modalForms;

void prune(std::vector<QPointer<Form>> &list)
{
    list.erase(std::remove_if(list.begin(), list.end(), [](const QPointer<Form> &f) { return !f; }),
               list.end());
}

void eraseForm(std::vector<QPointer<Form>> &list, const Form *form)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [form](const QPointer<Form> &f) { return !f || f == form; }),
               list.end());
}

Qt::CursorShape cursorShape(int pointer)
{
    switch (pointer) {
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 5:
    case 15: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case vbHourglass: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;
    case 13: return Qt::BusyCursor;
    case 14: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
    }
}

QStringList lines(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

} // namespace

Form::Form(const QString &name, QWidget *parent) : QWidget(parent, Qt::Window), name_(name)
{
    setObjectName(name);
    detail::EnsureInputLayer();
}

Form::~Form()
{
    if (modalLoop_)
        modalLoop_->exit();
    eraseForm(loadedForms, this);
    eraseForm(modalForms, this);
}

int Form::Left() const
{
    return twips_.left.read(frameGeometry().x(), TwipsPerPixelX());
}

int Form::Top() const
{
    return twips_.top.read(frameGeometry().y(), TwipsPerPixelY());
}

int Form::Width() const
{
    return twips_.width.read(frameGeometry().width(), TwipsPerPixelX());
}

int Form::Height() const
{
    return twips_.height.read(frameGeometry().height(), TwipsPerPixelY());
}

void Form::SetLeft(int twips)
{
    move(twips_.left.write(twips, TwipsPerPixelX()), frameGeometry().y());
}

void Form::SetTop(int twips)
{
    move(frameGeometry().x(), twips_.top.write(twips, TwipsPerPixelY()));
}

void Form::SetWidth(int twips)
{
    const int outer = twips_.width.write(twips, TwipsPerPixelX());
    const int frame = frameGeometry().width() - width();
    resize(std::max(0, outer - frame), height());
}

void Form::SetHeight(int twips)
{
    const int outer = twips_.height.write(twips, TwipsPerPixelY());
    const int frame = frameGeometry().height() - height();
    resize(width(), std::max(0, outer - frame));
}

void Form::Move(int left, std::optional<int> top, std::optional<int> width,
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

int Form::ScaleWidth() const
{
    return int(std::lround(width() * TwipsPerPixelX()));
}

int Form::ScaleHeight() const
{
    return int(std::lround(height() * TwipsPerPixelY()));
}

int Form::TextWidth(const QString &text) const
{
    double widest = 0;
    for (const QString &line : lines(text))
        widest = std::max(widest, CurrentTextMeasure().TextWidth(font(), line));
    return int(std::lround(widest * TwipsPerPixelX()));
}

int Form::TextHeight(const QString &text) const
{
    const double height = CurrentTextMeasure().LineHeight(font()) * double(lines(text).size());
    return int(std::lround(height * TwipsPerPixelY()));
}

void Form::Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    loadedForms.emplace_back(this);
    QPointer<Form> self(this);
    Form_Load();
    if (!self || !loaded_)
        runtime::Raise(364);
}

void Form::Show(int style)
{
    Load();
    if ((style & vbModal) == 0) {
        if (Screen().ModalForm() && !modalLoop_)
            runtime::Raise(401);
        show();
        activateWindow();
        return;
    }
    if (isVisible() || modalLoop_)
        runtime::Raise(400);
    QPointer<Form> self(this);
    QEventLoop loop;
    modalLoop_ = &loop;
    modalForms.emplace_back(this);
    setWindowModality(Qt::ApplicationModal);
    show();
    activateWindow();
    if (self && isVisible() && loaded_)
        loop.exec();
    eraseForm(modalForms, self);
    if (!self)
        return; // deleted while shown: nothing of it may be touched
    modalLoop_ = nullptr;
    if (!isVisible())
        setWindowModality(Qt::NonModal);
}

void Form::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (!visible && modalLoop_)
        modalLoop_->exit();
}

bool Form::unload(int mode)
{
    if (!loaded_)
        return true;
    QPointer<Form> self(this);
    bool cancel = false;
    Form_QueryUnload(cancel, mode);
    if (!self)
        return true;
    if (cancel)
        return false;
    Form_Unload(cancel);
    if (!self)
        return true;
    if (cancel)
        return false;
    if (!loaded_)
        return true; // a handler unloaded it already
    loaded_ = false;
    eraseForm(loadedForms, this);
    dropRunTimeControls();
    hide();
    return true;
}

void Form::dropRunTimeControls()
{
    for (QWidget *w : findChildren<QWidget *>()) {
        auto *control = dynamic_cast<Control *>(w);
        if (control && control->LoadedAtRunTime())
            control->UnloadControl();
    }
}

void Form::closeEvent(QCloseEvent *event)
{
    if (!loaded_ || unload(vbFormControlMenu))
        event->accept();
    else
        event->ignore();
}

bool Form::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && loaded_) {
        const bool handled = QWidget::event(event);
        Form_Activate();
        return handled;
    }
    return QWidget::event(event);
}

bool Form::PreviewKey(QWidget *receiver, QKeyEvent &event)
{
    QPointer<Form> self(this);
    QPointer<QWidget> target(receiver);
    const int original = VirtualKeyFromQt(event.key(), event.modifiers());
    int keyCode = original;
    Form_KeyDown(keyCode, ShiftStateFromQt(event.modifiers()));
    if (!self || !loaded_ || !target)
        return true;
    if (original != 0 && keyCode == 0)
        return true;
    if (event.text().isEmpty())
        return false;
    const int typed = AnsiCode(event.text().at(0));
    int keyAscii = typed;
    Form_KeyPress(keyAscii);
    if (!self || !loaded_ || !target)
        return true;
    if (keyAscii == typed)
        return false;
    // The control still gets its key, with the character the form chose (none for 0).
    QKeyEvent changed(event.type(), event.key(), event.modifiers(),
                      keyAscii ? QString(CharFromAnsi(keyAscii)) : QString(), event.isAutoRepeat(),
                      event.count());
    detail::SendWithoutPreview(target, changed);
    return true;
}

Control *Form::ActiveControl() const
{
    Control *control = ControlOf(focusWidget());
    return control && !control->IsUnloaded() ? control : nullptr;
}

std::vector<Control *> Form::controlsByTabIndex() const
{
    std::vector<Control *> controls;
    for (QWidget *w : findChildren<QWidget *>()) {
        auto *control = dynamic_cast<Control *>(w);
        if (control && !control->IsUnloaded())
            controls.push_back(control);
    }
    std::stable_sort(controls.begin(), controls.end(), [](const Control *a, const Control *b) {
        return a->tabIndex_ != b->tabIndex_ ? a->tabIndex_ < b->tabIndex_
                                            : a->CreationOrder() < b->CreationOrder();
    });
    return controls;
}

void Form::moveInTabOrder(Control &control, int index)
{
    std::vector<Control *> controls = controlsByTabIndex();
    controls.erase(std::remove(controls.begin(), controls.end(), &control), controls.end());
    const auto at = std::min(size_t(index), controls.size());
    controls.insert(controls.begin() + qsizetype(at), &control);
    QWidget *previous = nullptr;
    for (size_t i = 0; i < controls.size(); ++i) {
        controls[i]->tabIndex_ = int(i);
        QWidget *w = controls[i]->hWnd();
        if (!(w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    nextTabIndex_ = int(controls.size());
}

int FormsCollection::Count() const
{
    prune(loadedForms);
    return int(loadedForms.size());
}

Form &FormsCollection::operator()(int i) const
{
    prune(loadedForms);
    if (i < 0 || i >= int(loadedForms.size()))
        runtime::Raise(runtime::err::SubscriptOutOfRange);
    return *loadedForms[size_t(i)];
}

std::vector<QPointer<Form>> FormsCollection::List() const
{
    prune(loadedForms);
    return loadedForms;
}

Form *FormsCollection::Find(const QString &name) const
{
    prune(loadedForms);
    for (const QPointer<Form> &f : loadedForms)
        if (f->Name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

bool FormsCollection::Contains(const Form *form) const
{
    return form && std::any_of(loadedForms.begin(), loadedForms.end(),
                               [form](const QPointer<Form> &f) { return f == form; });
}

FormsCollection &Forms()
{
    static FormsCollection forms;
    return forms;
}

void ScreenObject::SetMousePointer(int pointer)
{
    if (pointer == mousePointer_)
        return;
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (gui) {
        if (mousePointer_ == vbDefault)
            QGuiApplication::setOverrideCursor(QCursor(cursorShape(pointer)));
        else if (pointer == vbDefault)
            QGuiApplication::restoreOverrideCursor();
        else
            QGuiApplication::changeOverrideCursor(QCursor(cursorShape(pointer)));
    }
    mousePointer_ = pointer;
}

double ScreenObject::Width() const
{
    return CurrentScreenMetrics().SizeInPixels().width() * TwipsPerPixelX();
}

double ScreenObject::Height() const
{
    return CurrentScreenMetrics().SizeInPixels().height() * TwipsPerPixelY();
}

double ScreenObject::TwipsPerPixelX() const
{
    return forms::TwipsPerPixelX();
}

double ScreenObject::TwipsPerPixelY() const
{
    return forms::TwipsPerPixelY();
}

Form *ScreenObject::ActiveForm() const
{
    return qobject_cast<Form *>(QApplication::activeWindow());
}

Control *ScreenObject::ActiveControl() const
{
    const Form *form = ActiveForm();
    return form ? form->ActiveControl() : nullptr;
}

Form *ScreenObject::ModalForm() const
{
    prune(modalForms);
    return modalForms.empty() ? nullptr : modalForms.back().data();
}

ScreenObject &Screen()
{
    static ScreenObject screen;
    return screen;
}

} // namespace forms
