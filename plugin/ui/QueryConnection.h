// The connection the query dialogs work on: a temporary one opened from a
// login record (closed when the dialog ends) or the connection of an open
// connection record; any other handle is reported.
#pragma once

#include "plugin/dblib/Connection.h"

namespace kivo {

// Whether `handle` is a login record or a registered connection; message
// 1047 (severity 12) otherwise.
bool CheckLoginOrConnection(PluginContext& context, tb::Handle handle);

}  // namespace kivo
