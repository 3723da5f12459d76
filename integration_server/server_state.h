#pragma once

// The integration server's process-wide state: its configuration, the processing counter of the
// database layer, how it was started, and the clock its waits run on. Every server routine takes
// it by reference; the company in hand lives in each ClsProjet object, not here.

#include <QString>
#include <QStringList>

#include <functional>

namespace integration_server
{

/// The clock and the sleep of the server's waits, replaced by tests.
class Horloge
{
public:
    virtual ~Horloge() = default;
    /// Seconds on a clock that never goes back (no wrap at midnight).
    virtual double Secondes() = 0;
    /// Sleeps that many seconds; nothing for zero or less.
    virtual void Dort(double secondes) = 0;
};

/// The system's monotonic clock and a real sleep.
Horloge &HorlogeSysteme();

struct EtatServeur {
    /// The data folder, ending with "/"; the program folder until OrvInit settles it.
    QString RepDonnees;
    /// The main INI: RepDonnees + "Fortem.ini".
    QString FichierIni;
    /// Width of the company code in task entries.
    qint16 LargeurCode = 0;
    /// The station's key in [Réseau] of the main INI.
    QString CodePoste;
    /// An initialisation failed and was reported; stays set for the life of the process.
    bool InitEchouee = false;
    /// The message of the last initialisation that failed, as shown; empty after one succeeds.
    QString MessageInit;
    /// Document currency letter, "E" or "F".
    QString CodeMonnaie;
    double TauxEuro = 0;
    /// Seconds between two tries after a lock conflict.
    float PauseVerrou = 0;
    /// Nesting count of runs of updates; 0 when none is in progress.
    qint32 CompteurTraitement = 0;

    /// Started by automation (the session bus activated it) rather than stand-alone.
    bool ParAutomation = false;
    /// The program's arguments, each as given.
    QStringList Arguments;
    /// The station user given by "/UT:", as given; empty without one.
    QString UtilisateurPoste;
    /// Stands for the Windows system folder (the station identifier file), ending with "/".
    QString RepSysteme;
    /// The program folder (PROJET.INI, the help file), ending with "/".
    QString RepProgramme;
    /// The application's help file.
    QString FichierAide;
    /// The suite's class-server program, started with a switch of its own (never through a
    /// shell); empty: none is started.
    QString ProgrammeServeurClasses;

    /// The clock of the lock waits; never null.
    Horloge *horloge = &HorlogeSysteme();
    /// True when another instance of the program holds the station; unset means none does.
    std::function<bool()> AutreInstanceActive;

    /// Folders from the environment: the program folder from KBRFORT_HOME (else the
    /// executable's folder), the system folder from KBRFORT_SYSTEM_DIR (else
    /// ~/.config/kbrfort/system/), the class-server program from KBRFORT_CLASS_SERVER (else
    /// none). RepDonnees starts as the program folder.
    void InitialiseDossiers();
};

/// The one state of the server process.
EtatServeur &Serveur();

/// The title of the server's messages.
QString TitreApplication();

} // namespace integration_server
