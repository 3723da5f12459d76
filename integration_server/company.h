#pragma once

// The company file a ClsProjet object has open: its folder, INI and database, its name and
// currency, its decimals and display formats and the settings the invoice processing reads.
// Each object holds its own, so one object's company never reaches another's invoice.

#include "integration_server/server_state.h"
#include "platform/dao/dao.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <array>
#include <memory>

namespace integration_server
{

/// The company settings the invoice, line, totals and due-date processing reads.
struct ParametresSociete {
    double FgF = 0;
    double FgMO = 0;
    double FgMat = 0;
    double Ben = 0;
    double TauxEuro = 0;
    double RG = 0;
    bool DossierEuro = false;
    qint16 Entier8 = 0;    ///< 8 at every load; nothing reads it
    QString ModeCalcPVOuv; ///< one character at most
    qint16 Entier0 = 0;    ///< 0 at every load; nothing reads it
    bool VisuFamArbo = false;
    bool RechOuvDefaut = false;
    QString LettreN; ///< "N" at every load; nothing reads it
    bool TempsMat = false;
    /// CompteF, CompteMO, CompteMat of DefSteCompta, then the default sales account; nine
    /// characters at most each.
    std::array<QString, 4> Comptes;
    qint16 EntierFin = 0; ///< 0 at every load; nothing reads it
    /// The quote states for display, "&0 - label;&1 - label;#F".
    QString ListeEtatsDevis;
    /// The quote states as code and label, "'0:label;1:label".
    QString ListeEtatsDevisCodes;
    bool EdtMono = false;
    bool StockFacture = false;
};

/// The company in hand of one object. `CodeSociete` empty means none is open.
struct Societe {
    QString CodeSociete;
    /// The company folder, ending with "/".
    QString RepSociete;
    /// RepSociete + "Ste.ini".
    QString FichierIniSociete;
    std::unique_ptr<dao::Database> BaseSociete;
    QString RaisonSociale;
    /// "E" for a company file kept in euro, else "F".
    QString CodeMonnaie;
    double TauxEuro = 0;
    quint8 DecQte = 0;
    quint8 DecPU = 0;
    quint8 DecPTot = 0;
    QString FormatQte;
    QString FormatPU;
    QString FormatPTot;
    ParametresSociete Parametres;
    /// The last failure of this object, as text.
    QString DerniereErreur;

    bool Ouverte() const { return !CodeSociete.isEmpty(); }
};

/// The default sales account of the settings.
inline constexpr const char *CompteVenteDefaut = "706000000";

/// A code the suite gives its company files: 1 to 8 letters (A to Z, either case), digits, "-"
/// or "_". Anything else could name another folder than the company's.
bool CodeSocieteValide(const QString &code);

/// The display format of numbers with `decimales` decimals: "#,0.00;;#", "#,0;;#" for none.
QString FormatDecimales(int decimales);

/// A table of the company's database as the processing opens it: through the lock-retry
/// opening, saves not locking the row while it is edited, on `index` when one is named.
/// Raises "Objet non défini" without a database or a table.
std::unique_ptr<dao::Recordset> OuvreTableDocument(EtatServeur &etat, const Societe &societe,
                                                   const QString &table,
                                                   const QString &index = QString());

/// A key of the company's INI; "" when missing.
QString LitIniSociete(const Societe &societe, const QString &section, const QString &key);
/// Writes a key of the company's INI, the value as text.
void EcritIniSociete(const Societe &societe, const QString &section, const QString &key,
                     const runtime::Variant &value);

} // namespace integration_server
