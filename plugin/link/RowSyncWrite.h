// Writing host data back through a link: the write connection, and update
// (command 74), delete (command 75) and insert (command 76). Update and
// delete name the row by its remembered timestamp and key, so a row changed
// by someone else since it was read is left alone and reported.
#pragma once

#include <cstdint>

#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;
struct LinkRecord;

// The link's write connection, opened (on the link's database) when it has
// none, with the transaction "QX_Tran" begun when the link uses one. False
// after message 1029 or 1030, or when the transaction cannot begin.
bool OpenWriteConnection(PluginContext& context, LinkRecord& link);

// Command 74: 1 one row updated; 0 on failure or conflict (1053, 1054);
// -1 when a bound column's type cannot be written (1007).
std::int32_t UpdateLinkRow(PluginContext& context, tb::Handle link, std::int16_t rowIndex, bool closeAfter);

// Command 75: 1 one row deleted; 0 on failure or conflict (1051, 1052).
std::int32_t DeleteLinkRow(PluginContext& context, tb::Handle link, std::int16_t rowIndex, bool closeAfter);

// Command 76: 1 executed; 0 on failure; -1 when a bound column's type cannot be written.
std::int32_t InsertLinkRow(PluginContext& context, tb::Handle link, std::int16_t elementIndex, bool closeAfter);

}  // namespace kivo
