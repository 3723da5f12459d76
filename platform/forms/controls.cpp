#include "platform/forms/controls.h"

#include "platform/forms/environment.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace forms
{

namespace
{

// Focus that comes and goes with the window (another window activated, a popup) is no entry
// into or exit from a control.
bool windowFocusChange(const QFocusEvent &event)
{
    return event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason;
}

QStringList captionLines(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

// A caption as shown: "&&" is one "&", a single "&" marks the next letter and is not shown.
QString withoutAccelerator(const QString &caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&'))
                shown += QLatin1Char('&');
            ++i;
            if (i < caption.size() && caption.at(i) != QLatin1Char('&'))
                shown += caption.at(i);
            continue;
        }
        shown += caption.at(i);
    }
    return shown;
}

// The length of the longest head of `word` no wider than `width` pixels, at least one character.
qsizetype fittingLength(const QString &word, const QFont &font, double width)
{
    const TextMeasure &measure = CurrentTextMeasure();
    qsizetype fits = 1;
    while (fits < word.size() && measure.TextWidth(font, word.left(fits + 1)) <= width)
        ++fits;
    return fits;
}

// Breaks one line into lines no wider than `width` pixels, at blanks. A word wider than the
// width (a long path) is broken after its last "/" or "\" that fits, else after its last
// character that fits, so that every character is shown.
QStringList wrapLine(const QString &line, const QFont &font, double width)
{
    const TextMeasure &measure = CurrentTextMeasure();
    QStringList out;
    QString current;
    for (const QString &word : line.split(QLatin1Char(' '))) {
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (!current.isEmpty() && measure.TextWidth(font, candidate) > width) {
            out << current;
            current = word;
        } else {
            current = candidate;
        }
        // A label not laid out yet (no width) breaks no word.
        while (width > 0 && current.size() > 1 && measure.TextWidth(font, current) > width) {
            const qsizetype fits = fittingLength(current, font, width);
            const QString head = current.left(fits);
            const qsizetype separator =
                std::max(head.lastIndexOf(QLatin1Char('/')), head.lastIndexOf(QLatin1Char('\\')));
            // A separator in first place would leave it alone on its line.
            const qsizetype cut = separator > 0 ? separator + 1 : fits;
            out << current.left(cut);
            current = current.mid(cut);
        }
    }
    out << current;
    return out;
}

// The mouse buttons pressed and released in a window while one of its fields checks the value
// it was left with. The check may let the event loop turn (a repaint, a message box), which
// would hand the clicked control the release of the click before its press: the control would
// stay down and the click be lost. One filter on the application, installed with the first
// field: a filter installed while an event goes through the filters would see it twice.
class ClicsPendantControle final : public QObject
{
public:
    static ClicsPendantControle &Instance()
    {
        static QPointer<ClicsPendantControle> instance;
        if (!instance) {
            instance = new ClicsPendantControle(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(instance);
        }
        return *instance;
    }

    /// A check of a field of `window` begins: its mouse buttons are held. Gives the hold's
    /// number.
    quint64 Tiens(const QWidget *window)
    {
        tenues_.push_back({++dernier_, window, true, {}});
        return dernier_;
    }

    /// The check passed: what was held reaches its controls after the press being handled.
    void Rend(quint64 numero)
    {
        for (auto it = tenues_.begin(); it != tenues_.end(); ++it) {
            if (it->numero != numero)
                continue;
            for (Tenu &t : it->tenus)
                if (t.cible)
                    QCoreApplication::postEvent(t.cible, t.evenement.release());
            tenues_.erase(it);
            return;
        }
    }

    /// The check gave the focus back to the field: the click does nothing, neither what was held
    /// nor the press being handled, which reaches its control once the focus change is over.
    void Avale(quint64 numero)
    {
        for (Tenue &tenue : tenues_) {
            if (tenue.numero == numero) {
                tenue.garde = false;
                tenue.tenus.clear();
            }
        }
        QTimer::singleShot(0, this, [this, numero] {
            std::erase_if(tenues_, [numero](const Tenue &t) { return t.numero == numero; });
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (tenues_.empty())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: break;
        default: return false;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        for (auto it = tenues_.rbegin(); it != tenues_.rend(); ++it) {
            if (widget->window() != it->window)
                continue;
            if (it->garde)
                it->tenus.push_back({widget, std::unique_ptr<QEvent>(event->clone())});
            event->accept();
            return true;
        }
        return false;
    }

private:
    using QObject::QObject;

    struct Tenu {
        QPointer<QWidget> cible;
        std::unique_ptr<QEvent> evenement;
    };
    struct Tenue {
        quint64 numero;
        const QWidget *window;
        bool garde; // else what comes is dropped
        std::vector<Tenu> tenus;
    };
    std::vector<Tenue> tenues_;
    quint64 dernier_ = 0;
};

} // namespace

// ---- StdBout

StdBout::StdBout(QWidget *parent, const QString &name, std::optional<int> index)
    : QPushButton(parent), Control(*this, name, index)
{
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, &StdBout::Click);
}

void StdBout::SetCaption(const QString &caption)
{
    caption_ = caption;
    const QString label = Label();
    const int semicolon = int(caption.indexOf(QLatin1Char(';')));
    const QString key = semicolon < 0 ? QString() : caption.mid(semicolon + 1).trimmed();
    if (key.isEmpty())
        setText(label);
    else if (label.isEmpty())
        setText(key);
    else
        setText(label + QStringLiteral(" (") + key + QLatin1Char(')'));
}

QString StdBout::Label() const
{
    const qsizetype semicolon = caption_.indexOf(QLatin1Char(';'));
    return semicolon < 0 ? caption_ : caption_.left(semicolon);
}

QString StdBout::KeyText() const
{
    const qsizetype semicolon = caption_.indexOf(QLatin1Char(';'));
    return semicolon < 0 ? QString() : caption_.mid(semicolon + 1).trimmed().toUpper();
}

void StdBout::SetPicture(const QIcon &picture)
{
    setIcon(picture);
}

void StdBout::CopyDesign(const Control &model)
{
    Control::CopyDesign(model);
    if (const auto *button = dynamic_cast<const StdBout *>(&model)) {
        SetCaption(button->Caption());
        setIcon(button->icon());
        setIconSize(button->iconSize());
    }
}

void StdBout::keyPressEvent(QKeyEvent *event)
{
    if (const auto next = ArrowKeyMovesFocus(event->key(), event->modifiers())) {
        focusNextPrevChild(*next);
        return;
    }
    QPushButton::keyPressEvent(event);
}

void StdBout::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    if (!windowFocusChange(*event))
        emit GotFocus();
}

void StdBout::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    if (!windowFocusChange(*event))
        emit LostFocus();
}

