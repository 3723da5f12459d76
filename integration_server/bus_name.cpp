#include "integration_server/bus_name.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

namespace integration_server
{

ReservationBus ReserveNomBus(QString &erreur)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        erreur = bus.lastError().message();
        return ReservationBus::SansBus;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(NomBus, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        erreur = reply.error().message();
        return ReservationBus::SansBus;
    }
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? ReservationBus::Reserve
                                                                        : ReservationBus::DejaPris;
}

} // namespace integration_server
