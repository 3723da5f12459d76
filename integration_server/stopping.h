#pragma once

#include <QString>

namespace integration_server
{

/// What an operation that the server's end (SIGTERM, SIGINT) cut short answers.
inline QString TexteArretServeur()
{
    return QStringLiteral("Le serveur s'arrête : l'opération est abandonnée.");
}

} // namespace integration_server
