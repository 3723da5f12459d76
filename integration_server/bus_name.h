#pragma once

// The server's name on the user's session bus: its program id. Owning it is what makes this
// process the station's one server; a name already owned means another instance runs.

#include <QString>

class QDBusConnection;

namespace automation
{
class Host;
}

namespace integration_server
{

inline const QString NomBus = QStringLiteral("KBRFORT.ClsProjet");

enum class ReservationBus {
    Reserve,  ///< this process owns the name
    DejaPris, ///< another process owns it
    SansBus,  ///< no session bus to ask
};

/// Starts `hote` on `bus`: it publishes its objects and owns the name without queueing.
/// `erreur` says why when there is no bus to serve on.
ReservationBus PublieClasse(automation::Host &hote, const QDBusConnection &bus, QString &erreur);

} // namespace integration_server
