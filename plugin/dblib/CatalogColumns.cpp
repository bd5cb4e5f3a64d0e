// Column values of the current row as text or integer, through dbdata and
// dbdatlen.
#include "plugin/dblib/CatalogColumns.h"

#include <cstring>

#include "plugin/core/PluginContext.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/host/CharacterConversion.h"

namespace kivo {

std::string TextColumn(PluginContext& context, DBPROCESS* dbproc, int column) {
    const BYTE* data = context.db->dbdata(dbproc, column);
    const DBINT length = context.db->dbdatlen(dbproc, column);
    if (data == nullptr || length <= 0) return {};
    std::string text(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    ServerToHostText(text);
    return text;
}

std::optional<DBINT> IntegerColumn(PluginContext& context, DBPROCESS* dbproc, int column) {
    const BYTE* data = context.db->dbdata(dbproc, column);
    const DBINT length = context.db->dbdatlen(dbproc, column);
    if (data == nullptr) return std::nullopt;
    switch (length) {
        case sizeof(DBTINYINT): return DBINT{data[0]};
        case sizeof(DBSMALLINT): {
            DBSMALLINT value;
            std::memcpy(&value, data, sizeof value);
            return DBINT{value};
        }
        case sizeof(DBINT): {
            DBINT value;
            std::memcpy(&value, data, sizeof value);
            return value;
        }
        default: return std::nullopt;
    }
}

}  // namespace kivo
