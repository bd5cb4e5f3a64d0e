// The link dialog (command 65): choosing a server table and a host table,
// pairing columns with fields, the link's options, a query from the query
// builder, link documents, and the source code that recreates the link.
// OK creates the link as commands 66, 69, 70 and 71 would.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;
class CommandCall;

inline constexpr std::int16_t kDlgLink = 13259;
inline constexpr std::int16_t kMenuServerTables = 13264;
inline constexpr std::int16_t kMenuHostTables = 13265;

// The new link's handle; 0 when cancelled or failed; -1 when the database
// cannot be made current. Sets the host variable OK.
std::int32_t RunLinkDialog(PluginContext& context, tb::Handle handle, std::string_view database,
                           std::string_view serverTable, std::int16_t hostTable);

void LinkDialogCommand(CommandCall& call);  // 65

}  // namespace kivo
