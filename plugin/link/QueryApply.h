// What a query document does to a link: its clause text becomes the link's
// WHERE clause and its key condition the link's key condition. Also the
// clause text alone, as command 87 hands it back.
#pragma once

#include <optional>
#include <string>

#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// The WHRT text of `query`; nullopt when the document holds none or is no
// readable block.
std::optional<std::string> QueryClauseText(tb::Handle query);

// Clause text, when present, replaces the link's WHERE clause (the further
// FROM tables are dropped); a non-empty key column sets the key condition as
// command 70 does. A null query changes nothing. `query` stays the caller's.
void ApplyQueryToLink(PluginContext& context, tb::Handle link, tb::Handle query);

}  // namespace kivo
