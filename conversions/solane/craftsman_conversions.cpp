#include "conversions/solane/craftsman_conversions.h"

namespace solane
{

// The rules of these conversions are still to come: each converts nothing.

bool CopieRenseignementsSol(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieRenseignementsSolVantor(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieTVASol(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieTextesStdSolEuro(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieTextesStdSol(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieClientsSol(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieClientsSolVantor(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieArticlesSolVantor(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieOuvragesSolVantor(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieDevisSol(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieDevisSolVantor(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieCommandesSol(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieBonsLivraisonSol(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieBonsLivraisonSolVantor(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieFacturesSol(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieFacturesSolVantor(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

bool CopieAcomptesSol(qint16, dao::Database &, dao::Database &, framework::RunState &)
{
    return true;
}

} // namespace solane
