// Project methods by number and by expression text. Every call into Lua is
// protected: a failing method is reported on stderr and fails the service,
// and no Lua error ever unwinds through the plug-in's frames.
#include "Methods.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ExpressionText.h"
#include "Host.h"
#include "LuaSupport.h"
#include "LuaValues.h"
#include "toolbox/Text.h"

namespace kivohost {

namespace abi = kivo::abi;
namespace hb = kivo::abi::hb;

namespace {

// Keeps project methods as a name list in C++ and a table of functions in the Lua registry, joined
// by one number: the name's position counted from 1. CallMethodService runs a method by that
// number, with arguments and result in host records; EvaluateTextService parses a call written as
// text, looks up the number by name and builds a result record from what comes back. Both use the
// current process's Lua state, call through ProtectedCall and return 0 or kServiceFailed. Once a
// call has been made, they set the stack back to its earlier height.
constexpr const char* kMethodTable = "kivohost.methods";
constexpr std::int16_t kServiceFailed = 1;
constexpr std::int32_t kMaxMethodParameters = 64;

void PushMethodTable(lua_State* L) {
    if (lua_getfield(L, LUA_REGISTRYINDEX, kMethodTable) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        // lua_setfield pops the value it stores, so a second reference is pushed to leave the new
        // table on the stack for the caller.
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kMethodTable);
    }
}

void ReportMethodError(const std::string& name, const std::string& error) {
    std::fprintf(stderr, "kivohost: method %s failed: %s\n", tb::MacRomanToUtf8(name).c_str(), error.c_str());
    std::fflush(stderr);
}

}  // namespace

std::int32_t Methods::Register(lua_State* L, const std::string& hostName, int functionIndex) {
    // A relative index such as -1 would name the method table once that is pushed, so it is made
    // absolute first.
    functionIndex = lua_absindex(L, functionIndex);
    // A name registered again keeps its number, and the new function replaces the old one under
    // it. Numbers already handed out therefore stay valid.
    std::int32_t number = Number(hostName);
    if (number == 0) {
        names_.push_back(hostName);
        // Taken after the push, so the first method gets 1 and 0 is left to mean "not found".
        number = static_cast<std::int32_t>(names_.size());
    }
    PushMethodTable(L);
    lua_pushvalue(L, functionIndex);
    lua_rawseti(L, -2, number);
    lua_pop(L, 1);
    return number;
}

std::int32_t Methods::Number(std::string_view hostName) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == hostName) return static_cast<std::int32_t>(i + 1);
    return 0;
}

std::string Methods::Name(std::int32_t number) const {
    if (number < 1 || number > static_cast<std::int32_t>(names_.size())) return {};
    return names_[static_cast<std::size_t>(number - 1)];
}

