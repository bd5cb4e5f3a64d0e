// Protected calls into Lua and argument readers that report errors as
// C++ exceptions, so no Lua error unwinds through C++ frames with live objects.
#include "LuaSupport.h"

namespace kivohost {

// Runs Lua functions so that a failure comes back as a flag and a message with a traceback, and
// reads arguments by checking the value before converting it. ProtectedCall installs
// TracebackHandler, which runs where the error was raised, while the failing frames are still
// there to list. ArgString and ArgInteger throw LuaError on a mismatch, which LuaGuard turns into
// a Lua error.
int TracebackHandler(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (message == nullptr) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}

bool ProtectedCall(lua_State* L, int nargs, int nresults, std::string& error) {
    const int base = lua_gettop(L) - nargs;  // the function's index
    lua_pushcfunction(L, TracebackHandler);
    // The function and its arguments move up one slot, so `base` now names the handler: with top 5
    // and two arguments it is 3, and the function sits at 4.
    lua_insert(L, base);
    const int status = lua_pcall(L, nargs, nresults, base);
    lua_remove(L, base);
    if (status != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        error = message ? message : "(error without a message)";
        lua_pop(L, 1);
        return false;
    }
    return true;
}

std::string ArgString(lua_State* L, int index, const char* what) {
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)
        throw LuaError(std::string(what) + " must be a string, not " + luaL_typename(L, index));
    std::size_t length = 0;
    const char* s = lua_tolstring(L, index, &length);
    return std::string(s, length);
}

long long ArgInteger(lua_State* L, int index, const char* what) {
    int isInteger = 0;
    lua_Integer v = lua_tointegerx(L, index, &isInteger);
    // Lua's own conversion decides: "12" and 3.0 pass, 3.5 does not.
    if (!isInteger) throw LuaError(std::string(what) + " must be an integer, not " + luaL_typename(L, index));
    return v;
}

std::string OptArgString(lua_State* L, int index, const char* what, const std::string& fallback) {
    return lua_isnoneornil(L, index) ? fallback : ArgString(L, index, what);
}

}  // namespace kivohost
