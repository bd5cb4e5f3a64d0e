// Applying a query document to a link, and its clause text.
#include "plugin/link/QueryApply.h"

#include "plugin/link/LinkBindings.h"
#include "plugin/link/LinkRecord.h"
#include "plugin/link/QueryDocument.h"

namespace kivo {

ClauseText QueryClauseText(tb::Handle query) {
    if (!tb::IsValidHandle(query)) return {};
    tb::Handle clause = tb::kNullHandle;
    const ChunkResult read = ReadQueryDocument(query, {.clauseText = &clause});
    const tb::OwnedHandle owned(clause);
    if (clause == tb::kNullHandle) return {.memoryShort = read == ChunkResult::MemoryFull};
    return {.text = HandleText(clause)};
}

bool ApplyQueryToLink(PluginContext& context, tb::Handle link, tb::Handle query) {
    if (!tb::IsValidHandle(query)) return true;
    // Read the clause text and the key condition.
    tb::Handle clause = tb::kNullHandle;
    std::string keyColumn;
    std::string keyTarget;
    const ChunkResult read =
        ReadQueryDocument(query, {.clauseText = &clause, .keyColumn = &keyColumn, .keyTarget = &keyTarget});
    const tb::OwnedHandle ownedClause(clause);
    if (read == ChunkResult::MemoryFull) return false;

    // Clause text becomes the WHERE clause, without further FROM tables.
    if (clause != tb::kNullHandle && !SetLinkWhere(context, link, HandleText(clause), {})) return false;
    // A key column sets the key condition.
    if (!keyColumn.empty()) SetLinkKey(context, link, keyColumn, keyTarget);
    return true;
}

}  // namespace kivo
