// Length-prefixed strings in host-shared slots (the HostBlock name and alpha
// slots, HostValue strings, array string elements): read as std::string,
// written cut to the slot's capacity.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "plugin/host/CallHost.h"

namespace kivo {

inline constexpr std::size_t kMaxNameLength = 255;

// The characters of the length-prefixed string at `slot`.
inline std::string StrAt(const std::uint8_t* slot) {
    return std::string(reinterpret_cast<const char*>(slot + 1), slot[0]);
}

// Writes `text` as a length-prefixed string, cut to `capacity` characters.
inline void PutStr(std::uint8_t* slot, std::string_view text, std::size_t capacity = kMaxNameLength) {
    const std::size_t length = std::min({text.size(), capacity, kMaxNameLength});
    slot[0] = static_cast<std::uint8_t>(length);
    if (length > 0) std::memcpy(slot + 1, text.data(), length);  // an empty view may hold no address
}

inline std::string BlockName(const HostBlock& block) { return StrAt(block.bytes.data() + abi::hb::Name); }
// The block's name in place, valid until the block's name changes.
inline std::string_view BlockNameView(const HostBlock& block) {
    const std::uint8_t* slot = block.bytes.data() + abi::hb::Name;
    return std::string_view(reinterpret_cast<const char*>(slot + 1), slot[0]);
}
inline void SetBlockName(HostBlock& block, std::string_view name) { PutStr(block.data() + abi::hb::Name, name); }

// A name whose first character is "[" names a field, any other a variable.
// A fresh block naming `table` (offset 0), for the table and record services.
inline HostBlock TableBlock(std::int16_t table) {
    HostBlock block;
    abi::Put16(block.data() + abi::hb::Table, table);
    return block;
}

inline bool IsFieldReference(std::string_view name) { return !name.empty() && name.front() == '['; }

}  // namespace kivo
