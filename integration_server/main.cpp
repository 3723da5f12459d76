// Kbrfort, the integration server. It serves its class ClsProjet on the session bus under the
// name "KBRFORT.ClsProjet". Started alone ("/CH:<data folder>", "/UT:<user>") it initialises and
// lives until it is stopped (SIGTERM or SIGINT end it cleanly); started by automation
// ("/Automation", from its activation file) it ends after its last object is released. Either
// ends, with status 2, when its session bus goes away. A second instance on the same session bus
// is refused.

#include "integration_server/bus_name.h"
#include "integration_server/cls_projet.h"
#include "integration_server/cls_projet_adaptor.h"
#include "integration_server/configuration.h"
#include "integration_server/database_access.h"
#include "integration_server/messages.h"
#include "integration_server/server_state.h"
#include "integration_server/task_file.h"
#include "platform/dao/dao.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // A call waiting for another process's lock gives up, so that the event loop gets the quit.
    dao::InterruptWaits();
    const char c = 1;
    const ssize_t written = ::write(signalPipe[1], &c, 1);
    (void)written;
}

/// SIGTERM and SIGINT quit the event loop, so that the program ends through its normal path.
void quitOnSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char c = 0;
        const ssize_t got = ::read(signalPipe[0], &c, 1);
        (void)got;
        app.quit();
    });
    struct sigaction action {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace integration_server;
    QCoreApplication app(argc, argv);
    quitOnSignals(app);

    EtatServeur &etat = Serveur();
    etat.InitialiseDossiers();
    etat.Arguments = app.arguments().mid(1);
    etat.LargeurCode = 8;
    etat.ParAutomation = SwitchAutomation(etat.Arguments);
    if (!etat.ParAutomation && etat.Arguments.isEmpty())
        return 0; // nothing to start: no command line and no automation

    automation::Host *serveur = nullptr;
    automation::Host::Factory fabrique = FabriqueClsProjet(etat, SessionBusClasses());
    auto hote = std::make_unique<automation::Host>(NomBus, [&](QString &erreurCreation) {
        std::unique_ptr<QObject> objet = fabrique(erreurCreation);
        // Started for a creation that failed, with no object to serve: nothing keeps it.
        if (!objet && serveur->AutomationMode() && serveur->ObjectCount() == 0)
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        return objet;
    });
    serveur = hote.get();
    hote->SetAutomationMode(etat.ParAutomation);
    // Queued: the release that emptied the host ends before the program does; an object created
    // meanwhile keeps it.
    QObject::connect(
        serveur, &automation::Host::LastObjectReleased, &app,
        [&app, serveur] {
            if (serveur->ObjectCount() == 0)
                app.quit();
        },
        Qt::QueuedConnection);
    // A server that lost its session bus can serve nobody: its objects were released as their
    // clients' leaving does, and it ends as a stopped one does.
    bool busPerdu = false;
    QObject::connect(serveur, &automation::Host::BusLost, &app, [&app, &busPerdu] {
        busPerdu = true;
        MessageServeur(QStringLiteral("Bus de session perdu : le serveur s'arrête."));
        app.quit();
    });
    QString erreur;
    const ReservationBus reservation = PublieClasse(*hote, QDBusConnection::sessionBus(), erreur);
    if (reservation == ReservationBus::SansBus) {
        MessageServeur(QStringLiteral("Bus de session inaccessible : ") + erreur);
        return 2;
    }
    etat.AutreInstanceActive = [reservation] { return reservation == ReservationBus::DejaPris; };
    if (etat.ParAutomation) {
        if (reservation == ReservationBus::DejaPris)
            return 1; // the running server serves the clients
    } else {
        // The stand-alone start: initialisation, the station's key, the class-server program.
        if (!OrvInit(etat))
            return 1;
        QString codePoste;
        IdentifiePoste(ParametresPostesServeur(etat), codePoste);
        etat.CodePoste = codePoste;
        LanceServeurClasses(etat, QStringLiteral("/KBRFORT.CLSPROJET"));
    }
    int code = app.exec();
    if (busPerdu)
        code = 2;
    // The bus name goes first, so that a new client reaches a new server, then the objects left;
    // the closes still in progress end before the program does, their claims with them.
    hote.reset();
    TermineFermetures();
    return code;
}
