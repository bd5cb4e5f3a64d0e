// Host values to Lua values and back. Reads and writes records, array data
// and field values in their exact layouts; never raises a Lua error (errors
// come back as messages).
#include "LuaValues.h"

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <cstring>

#include "toolbox/Text.h"

namespace kivohost {

namespace abi = kivo::abi;
namespace hv = kivo::abi::hv;

namespace {

// Converts between Lua stack values and the host's records, array blocks and field values. The
// push functions choose by the stored kind and leave one Lua value on the stack; the Read helpers
// check the Lua type first and return a message, which is empty on success. Assignments go the
// other way through a copy of the variable's record: WriteRecordValue or WriteElement fills in the
// new data, and Variables::Replace takes the copy over only after everything has converted. Text
// passes through HostText and PushHostText, which change between UTF-8 and Mac OS Roman.
std::string HandleBytes(tb::Handle h, std::size_t limit) {
    if (!tb::IsValidHandle(h)) return {};
    tb::HandleLock lock(h);
    // The limit is often a length stored beside the handle; taking the smaller of the two keeps
    // the copy inside the block even when they disagree.
    std::size_t n = std::min(limit, tb::GetHandleSize(h));
    return std::string(reinterpret_cast<const char*>(lock.data()), n);
}

std::string_view StringView(lua_State* L, int index) {
    std::size_t length = 0;
    // A number is turned into a string in its own stack slot here. The view points into Lua's
    // memory, so it holds only while that string stays on the stack; RawString copies it for
    // longer use.
    const char* s = lua_tolstring(L, index, &length);
    return {s, length};
}

std::string RawString(lua_State* L, int index) { return std::string(StringView(L, index)); }

void PushDate(lua_State* L, const HostDate& date) {
    std::string text = FormatIsoDate(date);
    lua_pushlstring(L, text.data(), text.size());
}

std::string ReadDate(lua_State* L, int index, HostDate& date) {
    if (lua_type(L, index) != LUA_TSTRING) return "a date must be a string \"YYYY-MM-DD\"";
    auto parsed = ParseIsoDate(RawString(L, index));
    if (!parsed) return "'" + RawString(L, index) + "' is not a date \"YYYY-MM-DD\"";
    date = *parsed;
    return {};
}

// Accepts numbers only: the type test comes first because lua_tointegerx would also convert a
// string such as "12". A float with a whole value passes, so 3.0 gives 3, while 3.5 is refused. On
// an error `out` keeps its old value.
std::string ReadInteger(lua_State* L, int index, long long low, long long high, long long& out) {
    int isInteger = 0;
    lua_Integer v = lua_type(L, index) == LUA_TNUMBER ? lua_tointegerx(L, index, &isInteger) : 0;
    if (!isInteger) return std::string("expected an integer, got ") + luaL_typename(L, index);
    if (v < low || v > high) return "integer " + std::to_string(v) + " out of range";
    out = v;
    return {};
}

std::string ReadTime(lua_State* L, int index, std::int32_t& seconds) {
    if (lua_type(L, index) == LUA_TSTRING) {
        auto parsed = ParseTimeText(RawString(L, index));
        if (!parsed) return "'" + RawString(L, index) + "' is not a time (seconds or \"HH:MM:SS\")";
        seconds = *parsed;
        return {};
    }
    long long v = 0;
    std::string error = ReadInteger(L, index, INT32_MIN, INT32_MAX, v);
    // After a failed read `v` is still 0, so `seconds` becomes 0; callers must go by the message,
    // not the value.
    seconds = static_cast<std::int32_t>(v);
    return error;
}

std::string ReadBoolean(lua_State* L, int index, bool& value) {
    if (lua_type(L, index) == LUA_TBOOLEAN) {
        value = lua_toboolean(L, index);
        return {};
    }
    long long v = 0;
    // The numbers 0 and 1 also count as booleans. For 2 the range message is dropped in favour of
    // this one.
    if (!ReadInteger(L, index, 0, 1, v).empty()) return "expected a boolean";
    value = v != 0;
    return {};
}

std::string ReadReal(lua_State* L, int index, double& value) {
    // A boolean is accepted as 1 or 0, but a numeric string is not: "1.5" gives an error.
    if (lua_type(L, index) == LUA_TBOOLEAN) {
        value = lua_toboolean(L, index) ? 1 : 0;
        return {};
    }
    if (lua_type(L, index) != LUA_TNUMBER) return std::string("expected a number, got ") + luaL_typename(L, index);
    value = lua_tonumber(L, index);
    return {};
}

std::string ReadBytes(lua_State* L, int index, std::string& bytes) {
    if (lua_type(L, index) != LUA_TSTRING) return std::string("expected a string, got ") + luaL_typename(L, index);
    bytes = RawString(L, index);
    return {};
}

std::string ReadHostText(lua_State* L, int index, std::size_t max, std::string& text) {
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)
        return std::string("expected a string, got ") + luaL_typename(L, index);
    text = HostText(L, index);
    // The length is measured after conversion, in host characters: "é" takes two bytes in UTF-8
    // but counts as one here.
    if (text.size() > max) return "text of " + std::to_string(text.size()) + " characters is longer than " + std::to_string(max);
    return {};
}

// Pushes exactly one value for every kind, so the caller can store it or return it without
// checking. The caller keeps the array block locked meanwhile and `i` below the capacity.
void PushElement(lua_State* L, ValueKind kind, const ArrayElements& elements, std::size_t i) {
    switch (kind) {
        case ValueKind::RealArray: lua_pushnumber(L, elements.real(i)); break;
        case ValueKind::IntegerArray:
        case ValueKind::LongArray: lua_pushinteger(L, elements.integer(i)); break;
        case ValueKind::DateArray: PushDate(L, elements.date(i)); break;
        case ValueKind::TextArray:
            // The text's length is stored beside its handle; a negative one is read as 0 and gives
            // an empty string.
            PushHostText(L, HandleBytes(elements.textHandle(i),
                                        static_cast<std::size_t>(std::max<int>(0, elements.textLength(i)))));
            break;
        case ValueKind::StringArray: PushHostText(L, elements.string(i)); break;
        case ValueKind::BooleanArray: lua_pushboolean(L, elements.boolean(i)); break;
        default: lua_pushnil(L); break;
    }
}

// Leaves one table on the stack on every path, so an array without data, or of an opaque kind,
// becomes an empty list rather than nil.
void PushArray(lua_State* L, const std::uint8_t* r, const std::vector<std::string>* pictures, bool realIs10Bytes) {
    const ValueKind kind = KindOf(r);
    const auto count = static_cast<std::size_t>(std::max(0, abi::Get32(r + hv::ArrayCount)));
    // The count is only a size hint here, capped at 1,048,576 slots so that a wrong count in the
    // record cannot demand a huge table up front. Longer arrays still come through whole, because
    // the table grows as it is filled.
    lua_createtable(L, static_cast<int>(std::min<std::size_t>(count, 1 << 20)), 0);
    if (kind == ValueKind::PictureArray) {
        // Pictures live in a separate vector that starts at 0, so pictures[0] becomes list element
        // 1. A bare record has no such vector and PushRecordValue passes null, which gives an
        // empty list.
        for (std::size_t i = 0; pictures && i < pictures->size() && i < count; ++i) {
            lua_pushlstring(L, (*pictures)[i].data(), (*pictures)[i].size());
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        return;
    }
    const tb::Handle data = abi::GetU32(r + hv::ArrayHandle);
    if (!tb::IsValidHandle(data) || kind == ValueKind::OpaqueArray) return;
    tb::HandleLock lock(data);
    ArrayElements elements(kind, lock.data(), tb::GetHandleSize(data), realIs10Bytes);
    // The block also has a slot for element 0, which the list leaves out. The capacity includes
    // that slot and bounds the loop if the count is too large: a count of 5 with a capacity of 4
    // yields elements 1 to 3.
    for (std::size_t i = 1; i <= count && i < elements.capacity(); ++i) {
        PushElement(L, kind, elements, i);
        lua_rawseti(L, -2, static_cast<lua_Integer>(i));
    }
}

// Fills element `i` of fresh array data from the Lua value at `index`.
std::string WriteElement(lua_State* L, int index, ValueKind kind, ArrayElements& elements, std::size_t i,
                         std::vector<tb::Handle>& made) {
    // Each case keeps the reader's message and tests it in one expression; the element is stored
    // only when the message is empty.
    std::string error;
    switch (kind) {
        case ValueKind::RealArray: {
            double v = 0;
            if ((error = ReadReal(L, index, v)).empty()) elements.setReal(i, v);
            break;
        }
        case ValueKind::IntegerArray:
        case ValueKind::LongArray: {
            long long v = 0;
            const bool shortInt = kind == ValueKind::IntegerArray;
            // An IntegerArray holds 16-bit values, so 40000 is refused there but fits a LongArray.
            if ((error = ReadInteger(L, index, shortInt ? INT16_MIN : INT32_MIN, shortInt ? INT16_MAX : INT32_MAX, v)).empty())
                elements.setInteger(i, static_cast<std::int32_t>(v));
            break;
        }
        case ValueKind::DateArray: {
            HostDate d;
            if ((error = ReadDate(L, index, d)).empty()) elements.setDate(i, d);
            break;
        }
        case ValueKind::TextArray: {
            std::string text;
            if (!(error = ReadHostText(L, index, abi::kMaxTextBlockLength, text)).empty()) break;
            tb::Handle h = tb::NewHandleFromBytes(text.data(), text.size());
            if (h == tb::kNullHandle) return "out of memory for a text element";
            // Noted at once, so that AssignArray can dispose of this handle if a later element
            // fails.
            made.push_back(h);
            elements.setText(i, static_cast<std::int16_t>(text.size()), h);
            break;
        }
        case ValueKind::StringArray: {
            std::string text;
            if ((error = ReadHostText(L, index, SIZE_MAX, text)).empty()) elements.setString(i, text);
            break;
        }
        case ValueKind::BooleanArray: {
            bool v = false;
            if ((error = ReadBoolean(L, index, v)).empty()) elements.setBoolean(i, v);
            break;
        }
        default: return "this array has no addressable elements";
    }
    return error;
}

// Builds the new value beside the old one and calls Replace last, so a list with a bad element
// leaves the variable as it was. Returns a message that names the element, counted from 1.
std::string AssignArray(lua_State* L, int index, Variables& variables, Variable& variable) {
    if (lua_type(L, index) != LUA_TTABLE) return "an array takes a list";
    const ValueKind kind = variable.kind();
    // The raw length ignores a __len metamethod. A nil inside the counted range is not skipped: it
    // reaches the element reader and is refused with its position.
    const std::size_t count = lua_rawlen(L, index);
    ValueRecord record = variable.record;
    std::uint8_t* r = record.data();
    abi::Put32(r + hv::ArrayCount, static_cast<std::int64_t>(count));
    // The current element must not point past the new end: if it was 5 and the list has 3
    // elements, it becomes 3.
    if (abi::Get16(r + hv::ArrayCurrent) > static_cast<std::int64_t>(count)) abi::Put16(r + hv::ArrayCurrent, static_cast<std::int32_t>(count));

    if (kind == ValueKind::PictureArray || kind == ValueKind::OpaqueArray) {
        std::vector<std::string> pictures;
        for (std::size_t i = 1; i <= count; ++i) {
            lua_rawgeti(L, index, static_cast<lua_Integer>(i));
            std::string bytes;
            std::string error = ReadBytes(L, -1, bytes);
            // The bytes are already copied, so the element can go; popping before the error test
            // keeps the stack level on both paths.
            lua_pop(L, 1);
            if (!error.empty()) return "element " + std::to_string(i) + ": " + error;
            pictures.push_back(std::move(bytes));
        }
        // The record goes in first and the pictures follow, since they are kept in the variable
        // and not in the record.
        variables.Replace(variable, record);
        if (kind == ValueKind::PictureArray) variable.pictures = std::move(pictures);
        return {};
    }

    std::size_t elementSize = 0;
    if (kind == ValueKind::StringArray) {
        // A string array carries its element size in the first two bytes of its data. The old size
        // is taken over, so assigning a list does not change how wide the elements are.
        tb::Handle old = Variables::ArrayHandle(variable);
        if (tb::GetHandleSize(old) >= abi::kStringArrayHeader) {
            tb::HandleLock lock(old);
            elementSize = abi::GetU16(lock.data());
        }
        // Without usable old data, or with a size below 2, the elements get 256 bytes.
        if (elementSize < 2) elementSize = 256;
    }
    tb::OwnedHandle data(tb::NewHandle(ArrayDataSize(kind, elementSize, count, variables.realIs10Bytes())));
    if (!data) return "out of memory for the array";
    std::vector<tb::Handle> made;
    std::string error;
    {
        // This scope ends the lock before the data is either freed or handed over below.
        tb::HandleLock lock(data.get());
        // The size must be in the block before ArrayElements is built, because the constructor is
        // given only the block and its length, not the element size.
        if (kind == ValueKind::StringArray) abi::Put16(lock.data(), static_cast<std::int32_t>(elementSize));
        ArrayElements elements(kind, lock.data(), tb::GetHandleSize(data.get()), variables.realIs10Bytes());
        for (std::size_t i = 1; i <= count && error.empty(); ++i) {
            lua_rawgeti(L, index, static_cast<lua_Integer>(i));
            error = WriteElement(L, -1, kind, elements, i, made);
            lua_pop(L, 1);
            if (!error.empty()) error = "element " + std::to_string(i) + ": " + error;
        }
    }
    if (!error.empty()) {
        // These text handles have no owner yet, so they are disposed of one by one; the array
        // block itself is freed by `data`.
        for (tb::Handle h : made) tb::DisposeHandle(h);
        return error;
    }
    // From here the record holds the handle. Without release(), `data` would free the block on
    // return while the variable still refers to it.
    abi::Put32(r + hv::ArrayHandle, data.release());
    variables.Replace(variable, record);
    return {};
}

}  // namespace

std::string HostText(lua_State* L, int index) { return tb::Utf8ToMacRoman(StringView(L, index)); }

void PushHostText(lua_State* L, std::string_view hostText) {
    // ASCII bytes are the same in both encodings, so no conversion is needed.
    if (tb::IsAscii(hostText)) {  // pushed without a copy
        lua_pushlstring(L, hostText.data(), hostText.size());
        return;
    }
    std::string utf8 = tb::MacRomanToUtf8(hostText);
    lua_pushlstring(L, utf8.data(), utf8.size());
}

void PushRecordValue(lua_State* L, const std::uint8_t* r, bool realIs10Bytes) {
    switch (KindOf(r)) {
        case ValueKind::Real: lua_pushnumber(L, abi::GetDouble(r + hv::Payload)); break;
        case ValueKind::Text:
            PushHostText(L, HandleBytes(abi::GetU32(r + hv::TextHandle),
                                        static_cast<std::size_t>(std::max<int>(0, abi::Get16(r + hv::TextLength)))));
            break;
        case ValueKind::Date:
            PushDate(L, HostDate{abi::Get16(r + hv::DateDay), abi::Get16(r + hv::DateMonth), abi::Get16(r + hv::DateYear)});
            break;
        case ValueKind::Boolean: lua_pushboolean(L, r[hv::Payload] != 0); break;
        case ValueKind::LongInteger:
        case ValueKind::Time: lua_pushinteger(L, abi::Get32(r + hv::Payload)); break;
        case ValueKind::Picture:
        case ValueKind::Blob: {
            // No separate length is consulted for pictures and blobs: the whole block is the
            // value.
            std::string bytes = HandleBytes(abi::GetU32(r + hv::DataHandle), SIZE_MAX);
            lua_pushlstring(L, bytes.data(), bytes.size());
            break;
        }
        case ValueKind::String:
            // The text is stored as a length byte followed by the characters: 3, 'a', 'b', 'c' is
            // pushed as "abc".
            PushHostText(L, std::string_view(reinterpret_cast<const char*>(r + hv::StringText + 1), r[hv::StringText]));
            break;
        default:
            if (IsArrayKind(KindOf(r)))
                PushArray(L, r, nullptr, realIs10Bytes);
            else
                lua_pushnil(L);
            break;
    }
}

void PushVariable(lua_State* L, const Variable& variable, bool realIs10Bytes) {
    if (IsArrayKind(variable.kind()))
        PushArray(L, variable.record.data(), &variable.pictures, realIs10Bytes);
    else
        PushRecordValue(L, variable.record.data(), realIs10Bytes);
}

void PushArrayElement(lua_State* L, const Variable& variable, std::int32_t i, bool realIs10Bytes) {
    const std::int32_t count = Variables::ArrayCount(variable);
    const tb::Handle data = Variables::ArrayHandle(variable);
    // Element 0 is let through, unlike in PushArray, because array data has a slot for it. Picture
    // arrays have none and give nil for 0.
    if (i < 0 || i > count) {
        lua_pushnil(L);
    } else if (variable.kind() == ValueKind::PictureArray) {
        if (i == 0 || static_cast<std::size_t>(i) > variable.pictures.size())
            lua_pushnil(L);
        else
            lua_pushlstring(L, variable.pictures[i - 1].data(), variable.pictures[i - 1].size());
    } else if (!tb::IsValidHandle(data)) {
        lua_pushnil(L);
    } else {
        tb::HandleLock lock(data);
        ArrayElements elements(variable.kind(), lock.data(), tb::GetHandleSize(data), realIs10Bytes);
        // The count alone is not enough: the block may be shorter than the record says, and then
        // the element reads as nil.
        if (static_cast<std::size_t>(i) < elements.capacity())
            PushElement(L, variable.kind(), elements, static_cast<std::size_t>(i));
        else
            lua_pushnil(L);
    }
}

// The kind already in the record decides what is accepted, so it must be set before the call. On
// an error the record is left unchanged. For texts, pictures and blobs the new handle overwrites
// the field without disposing of the one that was there; that is up to the caller.
std::string WriteRecordValue(lua_State* L, int index, std::uint8_t* r) {
    std::string error;
    switch (KindOf(r)) {
        case ValueKind::Real: {
            double v = 0;
            if ((error = ReadReal(L, index, v)).empty()) abi::PutDouble(r + hv::Payload, v);
            return error;
        }
        case ValueKind::LongInteger: {
            long long v = 0;
            if ((error = ReadInteger(L, index, INT32_MIN, INT32_MAX, v)).empty()) abi::Put32(r + hv::Payload, v);
            return error;
        }
        case ValueKind::Time: {
            std::int32_t v = 0;
            if ((error = ReadTime(L, index, v)).empty()) abi::Put32(r + hv::Payload, v);
            return error;
        }
        case ValueKind::Boolean: {
            bool v = false;
            if ((error = ReadBoolean(L, index, v)).empty()) r[hv::Payload] = v ? 1 : 0;
            return error;
        }
        case ValueKind::Date: {
            HostDate d;
            if (!(error = ReadDate(L, index, d)).empty()) return error;
            abi::Put16(r + hv::DateDay, d.day);
            abi::Put16(r + hv::DateMonth, d.month);
            abi::Put16(r + hv::DateYear, d.year);
            return {};
        }
        case ValueKind::Text: {
            std::string text;
            if (!(error = ReadHostText(L, index, abi::kMaxTextBlockLength, text)).empty()) return error;
            tb::Handle h = tb::NewHandleFromBytes(text.data(), text.size());
            if (h == tb::kNullHandle) return "out of memory for a text";
            abi::Put16(r + hv::TextLength, static_cast<std::int32_t>(text.size()));
            abi::Put32(r + hv::TextHandle, h);
            return {};
        }
        case ValueKind::Picture:
        case ValueKind::Blob: {
            std::string bytes;
            if (!(error = ReadBytes(L, index, bytes)).empty()) return error;
            tb::Handle h = tb::NewHandleFromBytes(bytes.data(), bytes.size());
            if (h == tb::kNullHandle) return "out of memory for a picture or blob";
            // A picture record stores the byte count next to the handle, while a blob record has
            // only the handle.
            if (KindOf(r) == ValueKind::Picture) abi::Put32(r + hv::PictureSize, static_cast<std::int64_t>(bytes.size()));
            abi::Put32(r + hv::DataHandle, h);
            return {};
        }
        case ValueKind::String: {
            std::string text;
            if (!(error = ReadHostText(L, index, SIZE_MAX, text)).empty()) return error;
            // The record's own maximum, forced into 1..kMethodStringMax, limits the text. Longer
            // text is cut, not refused: with a maximum of 5, "kivohost" is stored as "kivoh".
            const int max = std::clamp<int>(abi::Get16(r + hv::StringMax), 1, abi::kMethodStringMax);
            text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(max)));
            r[hv::StringText] = static_cast<std::uint8_t>(text.size());
            std::memcpy(r + hv::StringText + 1, text.data(), text.size());
            return {};
        }
        default: return "no value of this kind can be written";
    }
}

