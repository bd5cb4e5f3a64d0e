// Loading a link document once its file is chosen: into the link dialog's
// fields, or straight into a new link (command 67). Choosing the file (and
// its dialogs) is the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/link/LinkDocument.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// What the link dialog takes from a document.
struct DialogDocument {
    std::string databaseName;
    std::string tableName;
    std::int16_t hostTable = 1;
    bool updatable = false;
    bool useTransactions = false;
    std::vector<LinkBindingCell> bindings;  // the rows to append to the binding list
    tb::Handle query = tb::kNullHandle;     // a new QueryDocument, or null; the caller owns it
};

// Reads the document at `path` into `out` and answers true. On failure the
// names are empty, the host table 1, both flags 0 and there is no query; the
// binding rows read before the failure stay in `out->bindings`.
bool LoadLinkDocumentForDialog(const std::string& path, DialogDocument* out);

// The link a document describes: created as command 66 creates a link, from
// `source` (a login record or connection) and `writeConnection`; then each
// BIND bound as command 69 binds (a refusal is reported and the rest still
// bound); then its query applied. Null without BIND, or when the creation
// failed (reported by it).
tb::Handle BuildLinkFromDocument(PluginContext& context, const LinkDocumentDescription& document,
                                 tb::Handle source, tb::Handle writeConnection);

// Reads the document at `path` and builds its link (see BuildLinkFromDocument);
// null when the document cannot be read whole, and then no link is made.
tb::Handle OpenLinkFromDocumentFile(PluginContext& context, const std::string& path, tb::Handle source,
                                    tb::Handle writeConnection);

}  // namespace kivo