// ---- StdSais

StdSais::StdSais(QWidget *parent, const QString &name, std::optional<int> index)
    : QWidget(parent), Control(*this, name, index), line_(new QLineEdit(this)),
      listView_(new QListWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(line_);
    layout->addWidget(listView_);
    listView_->hide();
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(line_);
    ClicsPendantControle::Instance();
    line_->installEventFilter(this);
    listView_->installEventFilter(this);
    connect(listView_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!updating_)
            chooseRow(row);
    });
}

QString StdSais::Value() const
{
    return items_.empty() ? line_->text() : value_;
}

void StdSais::SetValue(const QString &value)
{
    if (items_.empty()) {
        line_->setText(value);
        return;
    }
    value_ = value;
    showChosen();
}

void StdSais::SetList(const QString &list)
{
    list_ = list;
    const bool hadList = !items_.empty();
    if (!hadList)
        value_ = line_->text();
    items_.clear();
    for (const QString &piece : list.split(QLatin1Char(';'))) {
        if (piece.isEmpty() || piece.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype at = piece.startsWith(QLatin1Char('&')) && piece.size() > 1 ? 1 : 0;
        Item item{piece.mid(at, 1), piece.mid(at + 1)};
        if (item.label.startsWith(QStringLiteral(" - ")))
            item.label = item.label.mid(3);
        item.label = item.label.trimmed();
        items_.push_back(item);
    }
    updating_ = true;
    listView_->clear();
    for (const Item &item : items_)
        listView_->addItem(item.letter + QStringLiteral(" - ") + item.label);
    updating_ = false;
    const bool hasList = !items_.empty();
    if (hasList != hadList) {
        const bool focused = Editor()->hasFocus() || line_->hasFocus() || listView_->hasFocus();
        line_->setVisible(!hasList);
        listView_->setVisible(hasList);
        if (!hasList)
            line_->setText(value_);
        setFocusProxy(Editor());
        if (focused)
            Editor()->setFocus(Qt::OtherFocusReason);
    }
    if (hasList)
        showChosen();
}

void StdSais::SetFormat(const QString &format)
{
    format_ = format;
    search_ = false;
    selectOnEntry_ = false;
    line_->setMaxLength(32767);
    static const QRegularExpression length(QStringLiteral("^A(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString &token : format.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (const auto m = length.match(token); m.hasMatch())
            line_->setMaxLength(int(std::min<qint64>(m.captured(1).toLongLong(), 32767)));
        else if (token.compare(QStringLiteral("RCH"), Qt::CaseInsensitive) == 0)
            search_ = true;
        else if (token.compare(QStringLiteral("Sel=-1"), Qt::CaseInsensitive) == 0)
            selectOnEntry_ = true;
    }
}

QWidget *StdSais::Editor() const
{
    return items_.empty() ? static_cast<QWidget *>(line_) : static_cast<QWidget *>(listView_);
}

void StdSais::showChosen()
{
    int row = -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].letter.compare(value_, Qt::CaseInsensitive) == 0) {
            row = int(i);
            break;
        }
    }
    updating_ = true;
    listView_->setCurrentRow(row);
    updating_ = false;
}

