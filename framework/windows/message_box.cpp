#include "framework/windows/message_box.h"

#include "framework/windows/help.h"
#include "framework/windows/key_dispatch.h"
#include "framework/windows/keystrokes.h"
#include "framework/windows/popups.h"
#include "platform/forms/environment.h"
#include "platform/forms/keys.h"
#include "platform/runtime/errors.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace framework
{

namespace
{

// Keys are ignored this long after the window is loaded.
constexpr qint64 KeyGuardMs = 400;
// A label wider than this wraps its lines.
constexpr int LabelMaxWidth = 6000;

qint64 steadyMilliseconds()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

QFont designFont(const QString &family, double points, bool bold = false)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void drawWarning(QPainter &p)
{
    QPainterPath triangle;
    triangle.moveTo(16, 2);
    triangle.lineTo(30.5, 29);
    triangle.lineTo(1.5, 29);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.5));
    p.setBrush(QColor(0xff, 0xd8, 0x20));
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(14.5, 10, 3, 11), 1.5, 1.5);
    p.drawEllipse(QRectF(14.5, 23, 3, 3));
}

void drawInformation(QPainter &p)
{
    p.setPen(QPen(QColor(0x10, 0x30, 0x80), 1.5));
    p.setBrush(QColor(0x30, 0x70, 0xd0));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(14, 7, 4, 4));
    p.drawRect(QRectF(14, 13, 4, 11));
    p.drawRect(QRectF(12, 13, 4, 2));
    p.drawRect(QRectF(12, 23, 8, 2));
}

void drawQuestion(QPainter &p)
{
    p.setPen(QPen(QColor(0x10, 0x50, 0x30), 1.5));
    p.setBrush(QColor(0x30, 0xa0, 0x60));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    QPainterPath hook;
    hook.moveTo(11, 12.5);
    hook.cubicTo(11, 5.5, 21, 5.5, 21, 12);
    hook.cubicTo(21, 16, 16, 16, 16, 20);
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(14.3, 22.5, 3.4, 3.4));
}

// The character that follows the first "&" of a caption, in capitals; none without one.
std::optional<QChar> accelerator(const QString &caption)
{
    const qsizetype amp = caption.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp + 1 >= caption.size())
        return std::nullopt;
    return caption.at(amp + 1).toUpper();
}

bool isMessageButton(const forms::Control &control)
{
    return control.Name() == QLatin1String("cmd") &&
           dynamic_cast<const forms::StdBout *>(&control) != nullptr;
}

// Keys that type a letter or a digit keep their way to the accelerators during the key guard.
bool typesLetterOrDigit(int keyCode)
{
    return (keyCode >= forms::vk::Key0 && keyCode <= forms::vk::Key0 + 9) ||
           (keyCode >= forms::vk::KeyA && keyCode <= forms::vk::KeyA + 25);
}

} // namespace

BoutonsMessage ListeBoutons(const QString &liste)
{
    BoutonsMessage out;
    const QString list = liste.isEmpty() ? QStringLiteral("-+&Ok") : liste;
    for (QString caption : list.split(QLatin1Char(';'))) {
        const int index = int(out.Legendes.size());
        bool isDefault = false;
        bool isCancel = false;
        // Every leading mark goes, so that a second "+" or "-" cannot stop the stripping.
        while (caption.startsWith(QLatin1Char('+')) || caption.startsWith(QLatin1Char('-'))) {
            (caption.at(0) == QLatin1Char('+') ? isDefault : isCancel) = true;
            caption.remove(0, 1);
        }
        if (caption.isEmpty())
            continue;
        if (isDefault && !out.Defaut)
            out.Defaut = index;
        if (isCancel && !out.Annulation)
            out.Annulation = index;
        caption.replace(QLatin1Char(','), QLatin1Char(';'));
        out.Legendes << caption;
    }
    if (out.Legendes.isEmpty())
        return ListeBoutons(QString());
    return out;
}

QPixmap ImageDeMessage(int index)
{
    static const std::array<QPixmap, 3> pictures = [] {
        std::array<QPixmap, 3> out;
        for (int i = 0; i < 3; ++i) {
            QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            if (i == 0)
                drawWarning(p);
            else if (i == 1)
                drawInformation(p);
            else
                drawQuestion(p);
            p.end();
            out[size_t(i)] = QPixmap::fromImage(image);
        }
        return out;
    }();
    if (index < 1 || index > 3)
        return QPixmap();
    return pictures[size_t(index - 1)];
}

// ---- ImageMessage

ImageMessage::ImageMessage(QWidget *parent, const QString &name)
    : QWidget(parent), Control(*this, name, std::nullopt)
{
    setFocusPolicy(Qt::NoFocus);
}

void ImageMessage::SetIndex(qint16 index)
{
    index_ = index;
    update();
}

