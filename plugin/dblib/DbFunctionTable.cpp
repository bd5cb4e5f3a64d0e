// Resolution of DbFunctionTable by name, in the order of the function list.
#include "plugin/dblib/DbFunctionTable.h"

namespace kivo {

void ResolveDbFunctions(DbFunctionTable& table, void* library, DbSymbolLookup lookup) {
#define KIVO_DB_RESOLVE(result, name, parameters) \
    table.name = reinterpret_cast<decltype(table.name)>(lookup(library, #name));
    KIVO_DB_FUNCTIONS(KIVO_DB_RESOLVE)
#undef KIVO_DB_RESOLVE
}

}  // namespace kivo
