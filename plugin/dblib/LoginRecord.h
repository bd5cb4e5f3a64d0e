// Login records: the client library's login structure with a user name,
// password, optional character set and the server name, kept behind a
// 'Log ' handle for the rest of the process.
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

// The record's server name (empty: the library's default server).
std::string LoginServerName(tb::Handle login);

}  // namespace kivo
