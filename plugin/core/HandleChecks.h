// The checks every command runs on its handle arguments before its work:
// each requires a non-null handle that resolves, then reads the signature.
// A failed check reports its plug-in message (severity 12) where stated.
#pragma once

#include <cstdint>

#include "plugin/dblib/DbTypes.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// The connection's DBPROCESS when the handle is a registered 'Proc' record;
// null otherwise, after message 1047 when `report` is set.
DBPROCESS* CheckConnection(PluginContext& context, tb::Handle handle, bool report);

// Whether the handle is a 'Log ' record; message 1046 on failure when `report` is set.
bool CheckLogin(PluginContext& context, tb::Handle handle, bool report);

// Whether the handle is a 'Cont' record; message 1048 on failure.
bool CheckLink(PluginContext& context, tb::Handle handle);

// Whether the handle is not null (and still resolves); message 1049 on failure.
bool CheckHandleNotEmpty(PluginContext& context, tb::Handle handle);

// A query document (as the query builder hands back): 1049 otherwise, for
// an empty handle and for a block of another kind (a login record, say).
bool CheckQueryDocument(PluginContext& context, tb::Handle handle);

// Whether a TextBlock's handle is not null; message 1049 on failure.
bool CheckTextBlock(PluginContext& context, const std::uint8_t* textBlock);

}  // namespace kivo
