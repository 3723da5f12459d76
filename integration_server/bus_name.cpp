#include "integration_server/bus_name.h"

#include "platform/automation/automation_server.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

namespace integration_server
{

ReservationBus PublieClasse(automation::Host &hote, const QDBusConnection &bus, QString &erreur)
{
    if (!bus.isConnected()) {
        erreur = bus.lastError().message();
        return ReservationBus::SansBus;
    }
    if (hote.Start(bus, &erreur))
        return ReservationBus::Reserve;
    // The host does not say why it could not own the name: another owner is another instance.
    const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(hote.ProgId());
    if (owned.isValid() && owned.value())
        return ReservationBus::DejaPris;
    return ReservationBus::SansBus;
}

} // namespace integration_server