void ImageMessage::paintEvent(QPaintEvent *)
{
    if (index_ == 0)
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, ImageDeMessage(index_));
}

// ---- frmMessage

frmMessage::frmMessage(MonotonicClock clock)
    : Form(QStringLiteral("frmMessage")), clock_(clock ? std::move(clock) : steadyMilliseconds),
      lbl_(new forms::StdLabel(this, QStringLiteral("lbl"))),
      icone_(new ImageMessage(this, QStringLiteral("Icone"))), cmd_(this, QStringLiteral("cmd"))
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFont(designFont(QStringLiteral("Tahoma"), 8.25));
    SetKeyPreview(true);

    icone_->Move(75, 150, 585, 510);

    lbl_->setFont(designFont(QStringLiteral("MS Sans Serif"), 9.75));
    lbl_->SetAutoSize(true);
    lbl_->Move(825, 150);

    forms::StdBout &first = cmd_.Add(0);
    first.setFont(designFont(QStringLiteral("Tahoma"), 9.75));
    first.Move(75, 735, 1245, 510);
    first.SetCaption(QStringLiteral("Bouton1;F2"));
    cmd_.OnEach([this](forms::StdBout &button) {
        const int index = button.Index().value_or(0);
        connect(&button, &forms::StdBout::Click, this, [this, index] { cmd_Click(index); });
    });
}

void frmMessage::SetIndexImageSel(qint16 index)
{
    indexImageSel_ = index;
    icone_->SetIndex(index);
}

void frmMessage::Form_Load()
{
    loadTime_ = clock_();
    activated_ = false;
}

void frmMessage::Form_Activate()
{
    if (activated_)
        return;
    activated_ = true;
    if (forms::StdBout *button = firstButtonTagged(QStringLiteral("FOCUS"))) {
        try {
            button->SetFocus();
        } catch (const runtime::Error &) {
            // A button that cannot take the focus leaves it where the platform put it.
        }
    }
}

forms::StdBout *frmMessage::firstButtonTagged(const QString &mark)
{
    const forms::ControlsCollection controls = Controls();
    for (int i = 0; i < controls.Count(); ++i) {
        forms::Control &control = controls(i);
        if (isMessageButton(control) && control.Tag().toUpper().contains(mark))
            return static_cast<forms::StdBout *>(&control);
    }
    return nullptr;
}

void frmMessage::Form_KeyDown(int &keyCode, int shift)
{
    if (shift != 0)
        return;
    if (clock_() - loadTime_ < KeyGuardMs) {
        if (!typesLetterOrDigit(keyCode))
            keyCode = 0;
        return;
    }
    switch (keyCode) {
    case forms::vk::Escape:
        if (forms::StdBout *cancel = firstButtonTagged(QStringLiteral("ESC")))
            CliqueControle(*cancel);
        break;
    case forms::vk::F1:
        keyCode = 0;
        AfficheAide(this);
        break;
    case forms::vk::Return:
        if (forms::Control *active = ActiveControl(); active && isMessageButton(*active))
            CliqueControle(*active);
        break;
    case forms::vk::F10: keyCode = 0; break;
    default: break;
    }
}

void frmMessage::Form_KeyPress(int &keyAscii)
{
    if (keyAscii == 0)
        return;
    const QChar typed = forms::CharFromAnsi(keyAscii).toUpper();
    const forms::ControlsCollection controls = Controls();
    for (int i = 0; i < controls.Count(); ++i) {
        forms::Control &control = controls(i);
        if (!isMessageButton(control))
            continue;
        const auto &button = static_cast<forms::StdBout &>(control);
        if (accelerator(button.Caption()) == typed) {
            cmd_Click(button.Index().value_or(0));
            return;
        }
    }
}

void frmMessage::Form_QueryUnload(bool &cancel, int unloadMode)
{
    activated_ = false;
    // The close box acts as Escape: it presses the cancel button, or nothing without one.
    if (unloadMode == forms::vbFormControlMenu) {
        EnvoieTouches(QStringLiteral("{ESC}"));
        cancel = true;
    }
}

void frmMessage::cmd_Click(int index)
{
    forms::StdBout *button = cmd_.Find(index);
    if (!button)
        return;
    if (button->Caption() == QLatin1String("Aide")) {
        AfficheAide(this);
        return;
    }
    resultat_ = index;
    Hide();
}

// ---- WindowMessageBox

namespace
{

// Unloads the message window however Message ends, so that the next message finds it fresh.
class TearDown
{
public:
    explicit TearDown(frmMessage &form) : form_(form) {}
    ~TearDown()
    {
        try {
            FinPopUp(&form_);
            form_.Unload();
        } catch (const std::exception &) {
            form_.hide();
        }
    }
    TearDown(const TearDown &) = delete;
    TearDown &operator=(const TearDown &) = delete;

private:
    frmMessage &form_;
};

class Busy
{
public:
    explicit Busy(bool &flag) : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    bool &flag_;
};

} // namespace