bool Methods::Push(lua_State* L, std::int32_t number) const {
    if (Name(number).empty()) return false;
    PushMethodTable(L);
    lua_rawgeti(L, -1, number);
    // Drops the table from beneath the function: on success exactly one value is added to the
    // stack, on failure nothing.
    lua_remove(L, -2);
    if (lua_isfunction(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

std::int16_t CallMethodService(Host& host, std::uint8_t* block) {
    const tb::Handle records = abi::GetU32(block + hb::Pointer);
    const std::int32_t number = abi::Get32(block + hb::Result);
    const std::int32_t count = abi::Get32(block + hb::Result2);
    const std::string name = host.methods.Name(number);
    // The count is checked before the size is computed from it, since a negative count would turn
    // into a huge unsigned size.
    if (name.empty() || count < 0 || count > kMaxMethodParameters) return kServiceFailed;
    // Record 0 is for the result and the parameters follow, so two parameters need three records.
    const std::size_t size = static_cast<std::size_t>(count + 1) * abi::kHostValueSize;
    if (!tb::IsValidHandle(records) || tb::GetHandleSize(records) < size) return kServiceFailed;

    // Copy the records out: the method may re-enter the plug-in, which may move memory.
    std::vector<ValueRecord> values(static_cast<std::size_t>(count) + 1);
    {
        tb::HandleLock lock(records);
        for (std::size_t i = 0; i < values.size(); ++i)
            std::memcpy(values[i].data(), lock.data() + i * abi::kHostValueSize, abi::kHostValueSize);
    }
    lua_State* L = host.processes->CurrentLua();
    const int top = lua_gettop(L);
    host.methods.Push(L, number);
    for (std::size_t i = 1; i < values.size(); ++i) PushRecordValue(L, values[i].data(), host.realIs10Bytes());
    std::string error;
    if (!ProtectedCall(L, count, 1, error)) {
        ReportMethodError(name, error);
        lua_settop(L, top);
        return kServiceFailed;
    }
    std::uint8_t* result = values[0].data();
    // A nil result leaves the result record as the caller supplied it, and a record of kind
    // Undefined means the result is ignored. Otherwise the value must fit the kind the caller has
    // set.
    if (!lua_isnil(L, -1) && KindOf(result) != ValueKind::Undefined) error = WriteRecordValue(L, -1, result);
    lua_settop(L, top);
    if (!error.empty()) {
        ReportMethodError(name, "its result does not fit the result record: " + error);
        return kServiceFailed;
    }
    // Checked a second time because the method may have freed or resized the block while it ran.
    if (!tb::IsValidHandle(records) || tb::GetHandleSize(records) < size) return kServiceFailed;
    tb::HandleLock lock(records);
    // Only record 0 is copied back; the parameter records stay as they were.
    std::memcpy(lock.data(), result, abi::kHostValueSize);
    return 0;
}

std::int16_t EvaluateTextService(Host& host, std::uint8_t* block) {
    const tb::Handle textHandle = abi::GetU32(block + hb::Pointer);
    auto* out = static_cast<std::uint8_t*>(tb::AddressFromRef(abi::GetU32(block + hb::Result)));
    auto fail = [&] {
        // Marks the caller's record as having no value, so that it does not keep an earlier result
        // after a failure.
        if (out != nullptr) SetKind(out, ValueKind::Undefined);
        return kServiceFailed;
    };
    if (out == nullptr || !tb::IsValidHandle(textHandle)) return fail();
    std::string text;
    {
        tb::HandleLock lock(textHandle);
        // The block holds nothing but the text, so its size is the text's length.
        text.assign(reinterpret_cast<const char*>(lock.data()), tb::GetHandleSize(textHandle));
    }
    auto call = ParseMethodCallText(text);
    if (!call) {
        std::fprintf(stderr, "kivohost: cannot evaluate '%s'\n", tb::MacRomanToUtf8(text).c_str());
        return fail();
    }
    const std::int32_t number = host.methods.Number(call->name);
    lua_State* L = host.processes->CurrentLua();
    const int top = lua_gettop(L);
    if (number == 0 || !host.methods.Push(L, number)) {
        std::fprintf(stderr, "kivohost: no method %s\n", tb::MacRomanToUtf8(call->name).c_str());
        return fail();
    }
    for (const auto& arg : call->args) {
        if (const auto* i = std::get_if<long long>(&arg))
            lua_pushinteger(L, *i);
        else if (const auto* d = std::get_if<double>(&arg))
            lua_pushnumber(L, *d);
        else
            PushHostText(L, std::get<std::string>(arg));
    }
    std::string error;
    if (!ProtectedCall(L, static_cast<int>(call->args.size()), 1, error)) {
        ReportMethodError(call->name, error);
        lua_settop(L, top);
        return fail();
    }
    ValueRecord result{};
    std::uint8_t* r = result.data();
    switch (lua_type(L, -1)) {
        case LUA_TNUMBER:
            // Every number comes back as a Real, even a Lua integer: 7 is stored as 7.0.
            SetKind(r, ValueKind::Real);
            abi::PutDouble(r + abi::hv::Payload, lua_tonumber(L, -1));
            break;
        case LUA_TBOOLEAN:
            SetKind(r, ValueKind::Boolean);
            r[abi::hv::Payload] = lua_toboolean(L, -1) ? 1 : 0;
            break;
        case LUA_TSTRING:
            SetKind(r, ValueKind::String);
            // Must be set before the write: WriteRecordValue cuts the text to this maximum, and
            // the 0 of a fresh record would leave one character.
            abi::Put16(r + abi::hv::StringMax, abi::kMethodStringMax);
            error = WriteRecordValue(L, -1, r);
            break;
        default: SetKind(r, ValueKind::Undefined); break;
    }
    lua_settop(L, top);
    std::memcpy(out, r, abi::kHostValueSize);
    return 0;
}

}  // namespace kivohost