void StdSais::chooseRow(int row)
{
    if (row < 0 || row >= int(items_.size()))
        return;
    value_ = items_[size_t(row)].letter;
    emit Choix(index());
}

void StdSais::CopyDesign(const Control &model)
{
    Control::CopyDesign(model);
    if (const auto *field = dynamic_cast<const StdSais *>(&model)) {
        SetFormat(field->Format());
        SetList(field->List());
    }
}

bool StdSais::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != line_ && watched != listView_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: entered(static_cast<QFocusEvent &>(*event)); break;
    case QEvent::FocusOut: left(static_cast<QFocusEvent &>(*event)); break;
    case QEvent::KeyPress: return keyPressed(static_cast<QKeyEvent &>(*event));
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void StdSais::entered(QFocusEvent &event)
{
    if (windowFocusChange(event))
        return;
    if (keepReference_)
        keepReference_ = false;
    else
        reference_ = Value();
    if (selectOnEntry_ && items_.empty())
        line_->selectAll();
    emit GotFocus(index());
}

void StdSais::left(QFocusEvent &event)
{
    if (windowFocusChange(event) || validating_)
        return;
    emit LostFocus(index());
    if (Value() == reference_)
        return;
    // The handler may show a message and give the focus back: no second Valide meanwhile.
    validating_ = true;
    QPointer<StdSais> self(this);
    ClicsPendantControle &clics = ClicsPendantControle::Instance();
    const quint64 tenue = clics.Tiens(window());
    emit Valide(index());
    if (!self) {
        clics.Rend(tenue);
        return;
    }
    validating_ = false;
    if (window()->focusWidget() == Editor())
        clics.Avale(tenue);
    else
        clics.Rend(tenue);
}

bool StdSais::keyPressed(QKeyEvent &event)
{
    const bool plain =
        (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
        Qt::NoModifier;
    if (event.key() == Qt::Key_F4 && plain && search_) {
        emit Recherche(index(), 0);
        return true;
    }
    if (items_.empty()) {
        if (const auto next = ArrowKeyMovesFocus(event.key(), event.modifiers())) {
            focusNextPrevChild(*next);
            return true;
        }
        return false;
    }
    // A typed letter chooses its item.
    if (plain && event.text().size() == 1 && event.text().at(0).isLetterOrNumber()) {
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].letter.compare(event.text(), Qt::CaseInsensitive) == 0) {
                listView_->setCurrentRow(int(i));
                return true;
            }
        }
        return true;
    }
    return false;
}