std::string AssignVariable(lua_State* L, int index, Variables& variables, Variable& variable) {
    if (IsArrayKind(variable.kind())) return AssignArray(L, index, variables, variable);
    // Writing into a copy keeps the variable's old value, handles included, until the conversion
    // has succeeded.
    ValueRecord record = variable.record;
    std::string error = WriteRecordValue(L, index, record.data());
    if (error.empty()) variables.Replace(variable, record);
    return error;
}

ValueKind KindForLuaValue(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        // The number's subtype decides, not its value: 3 makes a LongInteger and 3.0 a Real. A
        // numeric string such as "12" is still a Text.
        case LUA_TNUMBER: return lua_isinteger(L, index) ? ValueKind::LongInteger : ValueKind::Real;
        case LUA_TSTRING: return ValueKind::Text;
        case LUA_TBOOLEAN: return ValueKind::Boolean;
        default: return ValueKind::Undefined;
    }
}

void PushFieldValue(lua_State* L, const FieldDef& field, const FieldValue& v) {
    // The field type tells which member of `v` holds the value: `bytes`, `real`, `date`, or
    // `number` for integers, booleans and times.
    switch (field.type) {
        case FieldType::Alpha:
        case FieldType::Text: PushHostText(L, v.bytes); break;
        case FieldType::Real: lua_pushnumber(L, v.real); break;
        case FieldType::Date: PushDate(L, v.date); break;
        case FieldType::Boolean: lua_pushboolean(L, v.number != 0); break;
        case FieldType::Integer:
        case FieldType::LongInteger:
        case FieldType::Time: lua_pushinteger(L, v.number); break;
        case FieldType::Picture:
        case FieldType::Blob: lua_pushlstring(L, v.bytes.data(), v.bytes.size()); break;
        default: lua_pushnil(L); break;
    }
}

