// host.ui: the script interface to dialogs, alerts and windows on either UI
// driver (host-runner.md, "Dialogs, alerts and windows"). Window objects
// act on windows run by other host processes: w:menu and w:close queue the
// action and pass the baton (host yield) until that window's loop took it.
#pragma once

struct lua_State;

namespace kivohost {

struct Host;

void RegisterUiLibrary(lua_State* L, Host& host);

}  // namespace kivohost
