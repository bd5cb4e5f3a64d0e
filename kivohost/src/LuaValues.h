// Conversion between host values (HostValue records, arrays, field values)
// and Lua values, in the script forms: reals as numbers, texts and strings
// as UTF-8 strings, dates "YYYY-MM-DD", times as seconds, booleans,
// pictures and blobs as byte strings, arrays as lists.
#pragma once

#include <cstdint>
#include <string>

#include "HostData.h"
#include "Variables.h"

struct lua_State;

namespace kivohost {

// Pushes the value of a scalar record (kind 5 and unknown kinds push nil).
void PushRecordValue(lua_State* L, const std::uint8_t* record, bool realIs10Bytes);
// Pushes a variable's value: a scalar, or a list of elements 1..n for an array.
void PushVariable(lua_State* L, const Variable& variable, bool realIs10Bytes);
// Pushes element `i` of an array variable (nil outside 0..n).
void PushArrayElement(lua_State* L, const Variable& variable, std::int32_t i, bool realIs10Bytes);

// Writes the Lua value at `index` into a scalar record of the record's kind.
// Texts, pictures and blobs get new handles (the record's owner keeps them).
// Returns an error message, empty on success.
std::string WriteRecordValue(lua_State* L, int index, std::uint8_t* record);
// Assigns the Lua value at `index` to a variable (a list for arrays).
std::string AssignVariable(lua_State* L, int index, Variables& variables, Variable& variable);
// The variable kind a Lua value makes when host.set names an unknown variable.
kivo::abi::ValueKind KindForLuaValue(lua_State* L, int index);

void PushFieldValue(lua_State* L, const FieldDef& field, const FieldValue& value);
std::string ToFieldValue(lua_State* L, int index, const FieldDef& field, FieldValue& value);

// Lua strings are UTF-8; host characters are Mac OS Roman.
std::string HostText(lua_State* L, int index);
void PushHostText(lua_State* L, std::string_view hostText);

}  // namespace kivohost
