// ColumnBinding, the 70-byte element that binds a result column to a host
// field or variable, and BindingList, a connection's counted list of them
// (entry i for column i + 1). The table link keeps its bindings in the same element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "toolbox/Memory.h"

namespace kivo {

inline constexpr std::size_t kBindingNameSize = 32;        // length byte + 31 characters
inline constexpr std::size_t kBindingColumnNameSize = 30;  // length byte + 28 characters + zero
inline constexpr std::int16_t kColumnTypeUnknown = -1;

struct ColumnBinding {
    std::int16_t hostTable;   // 0 when a variable is bound
    std::int16_t hostField;   // 0 when a variable is bound
    std::int16_t hostType;    // the field's type code or the variable's kind
    std::int16_t columnType;  // server type code; -1 until a row is transferred
    std::uint8_t variableName[kBindingNameSize];
    std::uint8_t columnName[kBindingColumnNameSize];

    bool bindsField() const { return hostTable != 0; }
    bool bindsVariable() const { return hostTable == 0 && variableName[0] != 0; }
    bool bindsNothing() const { return !bindsField() && !bindsVariable(); }
    std::string_view variable() const {
        return {reinterpret_cast<const char*>(variableName + 1), variableName[0]};
    }
};
static_assert(sizeof(ColumnBinding) == 70 && std::is_trivially_copyable_v<ColumnBinding>);

// An empty binding list (null when memory is short).
tb::Handle NewBindingList();

// A binding of nothing.
ColumnBinding EmptyBinding();

// Sets the variable name (cut to 31 characters).
void SetBindingVariable(ColumnBinding& binding, std::string_view name);

}  // namespace kivo
