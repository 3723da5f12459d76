#pragma once

// The document-line engine: every detail line repriced from its cost price and margin in both
// currencies, every section title and composite work given the sums of the lines it holds, and
// every subtotal line the sum of the lines that name it. A row is written only when it changed.

#include "integration_server/company.h"
#include "integration_server/document_line.h"
#include "integration_server/server_state.h"
#include "platform/dao/dao.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <array>

namespace integration_server
{

struct FactureEnCours;

/// The sums of one section or composite work while its lines are walked.
struct CumulTranche {
    struct Genre {
        double Deb = 0;
        double Fg = 0; ///< overhead rate
        double Pr = 0;
        double Pv = 0; ///< in the document's currency
        double Temps = 0;
    };
    /// The quantity of the line the sums belong to.
    double Qte = 0;
    /// "F" (with the lines without a kind), "M", "a".
    std::array<Genre, 3> Genres;
    double Ben = 0; ///< margin rate
    double Pv = 0;
    double PvEuro = 0;
    double PvNet = 0;
    double PvNetEuro = 0;
    quint8 Tva = 0;
};

/// The error raised when a row the recalculation changed cannot be saved (a duplicate key, a
/// row another task deleted): the figures would otherwise be reported right while they are not.
inline constexpr int ErreurEnregistrementRefuse = 32002;

/// Saves the row being added or edited through MiseAJourAvecReprise; a refusal cancels the
/// pending row and raises ErreurEnregistrementRefuse.
void SauveEnregistrement(EtatServeur &etat, dao::Recordset &rs);

/// Recalculates the lines of the invoice in hand (its TableLignes, code and currency), with
/// the coefficient 1 and no forced value.
void PrepareLignesFacture(EtatServeur &etat, const Societe &societe, FactureEnCours &facture);

/// Zeroes the document's subtotal rows, then recalculates its rows from the first one on, each
/// title or composite work with the rows it holds. `lignes` is a table-type recordset of the
/// document's line table; `euro` is the document's currency.
void RecalculeTranches(EtatServeur &etat, const Societe &societe, dao::Recordset &lignes,
                       const QString &code, double &coef, bool dossierEuro, bool euro);

/// Recalculates row `numLig` (with the rows it holds for a title or a composite work), fills
/// `cumul` with its figures for the caller and returns the NumLig of the last row consumed.
qint32 RecalculeLignes(EtatServeur &etat, const Societe &societe, dao::Recordset &lignes,
                       const QString &code, qint32 numLig, CumulTranche &cumul, double coef,
                       bool dossierEuro, bool euro);

/// True when the line has a quantity, a cost, a cost price or a price.
bool LigneAvecMontants(const LigneDocument &ligne);

/// Clamps `valeur` by its kind: 6 (overhead rate) to 0 .. 999.9999, 8 (margin rate) to
/// -999.9999 .. 999.9999, 9 to 0 .. 999.999999, 25 to -999.99 .. 999.99; other kinds and
/// values that are not numbers are left. True when the value changed.
bool BorneValeur(int genre, runtime::Variant &valeur);

} // namespace integration_server
