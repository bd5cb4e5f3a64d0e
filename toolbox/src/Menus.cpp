// Menus kept in relocatable blocks. A menu's block holds a signature, the
// menu id, the item count, the title and the item texts, each texts as a
// length-prefixed string; every change reads the block, edits and rewrites it.
#include "toolbox/Menus.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace tb {

namespace {

// Block layout: signature (4 bytes), menu id (int16), item count (uint16),
// then the title and the items as length-prefixed strings.
inline constexpr std::uint8_t kMenuSignature[4] = {'M', 'E', 'N', 'U'};
inline constexpr std::size_t kSignatureOffset = 0;
inline constexpr std::size_t kIdOffset = 4;
inline constexpr std::size_t kCountOffset = 6;
inline constexpr std::size_t kTextsOffset = 8;

struct MenuData {
    std::int16_t id = 0;
    std::string title;
    std::vector<std::string> items;
};

std::string Cut(std::string_view text) { return std::string(text.substr(0, kMaxMenuText)); }

// Reads one length-prefixed string at `offset`; nullopt when it runs past `size`.
std::optional<std::string> ReadText(const std::uint8_t* bytes, std::size_t size, std::size_t& offset) {
    if (offset >= size || offset + 1 + bytes[offset] > size) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(bytes + offset + 1), bytes[offset]);
    offset += 1 + bytes[offset];
    return text;
}

// The menu in `menu`'s block; nullopt for a handle that is not a live menu.
std::optional<MenuData> ReadMenu(MenuHandle menu) {
    if (!IsValidHandle(menu)) return std::nullopt;
    const std::size_t size = GetHandleSize(menu);
    if (size < kTextsOffset + 1) return std::nullopt;
    HandleLock lock(menu);
    const std::uint8_t* bytes = lock.data();
    if (std::memcmp(bytes + kSignatureOffset, kMenuSignature, sizeof kMenuSignature) != 0) return std::nullopt;
    MenuData data;
    data.id = static_cast<std::int16_t>(bytes[kIdOffset] | (bytes[kIdOffset + 1] << 8));
    const std::size_t count = static_cast<std::size_t>(bytes[kCountOffset] | (bytes[kCountOffset + 1] << 8));
    std::size_t offset = kTextsOffset;
    auto title = ReadText(bytes, size, offset);
    if (!title) return std::nullopt;
    data.title = std::move(*title);
    for (std::size_t i = 0; i < count; ++i) {
        auto item = ReadText(bytes, size, offset);
        if (!item) return std::nullopt;
        data.items.push_back(std::move(*item));
    }
    return data;
}

std::vector<std::uint8_t> Encode(const MenuData& data) {
    std::vector<std::uint8_t> bytes(kTextsOffset);
    std::memcpy(bytes.data() + kSignatureOffset, kMenuSignature, sizeof kMenuSignature);
    bytes[kIdOffset] = static_cast<std::uint8_t>(data.id);
    bytes[kIdOffset + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(data.id) >> 8);
    bytes[kCountOffset] = static_cast<std::uint8_t>(data.items.size());
    bytes[kCountOffset + 1] = static_cast<std::uint8_t>(data.items.size() >> 8);
    auto put = [&bytes](const std::string& text) {
        bytes.push_back(static_cast<std::uint8_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    };
    put(data.title);
    for (const std::string& item : data.items) put(item);
    return bytes;
}

// Rewrites the block; false (block unchanged) when it cannot be resized.
bool WriteMenu(MenuHandle menu, const MenuData& data) {
    const std::vector<std::uint8_t> bytes = Encode(data);
    if (!SetHandleSize(menu, bytes.size())) return false;
    HandleLock lock(menu);
    std::memcpy(lock.data(), bytes.data(), bytes.size());
    return true;
}

bool HasItem(const MenuData& data, std::int16_t item) {
    return item >= 1 && static_cast<std::size_t>(item) <= data.items.size();
}

}  // namespace

MenuHandle NewMenu(std::int16_t menuId, std::string_view title) {
    MenuData data;
    data.id = menuId;
    data.title = Cut(title);
    const std::vector<std::uint8_t> bytes = Encode(data);
    return NewHandleFromBytes(bytes.data(), bytes.size());
}

void DisposeMenu(MenuHandle menu) {
    if (IsMenu(menu)) DisposeHandle(menu);
}

bool IsMenu(MenuHandle menu) { return ReadMenu(menu).has_value(); }

bool AppendMenuItem(MenuHandle menu, std::string_view text) {
    auto data = ReadMenu(menu);
    if (!data || data->items.size() >= 0x7FFF) return false;
    data->items.push_back(Cut(text));
    return WriteMenu(menu, *data);
}

void SetMenuItemText(MenuHandle menu, std::int16_t item, std::string_view text) {
    auto data = ReadMenu(menu);
    if (!data || !HasItem(*data, item)) return;
    data->items[static_cast<std::size_t>(item - 1)] = Cut(text);
    WriteMenu(menu, *data);
}

std::string GetMenuItemText(MenuHandle menu, std::int16_t item) {
    const auto data = ReadMenu(menu);
    if (!data || !HasItem(*data, item)) return {};
    return data->items[static_cast<std::size_t>(item - 1)];
}

std::int16_t CountMenuItems(MenuHandle menu) {
    const auto data = ReadMenu(menu);
    return data ? static_cast<std::int16_t>(data->items.size()) : 0;
}

void DeleteMenuItem(MenuHandle menu, std::int16_t item) {
    auto data = ReadMenu(menu);
    if (!data || !HasItem(*data, item)) return;
    data->items.erase(data->items.begin() + (item - 1));
    WriteMenu(menu, *data);
}

std::int16_t GetMenuID(MenuHandle menu) {
    const auto data = ReadMenu(menu);
    return data ? data->id : 0;
}

std::string GetMenuTitle(MenuHandle menu) {
    const auto data = ReadMenu(menu);
    return data ? data->title : std::string();
}

}  // namespace tb
