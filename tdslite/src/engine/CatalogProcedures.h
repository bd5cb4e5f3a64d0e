// The catalog procedures of JDBC, ODBC and Client-Library programs
// (sp_tables, sp_columns, sp_pkeys, ...), as rows of the built-in
// procedures' table kind.
#pragma once

#include <span>

#include "engine/Builtins.h"

namespace tdslite::engine {

std::span<const Builtin> catalogProcedures();

}  // namespace tdslite::engine
