// Calling plug-in commands from Lua. Every call owns its argument storage
// and result buffers, so a command re-entered from a project method never
// disturbs an outer one. The result slot and its buffers are prefilled with
// a sentinel so that an untouched slot reads as nil.
#include "Commands.h"

#include <lua.hpp>

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Host.h"
#include "LuaSupport.h"
#include "LuaValues.h"
#include "RunningCommand.h"
#include "plugin/core/CommandTable.h"

namespace kivohost {

namespace abi = kivo::abi;
using kivo::ArgShape;
using kivo::CommandSpec;
using kivo::ResultKind;

namespace {

constexpr std::uint8_t kSentinel = 0xA5;
constexpr std::size_t kStr255Size = 256;

// The storage one argument pointer designates (large enough for every shape),
// zero-filled when an argument takes it.
struct ArgStorage {
    std::array<std::uint8_t, abi::kHostValueSize> bytes;
    ArgShape shape = ArgShape::Long;
    bool returned = false;         // an out argument given back to the script
    tb::OwnedHandle text;          // the handle a T argument was given
};

// The arguments of one call. The storage of the first few lies in the frame
// itself (most commands take few, and a row loop calls one command per row);
// more are allocated.
struct CallFrame {
    static constexpr int kInlineArgs = 4;
    std::array<void*, Plugin::kArgSlots> params{};
    std::array<ArgStorage, kInlineArgs> inlineArgs;
    std::vector<std::unique_ptr<ArgStorage>> moreArgs;
    std::array<ArgStorage*, Plugin::kArgSlots> args;  // in order, args[0 .. count)
    int count = 0;  // arguments with storage
    int used = 0;   // argument slots filled

    ArgStorage& add(ArgShape shape) {
        if (used >= Plugin::kArgSlots) throw LuaError("too many arguments");
        ArgStorage* storage = count < kInlineArgs ? &inlineArgs[static_cast<std::size_t>(count)]
                                                  : moreArgs.emplace_back(std::make_unique<ArgStorage>()).get();
        args[static_cast<std::size_t>(count++)] = storage;
        storage->bytes.fill(0);
        storage->shape = shape;
        params[static_cast<std::size_t>(used++)] = storage->bytes.data();
        return *storage;
    }
    ArgStorage& last() { return *args[static_cast<std::size_t>(count - 1)]; }
};

// Which argument is being passed, for error messages: composed only when one is raised.
struct ArgWhere {
    const CommandSpec* command;
    int position;
    const char* note = "";

