#include "framework/windows/help.h"

#include "platform/files/paths.h"
#include "platform/runtime/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>

namespace framework
{

namespace
{

QPointer<forms::StdLabel> ligneAide;

// Puts the help line and the pointer back however AfficheAide ends.
class RestoreHelpLine
{
public:
    RestoreHelpLine() : kept_(ligneAide ? ligneAide->Caption() : QString()) {}
    ~RestoreHelpLine()
    {
        AfficheLigneAide(kept_);
        forms::Screen().SetMousePointer(forms::vbDefault);
    }
    RestoreHelpLine(const RestoreHelpLine &) = delete;
    RestoreHelpLine &operator=(const RestoreHelpLine &) = delete;

private:
    QString kept_;
};

} // namespace

void AfficheAide(forms::Form *form, std::optional<int> topic)
{
    forms::Screen().SetMousePointer(forms::vbHourglass);
    const RestoreHelpLine restore;
    AfficheLigneAide(QStringLiteral("Aide ..."));
    if (!form)
        return;
    try {
        const QString path = files::ProgramFolder() + QString::fromLatin1(FichierAide);
        const int context = topic.value_or(form->HelpContextID());
        CurrentHelpViewer().AfficheAide(path, context);
    } catch (const runtime::Error &) {
        Message(QStringLiteral("i#Impossible d'ouvrir le fichier d'aide."), QStringLiteral("Aide"));
    }
}

void AfficheLigneAide(const QString &text)
{
    if (!ligneAide || ligneAide->Caption() == text)
        return;
    ligneAide->SetCaption(text);
    ligneAide->Refresh();
}

void SetLigneAide(forms::StdLabel *label)
{
    ligneAide = label;
}

QString DossierAide(const QString &helpFile)
{
    QString path = QDir::isAbsolutePath(helpFile) ? helpFile : files::ProgramFolder() + helpFile;
    if (path.endsWith(QStringLiteral(".chm"), Qt::CaseInsensitive))
        path.chop(4);
    return files::WithSlash(path);
}

HelpViewerProgram::HelpViewerProgram(QString program) : program_(std::move(program)) {}

void HelpViewerProgram::AfficheAide(const QString &helpFile, int context)
{
    const QString program =
        program_.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/migrel-help")
                           : program_;
    // Detached: the viewer lives on after the converter and is not blocked by its modal boxes.
    if (!QProcess::startDetached(program, {DossierAide(helpFile), QString::number(context)}))
        throw runtime::Error(runtime::err::FileNotFound,
                             QStringLiteral("Programme d'aide introuvable : ") + program);
}

} // namespace framework
