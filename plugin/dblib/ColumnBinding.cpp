// Binding list helpers: the empty list and the empty element.
#include "plugin/dblib/ColumnBinding.h"

#include <algorithm>
#include <cstring>

#include "plugin/core/CountedList.h"

namespace kivo {

tb::Handle NewBindingList() { return NewCountedList(sizeof(ColumnBinding)); }

ColumnBinding EmptyBinding() {
    ColumnBinding binding{};
    binding.columnType = kColumnTypeUnknown;
    return binding;
}

void SetBindingVariable(ColumnBinding& binding, std::string_view name) {
    const std::size_t length = std::min(name.size(), kBindingNameSize - 1);
    binding.variableName[0] = static_cast<std::uint8_t>(length);
    std::memcpy(binding.variableName + 1, name.data(), length);
}

}  // namespace kivo
