// Helpers for calling Lua safely from C++ and C++ from Lua: protected calls
// with a traceback, and a guard that turns C++ errors into Lua errors only
// after every C++ object of the failing call has been destroyed.
#pragma once

#include <lua.hpp>

#include <stdexcept>
#include <string>

namespace kivohost {

// A script-visible error raised by a host function.
struct LuaError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Message handler adding a traceback (as the stand-alone interpreter does).
int TracebackHandler(lua_State* L);

// Calls the function below `nargs` arguments on the stack with a traceback
// handler; on failure leaves nothing and returns false with the message.
bool ProtectedCall(lua_State* L, int nargs, int nresults, std::string& error);

// Runs `body` (which returns the number of results it pushed); a LuaError or
// other C++ exception becomes a Lua error raised after `body`'s frames are gone.
template <typename Body>
int LuaGuard(lua_State* L, Body&& body) {
    bool failed = false;
    int results = 0;
    try {
        results = body();
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
        failed = true;
    }
    if (failed) return lua_error(L);
    return results;
}

// Converting Lua arguments without raising Lua errors (they throw LuaError).
std::string ArgString(lua_State* L, int index, const char* what);
long long ArgInteger(lua_State* L, int index, const char* what);
std::string OptArgString(lua_State* L, int index, const char* what, const std::string& fallback);

}  // namespace kivohost
