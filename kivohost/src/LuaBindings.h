// The `host` table of the script interface: host tables and records,
// variables and arrays, project methods, and what the plug-in showed.
#pragma once

struct lua_State;

namespace kivohost {

struct Host;

void RegisterHostLibrary(lua_State* L, Host& host);

}  // namespace kivohost