    std::string text() const {
        std::string where = command && !command->name.empty() ? std::string(command->name) : "kivo.call";
        where += ": argument " + std::to_string(position);
        if (command && position - 1 < command->argCount())
            where += " (" + std::string(command->args[static_cast<std::size_t>(position - 1)].label) + ")";
        return where + note;
    }
};

long long IntegerArg(lua_State* L, int index, long long low, long long high, const ArgWhere& where) {
    int isInteger = 0;
    lua_Integer v = lua_type(L, index) == LUA_TNUMBER ? lua_tointegerx(L, index, &isInteger) : 0;
    if (!isInteger) throw LuaError(where.text() + " must be an integer, not " + luaL_typename(L, index));
    if (v < low || v > high) throw LuaError(where.text() + " is out of range: " + std::to_string(v));
    return v;
}

std::string HostTextArg(lua_State* L, int index, std::size_t max, const ArgWhere& where) {
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)
        throw LuaError(where.text() + " must be a string, not " + luaL_typename(L, index));
    std::string text = HostText(L, index);
    if (text.size() > max)
        throw LuaError(where.text() + " is " + std::to_string(text.size()) + " bytes long; at most " + std::to_string(max) + " fit");
    return text;
}

void PutStr255(std::uint8_t* at, const std::string& text) {
    at[0] = static_cast<std::uint8_t>(text.size());
    std::memcpy(at + 1, text.data(), text.size());
}

void MarshalArg(lua_State* L, int index, ArgShape shape, CallFrame& frame, Host& host, const ArgWhere& where) {
    if (shape == ArgShape::Array) {
        // By reference: the plug-in gets the array variable's own record.
        std::string name = HostTextArg(L, index, 255, where);
        Variable* v = host.variables->Find(name);
        if (v == nullptr) throw LuaError(where.text() + ": no variable or array named " + std::string(lua_tostring(L, index)));
        if (frame.used >= Plugin::kArgSlots) throw LuaError("too many arguments");
        frame.params[static_cast<std::size_t>(frame.used++)] = v->record.data();
        return;
    }
    ArgStorage& storage = frame.add(shape);
    std::uint8_t* p = storage.bytes.data();
    switch (shape) {
        case ArgShape::Handle:
        case ArgShape::Long: abi::Put32(p, IntegerArg(L, index, INT32_MIN, UINT32_MAX, where)); break;
        case ArgShape::Integer: abi::Put16(p, static_cast<std::int32_t>(IntegerArg(L, index, INT16_MIN, INT16_MAX, where))); break;
        case ArgShape::Flag:
            if (lua_type(L, index) == LUA_TBOOLEAN)
                p[0] = lua_toboolean(L, index) ? 1 : 0;
            else
                p[0] = static_cast<std::uint8_t>(IntegerArg(L, index, 0, 1, ArgWhere{where.command, where.position, " (a flag: boolean, 0 or 1)"}));
            break;
        case ArgShape::String:
        case ArgShape::Object: PutStr255(p, HostTextArg(L, index, 255, where)); break;
        case ArgShape::Text: {
            std::string text = HostTextArg(L, index, abi::kMaxTextBlockLength, where);
            storage.text = tb::OwnedHandle(tb::NewHandleFromBytes(text.data(), text.size()));
            if (!storage.text) throw LuaError(where.text() + ": out of memory for the text");
            abi::Put16(p + abi::kTextBlockLength, static_cast<std::int32_t>(text.size()));
            abi::Put32(p + abi::kTextBlockHandle, storage.text.get());
            break;
        }
        case ArgShape::Array: break;
    }
}

// An argument of a selector the table does not describe: its shape follows the Lua value.
void MarshalLooseArg(lua_State* L, int index, CallFrame& frame, Host& host, const ArgWhere& where) {
    switch (lua_type(L, index)) {
        case LUA_TNIL:
            if (frame.used >= Plugin::kArgSlots) throw LuaError("too many arguments");
            frame.params[static_cast<std::size_t>(frame.used++)] = nullptr;
            return;
        case LUA_TBOOLEAN: MarshalArg(L, index, ArgShape::Flag, frame, host, where); return;
        case LUA_TNUMBER: MarshalArg(L, index, ArgShape::Long, frame, host, where); return;
        case LUA_TSTRING: MarshalArg(L, index, ArgShape::String, frame, host, where); return;
        default: throw LuaError(where.text() + " cannot be passed: " + luaL_typename(L, index));
    }
}

std::string TextBlockString(const std::uint8_t* block, const tb::OwnedHandle* given) {
    const tb::Handle h = abi::GetU32(block + abi::kTextBlockHandle);
    const int length = abi::Get16(block + abi::kTextBlockLength);
    std::string text;
    if (length > 0) {
        const tb::HandleLock lock(h);
        if (lock.data() != nullptr)
            text.assign(reinterpret_cast<const char*>(lock.data()),
                        std::min<std::size_t>(static_cast<std::size_t>(length), lock.sizeWhenLocked()));
    }
    // A handle the plug-in put in place of the one it was given is the host's to release.
    if (given == nullptr || h != given->get()) tb::DisposeHandle(h);
    return text;
}

bool AllSentinel(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != kSentinel) return false;
    return true;
}

int CallSelector(lua_State* L, Host& host, std::int32_t selector, int firstArg, bool anySelector) {
    const CommandSpec* command = kivo::FindCommand(selector);
    const int top = lua_gettop(L);
    CallFrame frame;
    int index = firstArg;
    if (command != nullptr) {
        const int count = command->argCount();
        for (int i = 0; i < count; ++i) {
            const kivo::ArgSpec& a = command->args[static_cast<std::size_t>(i)];
            const ArgWhere where{command, i + 1};
            if (a.out && a.shape != ArgShape::Text) {  // written by the command, given back after the result
                frame.add(a.shape).returned = true;
                continue;
            }
            const bool variadic = (command->flags & kivo::kVariadicObjects) && i == count - 1;
            if (variadic) {
                if (top - index + 1 > kivo::kMaxVariadicObjects)
                    throw LuaError(std::string(command->name) + " takes at most " + std::to_string(kivo::kMaxVariadicObjects) + " object names");
                for (; index <= top; ++index) MarshalArg(L, index, a.shape, frame, host, where);
                continue;
            }
            if (index > top) throw LuaError(where.text() + " is missing");
            MarshalArg(L, index++, a.shape, frame, host, where);
            if (a.out && frame.count > 0) frame.last().returned = true;  // a text passed in and given back as edited
        }
    }
    if (index <= top && !anySelector)
        throw LuaError(std::string(command->name) + " takes " + std::to_string(index - firstArg) + " arguments, got " +
                       std::to_string(top - firstArg + 1));
    for (; index <= top; ++index) MarshalLooseArg(L, index, frame, host, ArgWhere{nullptr, index - firstArg + 1});

    // The result slot, prefilled so that an untouched slot can be told apart.
    const ResultKind kind = command ? command->result : ResultKind::Number;
    abi::ResultSlot slot;
    std::memset(&slot, kSentinel, sizeof slot);
    std::array<std::uint8_t, kStr255Size> stringResult;
    std::array<std::uint8_t, abi::kTextBlockSize> textResult;
    if (kind == ResultKind::String) {
        stringResult.fill(kSentinel);
        slot.string = stringResult.data();
    }
    if (kind == ResultKind::Text) {
        textResult.fill(kSentinel);
        slot.text = textResult.data();
    }

    {
        const RunningCommand running(command && !command->name.empty() ? command->name : std::string_view("kivo.call"));
        host.plugin->Call(selector, frame.params.data(), &slot);
    }
    if (host.data.IsOpen()) host.data->CommitRecords();  // the records the command saved are written

    int results = 0;
    const bool pushResult = anySelector || kind != ResultKind::None;
    if (pushResult) {
        ++results;
        switch (kind) {
            case ResultKind::String:
                if (AllSentinel(stringResult.data(), stringResult.size()))
                    lua_pushnil(L);
                else
                    PushHostText(L, std::string_view(reinterpret_cast<const char*>(stringResult.data() + 1), stringResult[0]));
                break;
            case ResultKind::Text:
                if (AllSentinel(textResult.data(), textResult.size()))
                    lua_pushnil(L);
                else
                    PushHostText(L, TextBlockString(textResult.data(), nullptr));
                break;
            default: {
                std::uint8_t bytes[4];
                std::memcpy(bytes, &slot.number, sizeof bytes);
                if (AllSentinel(bytes, sizeof bytes))
                    lua_pushnil(L);
                else
                    lua_pushinteger(L, slot.number);
                break;
            }
        }
    }
    for (int i = 0; i < frame.count; ++i) {
        ArgStorage& arg = *frame.args[static_cast<std::size_t>(i)];
        if (!arg.returned) {
            if (arg.shape == ArgShape::Text) TextBlockString(arg.bytes.data(), &arg.text);  // release a replaced handle
            continue;
        }
        const std::uint8_t* p = arg.bytes.data();
        ++results;
        switch (arg.shape) {
            case ArgShape::String:
            case ArgShape::Object: PushHostText(L, std::string_view(reinterpret_cast<const char*>(p + 1), p[0])); break;
            case ArgShape::Text: PushHostText(L, TextBlockString(p, &arg.text)); break;
            case ArgShape::Integer: lua_pushinteger(L, abi::Get16(p)); break;
            case ArgShape::Flag: lua_pushboolean(L, p[0] != 0); break;
            default: lua_pushinteger(L, abi::Get32(p)); break;
        }
    }
    return results;
}

