#pragma once

// The converter's services that windowless code calls: the message box, the error display, help
// and the desktop opener. The windows install the real ones; tests install recording fakes; the
// defaults show nothing: the default message box writes its text to stderr and answers the
// cancel button of its list (the last button when none is marked), as a user who closes every
// box would; the default help viewer and desktop opener do nothing.

#include <QString>

namespace framework {

/// The converter's message box.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    /// Shows `text` (markup "!", "i", "?", "#", "@") under `title` (empty: the application's
    /// title) with the buttons of `buttons` (empty: "-+&Ok") and help topic `helpContext`
    /// (0: none). Returns the 1-based number of the button pressed.
    virtual int Message(const QString &text, const QString &title, const QString &buttons,
                        int helpContext) = 0;
};

/// The help viewer: a topic by context number, or the default topic for 0.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual void AfficheAide(const QString &helpFile, int context) = 0;
};

/// Opens a file with the desktop's associated program.
class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    virtual bool Open(const QString &path) = 0;
};

/// Installs a service (nullptr puts the default back); the caller keeps ownership.
void SetMessageBox(MessageBox *box);
void SetHelpViewer(HelpViewer *viewer);
void SetDesktopOpener(DesktopOpener *opener);
MessageBox &CurrentMessageBox();
HelpViewer &CurrentHelpViewer();
DesktopOpener &CurrentDesktopOpener();

/// The message box of the converter, through the installed service. A null `title` (the
/// argument left out) becomes the application's title before the box sees it; an empty but
/// given title stays empty.
int Message(const QString &text, const QString &title = QString(),
            const QString &buttons = QString(), int helpContext = 0);

/// Shows the current error (runtime::Err()) as "!#Erreur <number>" CR LF "<description>" (warning
/// picture, one beep, the default single button "Ok") under `title`, then clears it.
void AfficheErreur(const QString &title);

/// True for the errors of a disk that takes no more writes: the engine's full disk (3026) and
/// disk error (3043, which a full quota gives), the files' full disk (61). The engine keeps a
/// failed commit's error on its file, so every later write there meets it again.
bool EstErreurDisque(int number);

/// Notes, while it lives, whether AfficheErreur has shown an error of the disk (EstErreurDisque).
/// A run keeps one over its steps: such an error, which every later step would show again, ends
/// the run at its first message.
class VeilleDisque
{
public:
    VeilleDisque();
    ~VeilleDisque();
    VeilleDisque(const VeilleDisque &) = delete;
    VeilleDisque &operator=(const VeilleDisque &) = delete;

    /// True once AfficheErreur has shown an error of the disk since this watch began.
    bool ErreurAffichee() const { return affichee_; }
    /// The number and the description of the first such error shown (0 and "" before).
    int Numero() const { return numero_; }
    QString Description() const { return description_; }

private:
    friend void AfficheErreur(const QString &title);
    VeilleDisque *englobante_; // the watch this one was started inside, told as well
    bool affichee_ = false;
    int numero_ = 0;
    QString description_;
};

/// The application's title, the default title of every message: "Migrel", whatever the
/// executable is called, so that the program and its tests show the same.
QString ApplicationTitle();

} // namespace framework
