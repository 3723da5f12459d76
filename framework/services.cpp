#include "framework/services.h"

#include "platform/files/files.h"
#include "platform/runtime/errors.h"

#include <QStringList>

#include <cstdio>

namespace framework
{

namespace
{

// The number of the button that Escape would press: the first caption marked "-", else the
// last caption (a box without cancel button could only be left by one of its buttons).
int cancelButton(const QString &buttons)
{
    const QString list = buttons.isEmpty() ? QStringLiteral("-+&Ok") : buttons;
    const QStringList captions = list.split(QLatin1Char(';'));
    for (qsizetype i = 0; i < captions.size(); ++i) {
        const QString &caption = captions.at(i);
        for (qsizetype c = 0; c < caption.size(); ++c) {
            if (caption.at(c) == QLatin1Char('-'))
                return int(i) + 1;
            if (caption.at(c) != QLatin1Char('+'))
                break;
        }
    }
    return int(captions.size());
}

class StderrMessageBox final : public MessageBox
{
public:
    int Message(const QString &text, const QString &title, const QString &buttons, int) override
    {
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(title), qUtf8Printable(text));
        return cancelButton(buttons);
    }
};

class NoHelpViewer final : public HelpViewer
{
public:
    void AfficheAide(const QString &, int) override {}
};

class NoDesktopOpener final : public DesktopOpener
{
public:
    bool Open(const QString &) override { return false; }
};

StderrMessageBox defaultMessageBox;
NoHelpViewer defaultHelpViewer;
NoDesktopOpener defaultDesktopOpener;

VeilleDisque *veilleCourante = nullptr;

MessageBox *currentMessageBox = &defaultMessageBox;
HelpViewer *currentHelpViewer = &defaultHelpViewer;
DesktopOpener *currentDesktopOpener = &defaultDesktopOpener;

} // namespace

void SetMessageBox(MessageBox *box)
{
    currentMessageBox = box ? box : &defaultMessageBox;
}

void SetHelpViewer(HelpViewer *viewer)
{
    currentHelpViewer = viewer ? viewer : &defaultHelpViewer;
}

void SetDesktopOpener(DesktopOpener *opener)
{
    currentDesktopOpener = opener ? opener : &defaultDesktopOpener;
}

MessageBox &CurrentMessageBox()
{
    return *currentMessageBox;
}

HelpViewer &CurrentHelpViewer()
{
    return *currentHelpViewer;
}

DesktopOpener &CurrentDesktopOpener()
{
    return *currentDesktopOpener;
}

int Message(const QString &text, const QString &title, const QString &buttons, int helpContext)
{
    return CurrentMessageBox().Message(text, title.isNull() ? ApplicationTitle() : title, buttons,
                                       helpContext);
}

void AfficheErreur(const QString &title)
{
    runtime::ErrObject &err = runtime::Err();
    if (EstErreurDisque(err.Number))
        for (VeilleDisque *v = veilleCourante; v; v = v->englobante_) {
            if (!v->affichee_) {
                v->numero_ = err.Number;
                v->description_ = err.Description;
            }
            v->affichee_ = true;
        }
    Message(QStringLiteral("!#Erreur ") + QString::number(err.Number) + QStringLiteral("\r\n") +
                err.Description,
            title);
    err.Clear();
}

bool EstErreurDisque(int number)
{
    return number == 3026 || number == 3043 || number == files::err::DiskFull;
}

VeilleDisque::VeilleDisque() : englobante_(veilleCourante)
{
    veilleCourante = this;
}

VeilleDisque::~VeilleDisque()
{
    veilleCourante = englobante_;
}

QString ApplicationTitle()
{
    return QStringLiteral("Migrel");
}

} // namespace framework
