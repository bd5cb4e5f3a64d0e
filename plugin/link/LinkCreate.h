// Creating and freeing a table link (commands 66 and 68): its connections,
// the timestamp column and the row key an updatable link needs. The link
// documents and the link dialog create their links through CreateLink too.
#pragma once

#include <string_view>

#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

struct NewLinkRequest {
    tb::Handle source = tb::kNullHandle;           // a login record or an open connection
    std::string_view database;                     // at most 29 characters
    std::string_view table;                        // at most 28 characters
    bool updatable = false;
    bool useTransactions = false;
    tb::Handle writeConnection = tb::kNullHandle;  // a connection to borrow for writing, or none
};

// A new link handle, or null after the failure was reported. A failed
// creation leaves nothing behind: a connection opened for it is closed.
tb::Handle CreateLink(PluginContext& context, const NewLinkRequest& request);

// Frees a link: commits its open transaction, closes the connections it
// opened (a borrowed one stays open) and releases the record.
void FreeLink(PluginContext& context, tb::Handle link);

}  // namespace kivo
