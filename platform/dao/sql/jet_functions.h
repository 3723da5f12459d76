#pragma once

// The SQLite functions that translated Jet statements call (jet_sql.h). Text functions work on
// UTF-16 characters and map the case of accented letters; a fault of the language (5 invalid
// argument, 13 type mismatch, 94 invalid use of Null, 93 invalid pattern) fails the statement
// with the message "<number>: <description>".
//
//   jet_like(v, pattern)    Jet LIKE: * ? # [list] [!list] [a-z], without regard to case
//   jet_concat(v, ...)      &: Null counts as "", numbers as the language writes them;
//                           Null when every operand is Null
//   jet_add(a, b)           +: numbers add, two texts join, a date moves by days
//   jet_sub(a, b)           -: numbers subtract, a date moves by days, two dates give days
//   jet_left(s, n), jet_right(s, n), jet_mid(s, start[, n]), jet_len(s),
//   jet_trim(s), jet_ltrim(s), jet_rtrim(s), jet_ucase(s), jet_lcase(s)
//   jet_format(v[, fmt])    the language's Format; a date's storage text is read as a date
//   jet_now(), jet_date()   the clock, as storage text 'YYYY-MM-DD HH:MM:SS'

#include <sqlite3.h>

namespace dao::sql
{

/// Installs the functions on a connection; the deterministic ones are flagged so.
void RegisterJetFunctions(sqlite3 *db);

} // namespace dao::sql
