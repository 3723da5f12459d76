#pragma once

// Editions printed by their schema name in test output, rather than as bytes.

#include "editions/company_files.h"
#include "editions/edition_table.h"

#include <ostream>

namespace editions
{

inline void PrintTo(Edition edition, std::ostream *os)
{
    *os << Info(edition).schemaName.toStdString();
}

} // namespace editions
