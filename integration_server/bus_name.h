#pragma once

// The server's name on the user's session bus: its program id. Owning it is what makes this
// process the station's one server; a name already owned means another instance runs.

#include <QString>

namespace integration_server
{

inline const QString NomBus = QStringLiteral("KBRFORT.ClsProjet");

enum class ReservationBus {
    Reserve,  ///< this process owns the name
    DejaPris, ///< another process owns it
    SansBus,  ///< no session bus to ask
};

/// Asks for the name without queueing; `erreur` says why there is no bus.
ReservationBus ReserveNomBus(QString &erreur);

} // namespace integration_server
