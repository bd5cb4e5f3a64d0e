// The resource file format: the bytes of a file of typed, numbered
// resources, and their parsing. All numbers are little-endian.
//
//   header   magic "KVRF" (4 bytes), version u16 (= 1), reserved u16 (= 0),
//            entry count u32
//   entries  count times: type u32 (four characters, the first in the high
//            byte), id i16, name length u8, name (Mac OS Roman, no NUL),
//            data length u32, data
//
// Nothing follows the last entry. Resource contents keep whatever layout
// their owner gives them; a string list ('STR#') is an i16 item count
// followed by that many length-prefixed strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tb::detail {

inline constexpr char kResFileMagic[4] = {'K', 'V', 'R', 'F'};
inline constexpr std::uint16_t kResFileVersion = 1;
inline constexpr std::size_t kResFileHeaderSize = 12;
inline constexpr std::size_t kMaxResNameLength = 255;

struct ResourceEntry {
    std::uint32_t type = 0;
    std::int16_t id = 0;
    std::string name;  // Mac OS Roman, at most 255 bytes
    std::string data;
};

// The file's bytes for `entries`, in their order. Names longer than 255
// bytes are cut.
std::string SerializeResources(const std::vector<ResourceEntry>& entries);

// The entries of a resource file's bytes; nullopt when the bytes are not a
// well-formed resource file of a known version.
std::optional<std::vector<ResourceEntry>> ParseResources(std::string_view bytes);

}  // namespace tb::detail