WindowMessageBox::WindowMessageBox(MonotonicClock clock)
    : form_(std::make_unique<frmMessage>(std::move(clock)))
{
}

WindowMessageBox::~WindowMessageBox() = default;

int WindowMessageBox::Message(const QString &text, const QString &title, const QString &buttons,
                              int helpContext)
{
    // One message at a time, from the first line of layout to the unloading: an event run
    // meanwhile (a timer, a repaint) asks nothing.
    if (busy_ || form_->isVisible())
        return 0;
    const Busy busy(busy_);
    int result = 0;
    try {
        const TearDown tearDown(*form_);
        form_->Load();
        int beeps = 0;
        layOut(text, title, buttons, helpContext, beeps);
        CentreFenetre(*form_);
        for (int i = 0; i < beeps; ++i)
            forms::Beep();
        PopUp(forms::Forms().Find(QStringLiteral("FrmMenu")), form_.get(), nullptr, 1);
        result = form_->Resultat() ? *form_->Resultat() + 1 : 0;
    } catch (const std::exception &e) {
        const auto *error = dynamic_cast<const runtime::Error *>(&e);
        try {
            forms::Beep();
        } catch (const std::exception &) {
            // The failure is told below all the same.
        }
        QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(),
                        QStringLiteral("Message : Erreur ") +
                            QString::number(error ? error->number() : 0),
                        QMessageBox::Ok);
        box.exec();
    }
    return result;
}

void WindowMessageBox::layOut(const QString &text, const QString &title, const QString &buttons,
                              int helpContext, int &beeps)
{
    frmMessage &f = *form_;
    forms::Screen().SetMousePointer(forms::vbDefault);

    QString shown = text;
    qint16 picture = 0;
    if (!shown.isEmpty()) {
        const QChar mark = shown.at(0);
        picture = mark == QLatin1Char('!')   ? 1
                  : mark == QLatin1Char('i') ? 2
                  : mark == QLatin1Char('?') ? 3
                                             : 0;
        if (picture != 0)
            shown.remove(0, 1);
    }
    f.SetIndexImageSel(picture);
    beeps = 0;
    while (shown.startsWith(QLatin1Char('#'))) {
        shown.remove(0, 1);
        ++beeps;
    }
    shown.replace(QLatin1Char('@'), QLatin1Char('\r'));
    // The label reads "&" as an accelerator mark and "&&" as one "&".
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));

    f.SetCaption(title);
    f.SetHelpContextID(helpContext);

    forms::StdLabel &label = f.lbl();
    label.SetWordWrap(false);
    label.SetCaption(shown);
    if (label.Width() > LabelMaxWidth)
        label.SetWidth(LabelMaxWidth);
    label.SetWordWrap(true);
    int width = label.Left() + label.Width() + 400;

    const BoutonsMessage list = ListeBoutons(buttons);
    QStringList captions = list.Legendes;
    if (helpContext != 0)
        captions << QStringLiteral("Aide");
    f.SetResultat(list.Annulation);
    auto &cmd = f.cmd();
    for (int i = 0; i < int(captions.size()); ++i) {
        forms::StdBout &button = i == 0 ? cmd(0) : cmd.Load(i);
        QString tag;
        if (list.Defaut == i)
            tag += QStringLiteral(" focus");
        if (list.Annulation == i)
            tag += QStringLiteral(" esc");
        button.SetTag(tag);
        button.SetCaption(captions.at(i));
    }

    const double tppX = forms::TwipsPerPixelX();
    const double tppY = forms::TwipsPerPixelY();
    int widest = 0;
    for (const QString &caption : captions)
        widest = std::max(widest, f.TextWidth(caption));
    const int count = int(captions.size());
    const int buttonWidth = widest + int(std::lround(33 * tppX));
    const int gap = int(std::lround(10 * tppX));
    const int step = buttonWidth + gap;
    const int row = count * buttonWidth + (count - 1) * gap;
    width = std::max(width, row + 2 * label.Left());
    f.SetWidth(width);

    const int top = std::max(label.Top() + label.Height(), f.Icone().Top() + f.Icone().Height()) +
                    int(std::lround(20 * tppY));
    const int firstLeft = int(std::lround(double(f.ScaleWidth() - row))) / 2;
    for (int i = 0; i < count; ++i) {
        forms::StdBout &button = cmd(i);
        button.SetVisible(true);
        button.Move(firstLeft + i * step, top, buttonWidth);
    }
    f.SetHeight(cmd(0).Top() + cmd(0).Height() + 600);
}

} // namespace framework
