// What a query document does to a link: its clause text becomes the link's
// WHERE clause and its key condition the link's key condition. Also the
// clause text alone, as command 87 hands it back.
#pragma once

#include <optional>
#include <string>

#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// The WHRT text of a query document, as read.
struct ClauseText {
    std::optional<std::string> text;  // nullopt when the document holds none or is no readable block
    bool memoryShort = false;         // the text exists but memory ran out while reading it
};
ClauseText QueryClauseText(tb::Handle query);

// Clause text, when present, replaces the link's WHERE clause (the further
// FROM tables are dropped); a non-empty key column sets the key condition as
// command 70 does. A null query changes nothing. `query` stays the caller's.
// False when the query could not be read or kept whole for lack of memory:
// the link would then select more rows than the query says.
bool ApplyQueryToLink(PluginContext& context, tb::Handle link, tb::Handle query);

}  // namespace kivo
