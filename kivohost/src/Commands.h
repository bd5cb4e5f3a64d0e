// The plug-in's commands as Lua globals (one per named row of the command
// table) and kivo.call for any selector: arguments are marshalled by the
// table's shapes, the result slot is read by the table's result kind.
#pragma once

struct lua_State;

namespace kivohost {

struct Host;

void RegisterCommands(lua_State* L, Host& host);

}  // namespace kivohost
