// The script's answer to "which field lies under this point", kept in the
// Lua registry and asked inside the plug-in's call of the service.
#include "FieldAtPoint.h"

#include <lua.hpp>

#include <cstdio>
#include <string>

#include "Host.h"
#include "LuaSupport.h"

namespace kivohost {

namespace abi = kivo::abi;
namespace hb = kivo::abi::hb;

namespace {

constexpr const char* kFunctionKey = "kivohost.field_at_point";
constexpr std::int16_t kOk = 0;
constexpr std::int16_t kFailed = 1;

void Answer(std::uint8_t* block, int table, int field) {
    abi::Put16(block + hb::Table, static_cast<std::int16_t>(table));
    abi::Put16(block + hb::Field, static_cast<std::int16_t>(field));
}

void Warn(const std::string& what) {
    std::fprintf(stderr, "kivohost: host.ui.field_at_point: %s\n", what.c_str());
    std::fflush(stderr);
}

}  // namespace

int SetFieldAtPoint(lua_State* L) {
    return LuaGuard(L, [&] {
        if (!lua_isnoneornil(L, 1) && lua_type(L, 1) != LUA_TFUNCTION)
            throw LuaError("host.ui.field_at_point wants a function or nil");
        // Leaves exactly one value for lua_setfield to pop: extra arguments are dropped and a
        // missing one becomes nil, which removes the stored function.
        lua_settop(L, 1);
        lua_setfield(L, LUA_REGISTRYINDEX, kFunctionKey);
        return 0;
    });
}

std::int16_t FieldAtPointService(Host& host, std::uint8_t* block) {
    // The point arrives in the block's result fields, and both are read before anything is written
    // to the block.
    const std::int32_t x = abi::Get32(block + hb::Result);
    const std::int32_t y = abi::Get32(block + hb::Result2);
    // Table 0, field 0 stands for no field; written up front, it is what the block holds on every
    // early return below.
    Answer(block, 0, 0);
    lua_State* L = host.processes->CurrentLua();
    // Each way out restores this height, so the Lua code that was running finds its stack
    // unchanged.
    const int top = lua_gettop(L);
    if (lua_getfield(L, LUA_REGISTRYINDEX, kFunctionKey) != LUA_TFUNCTION) {
        lua_settop(L, top);
        return kOk;
    }
    lua_pushinteger(L, x);
    lua_pushinteger(L, y);
    std::string error;
    // A script error is printed and turned into kFailed here instead of travelling on through the
    // plug-in's call.
    if (!ProtectedCall(L, 2, 2, error)) {
        Warn(error);
        lua_settop(L, top);
        return kFailed;
    }
    // Nil as the first result is a normal answer, no field at this point, and so returns kOk
    // without a warning.
    if (lua_isnil(L, -2)) {
        lua_settop(L, top);
        return kOk;
    }
    // Tests the exact type because lua_isstring would also let numbers through.
    if (lua_type(L, -2) != LUA_TSTRING || lua_type(L, -1) != LUA_TSTRING) {
        Warn("the function returns a table name and a field name, or nil");
        lua_settop(L, top);
        return kFailed;
    }
    // Copied before the stack is cut back, since Lua may free the strings once they are no longer
    // on it.
    const std::string table = lua_tostring(L, -2), field = lua_tostring(L, -1);
    lua_settop(L, top);
    // Joins the two names into one reference, so "People" and "Name" are looked up as
    // "[People]Name".
    const auto found = host.data->ResolveFieldReference("[" + table + "]" + field);
    if (!found) {
        Warn("no field [" + table + "]" + field);
        return kFailed;
    }
    Answer(block, found->first, found->second);
    return kOk;
}

}  // namespace kivohost
