#pragma once

// The server's start-up and configuration: OrvInit settles the data folder ("/CH:" or
// PROJET.INI), the main INI (Fortem.ini) with its [ISAM] defaults and the pause between lock
// retries, tests byte-range locking in the data folder and reads the station user ("/UT:"); the
// main and company INI wrappers; the euro rate and the currency. The regional settings stay the
// conversions' French ones in process: no shared file is changed for them.

#include "integration_server/server_state.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace integration_server
{

/// The fixed franc-to-euro rate.
inline constexpr double TauxEuroFixe = 6.55957;

/// The data folder given by the first "/CH:" argument (the switch without regard to case): the
/// rest of that argument as given, case and blanks kept; none without one or when it is empty.
std::optional<QString> DossierLigneCommande(const QStringList &arguments);

/// The station user given by the first "/UT:" argument, as given; empty without one.
QString UtilisateurLigneCommande(const QStringList &arguments);

/// The program was started by its automation switch ("/Automation", without regard to case).
bool SwitchAutomation(const QStringList &arguments);

/// Initialises the server: true on success; on failure the message has been shown, InitEchouee
/// is set and the result is false. Runs at every start and every company opening.
bool OrvInit(EtatServeur &etat);

/// The text of an initialisation that failed, for the caller: its message, its line breaks
/// as "@", then "@Erreur sur OrvInit"; without a message the error number followed directly by
/// "Erreur sur OrvInit".
QString TexteEchecOrvInit(const EtatServeur &etat);

/// A key of the main INI, at most 499 characters; "" when missing.
QString LitIniPrincipal(const EtatServeur &etat, const QString &section, const QString &key);
/// Writes a key of the main INI, the value as text.
void EcritIniPrincipal(const EtatServeur &etat, const QString &section, const QString &key,
                       const runtime::Variant &value);
/// The same on a company INI (the open company's Ste.ini).
QString LitIniSociete(const QString &fichierIniSociete, const QString &section, const QString &key);
void EcritIniSociete(const QString &fichierIniSociete, const QString &section, const QString &key,
                     const runtime::Variant &value);

/// The euro rate of [Devises] "Valeur Euro": an empty value or the old "6,475" is replaced by
/// 6.55957 (written back); a rate of 0 or less gives 1.
double ValeurEuro(const EtatServeur &etat);

/// CodeMonnaie "E" for a company file in euro, else "F"; TauxEuro from ValeurEuro.
void DefinitMonnaie(EtatServeur &etat, bool euro);

/// Replaces every occurrence of `find`, without regard to case, scanning on after each
/// replacement.
void RemplaceTexte(QString &text, const QString &find, const QString &replacement);

/// Tests that byte-range locks work in `folder`: a new file of its own there, one byte locked
/// and released, the file removed. 70 when the lock is refused, else 0 (a file that cannot be
/// made says nothing about locking).
int TestPartage(const QString &folder);

} // namespace integration_server
