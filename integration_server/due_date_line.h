#pragma once

// One line of a document's schedule of due dates, and how its date is computed.

#include "platform/runtime/variant.h"

#include <QString>

#include <vector>

namespace integration_server
{

/// How a due date is computed from its base date.
struct ConditionEcheance {
    runtime::Variant DateBase; ///< holds a Date: the base date
    qint16 NbJour = 0;         ///< days
    QString TypeEffet;         ///< the rule letter
    qint16 Le = 0;             ///< day of the month
    bool MoisEntier = false;   ///< count in whole months
};

/// One line of a schedule.
struct LigneEcheance {
    runtime::Date DateEcheance;
    double PourcentageEcheance = 0; ///< share of the amount, in percent
    runtime::Currency MontantEcheance;
    QString ModeDeReglement;       ///< payment method code
    bool EcheanceManuelle = false; ///< set by hand: not recomputed
    bool FlRG = false;             ///< a retention (guarantee) due date
    ConditionEcheance Condition;
};

/// A schedule, indexed from 1 as the design has it: element 0 is not used.
using Echeancier = std::vector<LigneEcheance>;

} // namespace integration_server
