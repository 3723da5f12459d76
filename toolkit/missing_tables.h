#pragma once

// Tables that old company files lack and the version-9 conversions fill: the remittance banks
// (BqRemise), the links between due dates and payments (Lien) and the payments (Reglement).

#include "platform/dao/dao.h"

namespace toolkit
{

/// Each creator adds its table to `db` with every field and index the destination editions
/// expect, then gives the table and each field the custom properties NomClair (" "), ORVFormat
/// (" ") and Priorite (7). Table, indexes and properties are made in one transaction of the
/// engine, so no half-made table is left behind. Any error, a table of that name already there
/// included, ends the routine silently with the database unchanged.
void CreeTableBqRemise(dao::Database &db);
void CreeTableLien(dao::Database &db);
void CreeTableReglement(dao::Database &db);

} // namespace toolkit
