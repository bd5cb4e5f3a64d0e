// Applying a query document to a link, and its clause text.
#include "plugin/link/QueryApply.h"

#include "plugin/link/LinkBindings.h"
#include "plugin/link/LinkRecord.h"
#include "plugin/link/QueryDocument.h"

namespace kivo {

std::optional<std::string> QueryClauseText(tb::Handle query) {
    if (!tb::IsValidHandle(query)) return std::nullopt;
    tb::Handle clause = tb::kNullHandle;
    ReadQueryDocument(query, {.clauseText = &clause});
    if (clause == tb::kNullHandle) return std::nullopt;
    const tb::OwnedHandle owned(clause);
    return HandleText(clause);
}

void ApplyQueryToLink(PluginContext& context, tb::Handle link, tb::Handle query) {
    if (!tb::IsValidHandle(query)) return;
    // Read the clause text and the key condition.
    tb::Handle clause = tb::kNullHandle;
    std::string keyColumn;
    std::string keyTarget;
    ReadQueryDocument(query, {.clauseText = &clause, .keyColumn = &keyColumn, .keyTarget = &keyTarget});
    const tb::OwnedHandle ownedClause(clause);

    // Clause text becomes the WHERE clause, without further FROM tables.
    if (clause != tb::kNullHandle) SetLinkWhere(context, link, HandleText(clause), {});
    // A key column sets the key condition.
    if (!keyColumn.empty()) SetLinkKey(context, link, keyColumn, keyTarget);
}

}  // namespace kivo
