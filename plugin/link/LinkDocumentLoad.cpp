// Loading a link document into the link dialog's fields or into a new link.
#include "plugin/link/LinkDocumentLoad.h"

#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/host/HostStructure.h"
#include "plugin/link/LinkBindings.h"
#include "plugin/link/LinkCreate.h"
#include "plugin/link/LinkDocumentFile.h"
#include "plugin/link/QueryApply.h"

namespace kivo {

namespace {

// A new block holding the document's query; null without one.
tb::Handle QueryHandle(const LinkDocumentDescription& document) {
    if (document.query.empty()) return tb::kNullHandle;
    return tb::NewHandleFromBytes(document.query.data(), document.query.size());
}

// The host reference a BIND names: the field of that name in the GLOB's
// host table, written with the bracketed table name. A name that is no field
// of that table is refused by the binding (and reported), even when a
// variable of that name exists.
std::string BindingTarget(const PluginContext& context, std::int16_t hostTable, std::string_view hostName) {
    return GetBracketedTableName(context, hostTable) + std::string(hostName);
}

}  // namespace

bool LoadLinkDocumentForDialog(const std::string& path, DialogDocument* out) {
    LinkDocumentDescription document;
    const bool read = LoadLinkDocumentFile(path, &document) == 0;
    out->bindings = std::move(document.bindings);  // rows read so far stay, also on failure
    if (!read) {
        out->databaseName.clear();
        out->tableName.clear();
        out->hostTable = 1;
        out->updatable = false;
        out->useTransactions = false;
        out->query = tb::kNullHandle;
        return false;
    }
    out->databaseName = std::move(document.databaseName);
    out->tableName = std::move(document.tableName);
    out->hostTable = document.hostTable;
    out->updatable = document.updatable;
    out->useTransactions = document.useTransactions;
    out->query = QueryHandle(document);
    return true;
}

tb::Handle BuildLinkFromDocument(PluginContext& context, const LinkDocumentDescription& document,
                                 tb::Handle source, tb::Handle writeConnection) {
    // The link is made at the first BIND: a document without one makes none.
    if (document.bindings.empty()) return tb::kNullHandle;
    const NewLinkRequest request{source, document.databaseName, document.tableName, document.updatable,
                                 document.useTransactions, writeConnection};
    const tb::Handle link = CreateLink(context, request);
    if (link == tb::kNullHandle) return tb::kNullHandle;

    // Each BIND binds; a refusal is reported by the binding and the rest go on.
    for (const LinkBindingCell& cell : document.bindings) {
        BindLinkColumn(context, link, BindingColumnName(cell),
                       BindingTarget(context, document.hostTable, BindingHostFieldName(cell)));
    }
    // The query, when the document holds one, is applied and released. A
    // query that cannot be held would leave a link that reads other rows
    // than the document says: no link then, and the memory message.
    const tb::OwnedHandle query(QueryHandle(document));
    if ((!document.query.empty() && !query) || !ApplyQueryToLink(context, link, query.get())) {
        FreeLink(context, link);
        ReportPluginMessage(context, query::kMsgNoMemoryForRecord, kSeverityError);
        return tb::kNullHandle;
    }
    return link;
}

tb::Handle OpenLinkFromDocumentFile(PluginContext& context, const std::string& path, tb::Handle source,
                                    tb::Handle writeConnection) {
    LinkDocumentDescription document;
    const std::int32_t read = LoadLinkDocumentFile(path, &document);
    if (read == tb::memFullErr) ReportPluginMessage(context, query::kMsgNoMemoryForRecord, kSeverityError);
    if (read != 0) return tb::kNullHandle;
    return BuildLinkFromDocument(context, document, source, writeConnection);
}

}  // namespace kivo
