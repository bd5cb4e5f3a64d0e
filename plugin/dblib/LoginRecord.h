// Login records: the client library's login structure with a user name,
// password, optional character set and the server name, kept behind a
// 'Log ' handle until the plug-in shuts down.
#pragma once

#include <string>
#include <string_view>

#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// Builds a login record (command 4 and the login dialog). A server name longer
// than 62 characters reports message 1002 and is cut. Null, silently, when
// memory is short.
tb::Handle NewLoginRecord(PluginContext& context, std::string_view user, std::string_view password,
                          std::string_view server);

// Frees the record's login structure and the record; the handle then fails
// every check. Also drops it from the context's list of login records.
void ReleaseLoginRecord(PluginContext& context, tb::Handle login);

// Releases every login record still alive (the plug-in shuts down).
void ReleaseAllLoginRecords(PluginContext& context);

// The record's server name (empty: the library's default server).
std::string LoginServerName(tb::Handle login);

}  // namespace kivo
