// host.* for scripts: host tables and records, variables and arrays,
// project methods, alerts and the trace, plus a few process helpers.
// Each function reads its arguments without raising Lua errors and reports
// failures through LuaGuard.
#include "LuaBindings.h"

#include <lua.hpp>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <string>
#include <utility>

#include "DebugWindowText.h"
#include "Host.h"
#include "LuaSupport.h"
#include "LuaValues.h"
#include "toolbox/Alerts.h"
#include "toolbox/Memory.h"
#include "toolbox/Text.h"

namespace kivohost {

namespace abi = kivo::abi;

namespace {

struct KindName {
    const char* name;
    ValueKind kind;
};
constexpr std::array<KindName, 9> kVariableKinds = {{
    {"real", ValueKind::Real}, {"text", ValueKind::Text}, {"date", ValueKind::Date},
    {"boolean", ValueKind::Boolean}, {"longint", ValueKind::LongInteger}, {"picture", ValueKind::Picture},
    {"time", ValueKind::Time}, {"string", ValueKind::String}, {"blob", ValueKind::Blob},
}};
constexpr std::array<KindName, 8> kArrayKinds = {{
    {"real", ValueKind::RealArray}, {"integer", ValueKind::IntegerArray}, {"longint", ValueKind::LongArray},
    {"date", ValueKind::DateArray}, {"text", ValueKind::TextArray}, {"picture", ValueKind::PictureArray},
    {"string", ValueKind::StringArray}, {"boolean", ValueKind::BooleanArray},
}};
constexpr int kDefaultStringLength = 255;
constexpr int kDefaultStringElementSize = 256;

template <std::size_t N>
ValueKind KindArg(lua_State* L, int index, const std::array<KindName, N>& kinds, const char* what) {
    const std::string name = ArgString(L, index, what);
    for (const auto& k : kinds)
        if (name == k.name) return k.kind;
    throw LuaError(std::string(what) + ": unknown kind '" + name + "'");
}

Host& H() { return TheHost(); }

HostTable& TableArg(lua_State* L, int index) {
    HostTable* table = nullptr;
    if (lua_type(L, index) == LUA_TNUMBER)
        table = H().data->Table(static_cast<int>(ArgInteger(L, index, "table number")));
    else
        table = H().data->Table(H().data->FindTable(ArgString(L, index, "table")));
    if (table == nullptr) throw LuaError(std::string("no table ") + (lua_tostring(L, index) ? lua_tostring(L, index) : "?"));
    return *table;
}

std::pair<HostTable*, std::size_t> FieldArg(lua_State* L, int index) {
    const std::string reference = ArgString(L, index, "field reference");
    auto resolved = H().data->ResolveFieldReference(reference);
    if (!resolved) throw LuaError("no field " + reference);
    return {H().data->Table(resolved->first), static_cast<std::size_t>(resolved->second - 1)};
}

Variable& VariableArg(lua_State* L, int index) {
    Variable* v = H().variables->Find(HostText(L, index));
    if (v == nullptr) throw LuaError("no variable " + ArgString(L, index, "variable name"));
    return *v;
}

bool IsFieldReference(lua_State* L, int index) {
    const char* s = lua_tostring(L, index);
    return s != nullptr && s[0] == '[';
}

bool OptBool(lua_State* L, int table, const char* key) {
    lua_getfield(L, table, key);
    const bool value = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return value;
}

// ---- tables and records --------------------------------------------------------
int Table(lua_State* L) {
    return LuaGuard(L, [&] {
        const std::string name = ArgString(L, 1, "table name");
        if (lua_type(L, 2) != LUA_TTABLE) throw LuaError("host.table: the fields must be a list");
        std::vector<FieldDef> fields;
        const auto count = lua_rawlen(L, 2);
        for (lua_Integer i = 1; i <= static_cast<lua_Integer>(count); ++i) {
            lua_rawgeti(L, 2, i);
            const int entry = lua_gettop(L);
            if (lua_type(L, entry) != LUA_TTABLE) throw LuaError("host.table: field " + std::to_string(i) + " must be a table");
            FieldDef f;
            lua_getfield(L, entry, "name");
            f.name = ArgString(L, -1, "field name");
            lua_getfield(L, entry, "type");
            auto type = FieldTypeFromName(ArgString(L, -1, "field type"));
            if (!type) throw LuaError("host.table: field " + f.name + " has an unknown type '" + lua_tostring(L, -1) + "'");
            f.type = *type;
            lua_getfield(L, entry, "length");
            f.length = lua_isnil(L, -1) ? (f.type == FieldType::Alpha ? abi::kMaxAlphaLength : 0)
                                        : static_cast<int>(ArgInteger(L, -1, "field length"));
            f.mandatory = OptBool(L, entry, "mandatory");
            f.indexed = OptBool(L, entry, "indexed");
            f.unique = OptBool(L, entry, "unique");
            lua_settop(L, entry - 1);
            fields.push_back(std::move(f));
        }
        std::string error;
        const int number = H().data->CreateTable(name, fields, error);
        if (number == 0) throw LuaError("host.table: " + error);
        lua_pushinteger(L, number);
        return 1;
    });
}

int TableNumber(lua_State* L) {
    return LuaGuard(L, [&] {
        const int number = H().data->FindTable(ArgString(L, 1, "table name"));
        if (number == 0)
            lua_pushnil(L);
        else
            lua_pushinteger(L, number);
        return 1;
    });
}

int Fields(lua_State* L) {
    return LuaGuard(L, [&] {
        HostTable& table = TableArg(L, 1);
        lua_createtable(L, static_cast<int>(table.fields.size()), 0);
        for (std::size_t i = 0; i < table.fields.size(); ++i) {
            const FieldDef& f = table.fields[i];
            lua_createtable(L, 0, 6);
            lua_pushstring(L, f.name.c_str());
            lua_setfield(L, -2, "name");
            lua_pushstring(L, FieldTypeName(f.type));
            lua_setfield(L, -2, "type");
            lua_pushinteger(L, f.length);
            lua_setfield(L, -2, "length");
            lua_pushboolean(L, f.mandatory);
            lua_setfield(L, -2, "mandatory");
            lua_pushboolean(L, f.indexed);
            lua_setfield(L, -2, "indexed");
            lua_pushboolean(L, f.unique);
            lua_setfield(L, -2, "unique");
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        return 1;
    });
}

int NewRecord(lua_State* L) {
    return LuaGuard(L, [&] {
        H().data->NewRecord(TableArg(L, 1));
        return 0;
    });
}

int SaveRecord(lua_State* L) {
    return LuaGuard(L, [&] {
        std::string error;
        const bool saved = H().data->SaveRecord(TableArg(L, 1), error);
        H().data->CommitRecords();
        if (!saved) throw LuaError("host.save_record: " + error);
        return 0;
    });
}

int SetField(lua_State* L) {
    return LuaGuard(L, [&] {
        auto [table, field] = FieldArg(L, 1);
        if (table->current == kNoRecord) throw LuaError("host.set_field: table " + table->name + " has no current record");
        FieldValue value = table->values[field];
        std::string error = ToFieldValue(L, 2, table->fields[field], value);
        if (!error.empty()) throw LuaError("host.set_field " + ArgString(L, 1, "field") + ": " + error);
        table->values[field] = std::move(value);
        return 0;
    });
}

int Field(lua_State* L) {
    return LuaGuard(L, [&] {
        auto [table, field] = FieldArg(L, 1);
        if (table->current == kNoRecord)
            lua_pushnil(L);
        else
            PushFieldValue(L, table->fields[field], table->values[field]);
        return 1;
    });
}

int Records(lua_State* L) {
    return LuaGuard(L, [&] {
        lua_pushinteger(L, H().data->CountRecords(TableArg(L, 1)));
        return 1;
    });
}

int Selection(lua_State* L) {
    return LuaGuard(L, [&] {
        HostTable& table = TableArg(L, 1);
        lua_createtable(L, static_cast<int>(table.selection.size()), 0);
        for (std::size_t i = 0; i < table.selection.size(); ++i) {
            lua_pushinteger(L, table.selection[i]);
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        return 1;
    });
}

int Goto(lua_State* L) {
    return LuaGuard(L, [&] {
        HostTable& table = TableArg(L, 1);
        const long long number = ArgInteger(L, 2, "record number");
        if (!H().data->GotoRecord(table, number))
            throw LuaError("host.goto: table " + table.name + " has no record " + std::to_string(number));
        return 0;
    });
}

int DeleteRecords(lua_State* L) {
    return LuaGuard(L, [&] {
        std::string error;
        if (!H().data->DeleteRecords(TableArg(L, 1), error)) throw LuaError("host.delete_records: " + error);
        return 0;
    });
}

// ---- variables and arrays ------------------------------------------------------
int Var(lua_State* L) {
    return LuaGuard(L, [&] {
        const std::string name = HostText(L, 1);
        const ValueKind kind = KindArg(L, 2, kVariableKinds, "host.var");
        const int size = lua_isnoneornil(L, 3) ? kDefaultStringLength : static_cast<int>(ArgInteger(L, 3, "maximum length"));
        std::string error;
        if (!H().variables->Declare(name, kind, size, error)) throw LuaError("host.var: " + error);
        return 0;
    });
}

int Array(lua_State* L) {
    return LuaGuard(L, [&] {
        const std::string name = HostText(L, 1);
        const ValueKind kind = KindArg(L, 2, kArrayKinds, "host.array");
        const int size = lua_isnoneornil(L, 3) ? kDefaultStringElementSize : static_cast<int>(ArgInteger(L, 3, "element size"));
        std::string error;
        if (!H().variables->Declare(name, kind, size, error)) throw LuaError("host.array: " + error);
        return 0;
    });
}

int Get(lua_State* L) {
    return LuaGuard(L, [&] {
        if (IsFieldReference(L, 1)) {
            auto [table, field] = FieldArg(L, 1);
            if (table->current == kNoRecord)
                lua_pushnil(L);
            else
                PushFieldValue(L, table->fields[field], table->values[field]);
            return 1;
        }
        const Variable* v = H().variables->Find(HostText(L, 1));
        if (v == nullptr)
            lua_pushnil(L);
        else
            PushVariable(L, *v, H().realIs10Bytes());
        return 1;
    });
}

int Set(lua_State* L) {
    if (IsFieldReference(L, 1)) return SetField(L);
    return LuaGuard(L, [&] {
        const std::string name = HostText(L, 1);
        Variable* v = H().variables->Find(name);
        if (v == nullptr) {
            const ValueKind kind = KindForLuaValue(L, 2);
            if (kind == ValueKind::Undefined)
                throw LuaError("host.set: declare " + ArgString(L, 1, "name") + " first (host.var or host.array)");
            std::string error;
            if (!H().variables->Declare(name, kind, kDefaultStringLength, error)) throw LuaError("host.set: " + error);
            v = H().variables->Find(name);
        }
        std::string error = AssignVariable(L, 2, *H().variables, *v);
        if (!error.empty()) throw LuaError("host.set " + ArgString(L, 1, "name") + ": " + error);
        return 0;
    });
}

int Current(lua_State* L) {
    return LuaGuard(L, [&] {
        Variable& v = VariableArg(L, 1);
        if (!IsArrayKind(v.kind())) throw LuaError("host.current: " + ArgString(L, 1, "name") + " is not an array");
        std::uint8_t* r = v.record.data();
        if (!lua_isnoneornil(L, 2))
            abi::Put16(r + abi::hv::ArrayCurrent, static_cast<std::int32_t>(ArgInteger(L, 2, "element")));
        lua_pushinteger(L, abi::Get16(r + abi::hv::ArrayCurrent));
        return 1;
    });
}

int Kind(lua_State* L) {
    return LuaGuard(L, [&] {
        const Variable* v = H().variables->Find(HostText(L, 1));
        lua_pushinteger(L, static_cast<int>(v ? v->kind() : ValueKind::Undefined));
        return 1;
    });
}

int Method(lua_State* L) {
    return LuaGuard(L, [&] {
        const std::string name = HostText(L, 1);
        if (name.empty() || name.size() > 255) throw LuaError("host.method: a method name has 1 to 255 characters");
        if (lua_type(L, 2) != LUA_TFUNCTION) throw LuaError("host.method: the method must be a function");
        lua_pushinteger(L, H().methods.Register(L, name, 2));
        return 1;
    });
}

// ---- observing the plug-in -----------------------------------------------------
int Alerts(lua_State* L) {
    return LuaGuard(L, [&] {
        const std::vector<tb::RecordedAlert> alerts = tb::RecordedAlerts();
        lua_createtable(L, static_cast<int>(alerts.size()), 0);
        for (std::size_t i = 0; i < alerts.size(); ++i) {
            lua_createtable(L, 0, 2);
            lua_pushinteger(L, alerts[i].id);
            lua_setfield(L, -2, "id");
            lua_createtable(L, 4, 0);
            for (std::size_t p = 0; p < alerts[i].params.size(); ++p) {
                PushHostText(L, alerts[i].params[p]);
                lua_rawseti(L, -2, static_cast<lua_Integer>(p + 1));
            }
            lua_setfield(L, -2, "params");
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        return 1;
    });
}

int ClearAlerts(lua_State*) {
    tb::ClearRecordedAlerts();
    return 0;
}

int Trace(lua_State* L) {
    return LuaGuard(L, [&] {
        const std::string text = DebugWindowText();
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    });
}

// ---- processes and host settings -------------------------------------------------
int Yield(lua_State* L) {
    return LuaGuard(L, [&] {
        const long long times = lua_isnoneornil(L, 1) ? 1 : ArgInteger(L, 1, "count");
        for (long long i = 0; i < times; ++i) H().processes->Yield();
        return 0;
    });
}

int ProcessList(lua_State* L) {
    return LuaGuard(L, [&] {
        const auto live = H().processes->Live();
        lua_createtable(L, static_cast<int>(live.size()), 0);
        for (std::size_t i = 0; i < live.size(); ++i) {
            lua_createtable(L, 0, 2);
            lua_pushinteger(L, live[i].number);
            lua_setfield(L, -2, "number");
            lua_pushstring(L, live[i].name.c_str());
            lua_setfield(L, -2, "name");
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        return 1;
    });
}

// The process's own resource use so far: CPU seconds in user and system
// mode, the peak resident size in kilobytes, and a monotonic clock in
// seconds (for benchmarks).
int ResourceUsage(lua_State* L) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<lua_Number>(t.tv_sec) + t.tv_usec / 1e6; };
    lua_createtable(L, 0, 4);
    lua_pushnumber(L, std::chrono::duration<lua_Number>(std::chrono::steady_clock::now().time_since_epoch()).count());
    lua_setfield(L, -2, "clock");
    lua_pushnumber(L, seconds(usage.ru_utime));
    lua_setfield(L, -2, "user");
    lua_pushnumber(L, seconds(usage.ru_stime));
    lua_setfield(L, -2, "system");
    lua_pushinteger(L, usage.ru_maxrss);
    lua_setfield(L, -2, "maxrss");
    return 1;
}

// Allocation failures for tests: the Nth toolbox allocation from now fails
// (0: none), whether that failure is still to come, and the live handles.
int FailAllocation(lua_State* L) {
    return LuaGuard(L, [&] {
        tb::testing::FailNthAllocation(static_cast<int>(ArgInteger(L, 1, "allocation number")));
        return 0;
    });
}

int AllocationFailurePending(lua_State* L) {
    lua_pushboolean(L, tb::testing::AllocationFailurePending() ? 1 : 0);
    return 1;
}

int LiveHandles(lua_State* L) {
    lua_pushinteger(L, tb::testing::LiveHandleCount());
    return 1;
}

int UiDriverName(lua_State* L) {
    lua_pushstring(L, H().options.ui == UiDriver::Window ? "window" : "headless");
    return 1;
}

}  // namespace

void RegisterHostLibrary(lua_State* L, Host& /*host*/) {
    static const luaL_Reg kFunctions[] = {
        {"table", Table},
        {"table_number", TableNumber},
        {"fields", Fields},
        {"new_record", NewRecord},
        {"save_record", SaveRecord},
        {"set_field", SetField},
        {"field", Field},
        {"records", Records},
        {"selection", Selection},
        {"goto", Goto},
        {"goto_record", Goto},  // `goto` is a Lua keyword: host.goto needs host["goto"]
        {"delete_records", DeleteRecords},
        {"var", Var},
        {"array", Array},
        {"get", Get},
        {"set", Set},
        {"current", Current},
        {"kind", Kind},
        {"method", Method},
        {"alerts", Alerts},
        {"clear_alerts", ClearAlerts},
        {"trace", Trace},
        {"yield", Yield},
        {"processes", ProcessList},
        {"ui_driver", UiDriverName},
        {"rusage", ResourceUsage},
        {"fail_allocation", FailAllocation},
        {"allocation_failure_pending", AllocationFailurePending},
        {"live_handles", LiveHandles},
        {nullptr, nullptr},
    };
    luaL_newlib(L, kFunctions);
    lua_setglobal(L, "host");
}

}  // namespace kivohost