int CommandGlobal(lua_State* L) {
    const auto selector = static_cast<std::int32_t>(lua_tointeger(L, lua_upvalueindex(1)));
    return LuaGuard(L, [&] { return CallSelector(L, TheHost(), selector, 1, false); });
}

int KivoCall(lua_State* L) {
    return LuaGuard(L, [&] {
        const auto selector = static_cast<std::int32_t>(ArgInteger(L, 1, "kivo.call: the selector"));
        return CallSelector(L, TheHost(), selector, 2, true);
    });
}

// kivo.commands(): every named command as {selector=, name=, args=
// (shape letters, in order; out arguments in lower case), result= (one of
// "none", "number", "flag", "code", "string", "text"), failure= (the value
// stored when a handle check fails; nil without one), validation= (what its
// first handle must be: "none", "connection", "connection quietly", "login",
// "login or connection", "link", "not empty")}.
int CommandList(lua_State* L) {
    static constexpr const char* kResultNames[] = {"none", "number", "flag", "code", "string", "text"};
    static constexpr const char* kValidationNames[] = {"none", "connection", "connection quietly", "login",
                                                       "login or connection", "link", "not empty"};
    lua_newtable(L);
    int n = 0;
    for (const CommandSpec& command : kivo::kCommandTable) {
        if (command.name.empty()) continue;
        lua_createtable(L, 0, 6);
        lua_pushinteger(L, command.selector);
        lua_setfield(L, -2, "selector");
        lua_pushlstring(L, command.name.data(), command.name.size());
        lua_setfield(L, -2, "name");
        std::string shapes;
        for (int i = 0; i < command.argCount(); ++i) {
            const kivo::ArgSpec& a = command.args[static_cast<std::size_t>(i)];
            const char letter = static_cast<char>(a.shape);
            shapes += a.out ? static_cast<char>(letter - 'A' + 'a') : letter;
        }
        lua_pushstring(L, shapes.c_str());
        lua_setfield(L, -2, "args");
        lua_pushstring(L, kResultNames[static_cast<int>(command.result)]);
        lua_setfield(L, -2, "result");
        if (command.hasFailureValue) {
            lua_pushinteger(L, command.failureValue);
            lua_setfield(L, -2, "failure");
        }
        lua_pushstring(L, kValidationNames[static_cast<int>(command.validation)]);
        lua_setfield(L, -2, "validation");
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

}  // namespace

void RegisterCommands(lua_State* L, Host& /*host*/) {
    for (const CommandSpec& command : kivo::kCommandTable) {
        if (command.name.empty()) continue;
        lua_pushinteger(L, command.selector);
        lua_pushcclosure(L, CommandGlobal, 1);
        lua_setglobal(L, std::string(command.name).c_str());
    }
    lua_newtable(L);
    lua_pushcfunction(L, KivoCall);
    lua_setfield(L, -2, "call");
    lua_pushcfunction(L, CommandList);
    lua_setfield(L, -2, "commands");
    lua_setglobal(L, "kivo");
}

}  // namespace kivohost