std::string ToFieldValue(lua_State* L, int index, const FieldDef& field, FieldValue& v) {
    std::string error;
    switch (field.type) {
        case FieldType::Alpha:
            // Alpha text is cut to the field's length, so "abcdef" in a field of length 4 becomes
            // "abcd". A Text field instead refuses text over its limit.
            if ((error = ReadHostText(L, index, SIZE_MAX, v.bytes)).empty())
                v.bytes.resize(std::min<std::size_t>(v.bytes.size(), static_cast<std::size_t>(field.length)));
            return error;
        case FieldType::Text: return ReadHostText(L, index, abi::kMaxTextBlockLength, v.bytes);
        case FieldType::Real: return ReadReal(L, index, v.real);
        case FieldType::Date: return ReadDate(L, index, v.date);
        case FieldType::Boolean: {
            bool b = false;
            error = ReadBoolean(L, index, b);
            // `number` is set to 0 even when the read failed, so `v` may be used only if the
            // returned message is empty.
            v.number = b ? 1 : 0;
            return error;
        }
        case FieldType::Integer:
        case FieldType::LongInteger: {
            long long n = 0;
            const bool shortInt = field.type == FieldType::Integer;
            error = ReadInteger(L, index, shortInt ? INT16_MIN : INT32_MIN, shortInt ? INT16_MAX : INT32_MAX, n);
            if (error.empty()) v.number = static_cast<std::int32_t>(n);
            return error;
        }
        case FieldType::Time: return ReadTime(L, index, v.number);
        case FieldType::Picture:
        case FieldType::Blob: return ReadBytes(L, index, v.bytes);
        default: return "a subtable field holds no value";
    }
}

}  // namespace kivohost