// ---- StdCoche

StdCoche::StdCoche(QWidget *parent, const QString &name, std::optional<int> index)
    : QCheckBox(parent), Control(*this, name, index)
{
    connect(this, &QAbstractButton::clicked, this, &StdCoche::Click);
}

void StdCoche::CopyDesign(const Control &model)
{
    Control::CopyDesign(model);
    if (const auto *box = dynamic_cast<const StdCoche *>(&model)) {
        setText(box->text());
        setChecked(box->isChecked());
    }
}

void StdCoche::keyPressEvent(QKeyEvent *event)
{
    if (const auto next = ArrowKeyMovesFocus(event->key(), event->modifiers())) {
        focusNextPrevChild(*next);
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void StdCoche::focusInEvent(QFocusEvent *event)
{
    QCheckBox::focusInEvent(event);
    if (!windowFocusChange(*event))
        emit GotFocus();
}

void StdCoche::focusOutEvent(QFocusEvent *event)
{
    QCheckBox::focusOutEvent(event);
    if (!windowFocusChange(*event))
        emit LostFocus();
}

// ---- StdLabel

StdLabel::StdLabel(QWidget *parent, const QString &name, std::optional<int> index)
    : QLabel(parent), Control(*this, name, index)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

void StdLabel::SetCaption(const QString &caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    layOut();
    emit Change();
}

void StdLabel::SetAutoSize(bool on)
{
    autoSize_ = on;
    layOut();
}

void StdLabel::SetWordWrap(bool on)
{
    wordWrap_ = on;
    layOut();
}

void StdLabel::SetAlignment(int alignment)
{
    const Qt::Alignment horizontal = alignment == 1   ? Qt::AlignRight
                                     : alignment == 2 ? Qt::AlignHCenter
                                                      : Qt::AlignLeft;
    setAlignment(horizontal | Qt::AlignTop);
}

void StdLabel::CopyDesign(const Control &model)
{
    Control::CopyDesign(model);
    if (const auto *label = dynamic_cast<const StdLabel *>(&model)) {
        setAlignment(label->alignment());
        autoSize_ = label->autoSize_;
        wordWrap_ = label->wordWrap_;
        caption_.clear();
        SetCaption(label->caption_);
    }
}

void StdLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (wordWrap_ && !layingOut_)
        layOut();
}

void StdLabel::layOut()
{
    if (layingOut_)
        return;
    layingOut_ = true;
    const TextMeasure &measure = CurrentTextMeasure();
    QStringList shown;
    double widest = 0;
    for (const QString &line : captionLines(withoutAccelerator(caption_))) {
        const QStringList wrapped =
            wordWrap_ ? wrapLine(line, font(), double(width())) : QStringList{line};
        for (const QString &part : wrapped) {
            shown << part;
            widest = std::max(widest, measure.TextWidth(font(), part));
        }
    }
    setText(shown.join(QLatin1Char('\n')));
    if (autoSize_) {
        // Qt draws whole-pixel lines, which a fractional line height times the line count can
        // fall short of: the label's own layout of its text is never cut.
        const int measured = int(std::ceil(measure.LineHeight(font()) * double(shown.size())));
        const int drawn = shown.isEmpty() ? 0 : sizeHint().height();
        resize(wordWrap_ ? width() : int(std::ceil(widest)), std::max(measured, drawn));
    }
    layingOut_ = false;
}

// ---- StdCarre

StdCarre::StdCarre(QWidget *parent, const QString &name, std::optional<int> index)
    : QGroupBox(parent), Control(*this, name, index)
{
}

void StdCarre::CopyDesign(const Control &model)
{
    Control::CopyDesign(model);
    if (const auto *frame = dynamic_cast<const StdCarre *>(&model))
        setTitle(frame->title());
}

} // namespace forms
