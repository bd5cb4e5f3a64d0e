// Menus kept in relocatable blocks. A menu's block holds a signature, the
// menu id, the item count, the title, the menu's enabled flag and then, per
// item, its text (length-prefixed), enabled flag, mark and command key;
// every change reads the block, edits and rewrites it. Also the menu bar
// and the choices a person (or a script) makes in it.
#include "toolbox/Menus.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include "ui/Model.h"
#include "ui/TemplateFormat.h"

namespace tb {

namespace {

// Block layout: signature (4 bytes), menu id (int16), item count (uint16),
// the title (length-prefixed), the menu's enabled flag (u8), then per item:
// text (length-prefixed), enabled (u8), mark (u8), command key (u8).
inline constexpr std::uint8_t kMenuSignature[4] = {'M', 'E', 'N', 'U'};
inline constexpr std::size_t kSignatureOffset = 0;
inline constexpr std::size_t kIdOffset = 4;
inline constexpr std::size_t kCountOffset = 6;
inline constexpr std::size_t kTextsOffset = 8;

struct MenuItemData {
    std::string text;
    bool enabled = true;
    char mark = 0;
    char key = 0;
};

struct MenuData {
    std::int16_t id = 0;
    std::string title;
    bool enabled = true;
    std::vector<MenuItemData> items;
};

std::string Cut(std::string_view text) { return std::string(text.substr(0, kMaxMenuText)); }

// Reads one length-prefixed string at `offset`; nullopt when it runs past `size`.
std::optional<std::string> ReadText(const std::uint8_t* bytes, std::size_t size, std::size_t& offset) {
    if (offset >= size || offset + 1 + bytes[offset] > size) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(bytes + offset + 1), bytes[offset]);
    offset += 1 + bytes[offset];
    return text;
}

std::optional<std::uint8_t> ReadByte(const std::uint8_t* bytes, std::size_t size, std::size_t& offset) {
    if (offset >= size) return std::nullopt;
    return bytes[offset++];
}

// The menu in `menu`'s block; nullopt for a handle that is not a live menu.
std::optional<MenuData> ReadMenu(MenuHandle menu) {
    if (!IsValidHandle(menu)) return std::nullopt;
    const std::size_t size = GetHandleSize(menu);
    if (size < kTextsOffset + 2) return std::nullopt;
    HandleLock lock(menu);
    const std::uint8_t* bytes = lock.data();
    if (std::memcmp(bytes + kSignatureOffset, kMenuSignature, sizeof kMenuSignature) != 0) return std::nullopt;
    MenuData data;
    data.id = static_cast<std::int16_t>(bytes[kIdOffset] | (bytes[kIdOffset + 1] << 8));
    const std::size_t count = static_cast<std::size_t>(bytes[kCountOffset] | (bytes[kCountOffset + 1] << 8));
    std::size_t offset = kTextsOffset;
    auto title = ReadText(bytes, size, offset);
    auto enabled = ReadByte(bytes, size, offset);
    if (!title || !enabled) return std::nullopt;
    data.title = std::move(*title);
    data.enabled = *enabled != 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto text = ReadText(bytes, size, offset);
        auto on = ReadByte(bytes, size, offset);
        auto mark = ReadByte(bytes, size, offset);
        auto key = ReadByte(bytes, size, offset);
        if (!text || !on || !mark || !key) return std::nullopt;
        data.items.push_back(MenuItemData{std::move(*text), *on != 0, static_cast<char>(*mark), static_cast<char>(*key)});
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
    bytes.push_back(data.enabled ? 1 : 0);
    for (const MenuItemData& item : data.items) {
        put(item.text);
        bytes.push_back(item.enabled ? 1 : 0);
        bytes.push_back(static_cast<std::uint8_t>(item.mark));
        bytes.push_back(static_cast<std::uint8_t>(item.key));
    }
    return bytes;
}

// Rewrites the block; false (block unchanged) when it cannot be resized.
bool WriteMenu(MenuHandle menu, const MenuData& data) {
    const std::vector<std::uint8_t> bytes = Encode(data);
    if (!SetHandleSize(menu, bytes.size())) return false;
    {
        HandleLock lock(menu);
        std::memcpy(lock.data(), bytes.data(), bytes.size());
    }
    for (WindowPtr w : M().windows) M().Changed(w);
    M().driver().MenuBarChanged();
    return true;
}

bool HasItem(const MenuData& data, std::int16_t item) {
    return item >= 1 && static_cast<std::size_t>(item) <= data.items.size();
}

// Edits item `item` (0: the menu itself for `menuEdit`) and rewrites the block.
template <typename ItemEdit>
void EditItem(MenuHandle menu, std::int16_t item, ItemEdit edit) {
    auto data = ReadMenu(menu);
    if (!data || !HasItem(*data, item)) return;
    edit(data->items[static_cast<std::size_t>(item - 1)]);
    WriteMenu(menu, *data);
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
    if (!IsMenu(menu)) return;
    Model& m = M();
    std::erase_if(m.loadedMenus, [menu](const auto& entry) { return entry.second == menu; });
    std::erase(m.menuBar.popups, menu);
    DisposeHandle(menu);
}

bool IsMenu(MenuHandle menu) { return ReadMenu(menu).has_value(); }

bool AppendMenuItem(MenuHandle menu, std::string_view text) {
    auto data = ReadMenu(menu);
    if (!data || data->items.size() >= 0x7FFF) return false;
    data->items.push_back(MenuItemData{Cut(text)});
    return WriteMenu(menu, *data);
}

void SetMenuItemText(MenuHandle menu, std::int16_t item, std::string_view text) {
    EditItem(menu, item, [&](MenuItemData& i) { i.text = Cut(text); });
}

std::string GetMenuItemText(MenuHandle menu, std::int16_t item) {
    const auto data = ReadMenu(menu);
    if (!data || !HasItem(*data, item)) return {};
    return data->items[static_cast<std::size_t>(item - 1)].text;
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

MenuHandle GetMenu(std::int16_t id) {
    Model& m = M();
    if (auto it = m.loadedMenus.find(id); it != m.loadedMenus.end()) {
        if (GetMenuID(it->second) == id) return it->second;
        m.loadedMenus.erase(it);
    }
    const auto bytes = detail::LoadResourceBytes(detail::kMenuType, id);
    if (!bytes) return kNullHandle;
    const auto t = detail::DecodeMenu(*bytes);
    if (!t) return kNullHandle;
    MenuData data;
    data.id = id;
    data.title = t->title;
    for (const auto& item : t->items) data.items.push_back(MenuItemData{item.text, item.enabled, item.mark, item.key});
    const std::vector<std::uint8_t> encoded = Encode(data);
    const MenuHandle menu = NewHandleFromBytes(encoded.data(), encoded.size());
    if (menu != kNullHandle) m.loadedMenus[id] = menu;
    return menu;
}

void EnableMenuItem(MenuHandle menu, std::int16_t item) {
    if (item == 0) {
        if (auto data = ReadMenu(menu)) data->enabled = true, WriteMenu(menu, *data);
        return;
    }
    EditItem(menu, item, [](MenuItemData& i) { i.enabled = true; });
}

void DisableMenuItem(MenuHandle menu, std::int16_t item) {
    if (item == 0) {
        if (auto data = ReadMenu(menu)) data->enabled = false, WriteMenu(menu, *data);
        return;
    }
    EditItem(menu, item, [](MenuItemData& i) { i.enabled = false; });
}

bool IsMenuItemEnabled(MenuHandle menu, std::int16_t item) {
    const auto data = ReadMenu(menu);
    if (!data || !data->enabled) return false;
    if (item == 0) return true;
    return HasItem(*data, item) && data->items[static_cast<std::size_t>(item - 1)].enabled;
}

void CheckMenuItem(MenuHandle menu, std::int16_t item, bool checked) {
    SetItemMark(menu, item, checked ? checkMark : noMark);
}

void SetItemMark(MenuHandle menu, std::int16_t item, char mark) {
    EditItem(menu, item, [mark](MenuItemData& i) { i.mark = mark; });
}

char GetItemMark(MenuHandle menu, std::int16_t item) {
    const auto data = ReadMenu(menu);
    return data && HasItem(*data, item) ? data->items[static_cast<std::size_t>(item - 1)].mark : noMark;
}

void SetItemCmd(MenuHandle menu, std::int16_t item, char key) {
    EditItem(menu, item, [key](MenuItemData& i) { i.key = key; });
}

char GetItemCmd(MenuHandle menu, std::int16_t item) {
    const auto data = ReadMenu(menu);
    return data && HasItem(*data, item) ? data->items[static_cast<std::size_t>(item - 1)].key : 0;
}

Handle GetNewMBar(std::int16_t id) {
    const auto bytes = detail::LoadResourceBytes(detail::kMenuBarType, id);
    if (!bytes) return kNullHandle;
    const auto ids = detail::DecodeMenuBar(*bytes);
    if (!ids) return kNullHandle;
    for (std::int16_t menuId : *ids) GetMenu(menuId);
    return NewHandleFromBytes(bytes->data(), bytes->size());
}

void SetMenuBar(Handle menuList) {
    if (!IsValidHandle(menuList)) return;
    std::string bytes;
    {
        HandleLock lock(menuList);
        bytes.assign(reinterpret_cast<const char*>(lock.data()), GetHandleSize(menuList));
    }
    const auto ids = detail::DecodeMenuBar(bytes);
    if (!ids) return;
    M().menuBar.bar = *ids;
    M().driver().MenuBarChanged();
}

Handle GetMenuBar() {
    const std::string bytes = detail::EncodeMenuBar(M().menuBar.bar);
    return NewHandleFromBytes(bytes.data(), bytes.size());
}

void ClearMenuBar() {
    M().menuBar.bar.clear();
    M().driver().MenuBarChanged();
}

void InsertMenu(MenuHandle menu, std::int16_t beforeId) {
    const std::int16_t id = GetMenuID(menu);
    if (!IsMenu(menu)) return;
    Model& m = M();
    m.loadedMenus[id] = menu;
    if (beforeId == -1) {
        if (std::find(m.menuBar.popups.begin(), m.menuBar.popups.end(), menu) == m.menuBar.popups.end())
            m.menuBar.popups.push_back(menu);
        return;
    }
    auto& bar = m.menuBar.bar;
    if (std::find(bar.begin(), bar.end(), id) != bar.end()) return;
    auto at = std::find(bar.begin(), bar.end(), beforeId);
    bar.insert(at, id);
    m.driver().MenuBarChanged();
}

void DeleteMenu(std::int16_t menuId) {
    Model& m = M();
    std::erase(m.menuBar.bar, menuId);
    std::erase_if(m.menuBar.popups, [menuId](MenuHandle h) { return GetMenuID(h) == menuId; });
    m.driver().MenuBarChanged();
}

MenuHandle GetMenuHandle(std::int16_t menuId) {
    Model& m = M();
    const bool inBar = std::find(m.menuBar.bar.begin(), m.menuBar.bar.end(), menuId) != m.menuBar.bar.end();
    for (MenuHandle h : m.menuBar.popups)
        if (GetMenuID(h) == menuId) return h;
    if (!inBar) return kNullHandle;
    auto it = m.loadedMenus.find(menuId);
    return it != m.loadedMenus.end() && IsMenu(it->second) ? it->second : kNullHandle;
}

void DrawMenuBar() { M().driver().MenuBarChanged(); }
void HiliteMenu(std::int16_t menuId) { M().menuBar.hilited = menuId; }
void AppendResMenu(MenuHandle, std::uint32_t) {}

std::int32_t MenuSelect(Point) {
    const QueuedEvent& ev = M().current;
    if (!ev.menuChoice) return 0;
    const std::int16_t menuId = MenuIdOf(*ev.menuChoice);
    const std::int16_t item = MenuItemOf(*ev.menuChoice);
    const MenuHandle menu = GetMenuHandle(menuId);
    if (menu == kNullHandle || !IsMenuItemEnabled(menu, item)) return 0;
    M().menuBar.hilited = menuId;
    return *ev.menuChoice;
}

std::int32_t MenuKey(char key) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    for (std::int16_t menuId : M().menuBar.bar) {
        const MenuHandle menu = GetMenuHandle(menuId);
        const std::int16_t count = CountMenuItems(menu);
        for (std::int16_t item = 1; item <= count; ++item) {
            const char k = GetItemCmd(menu, item);
            if (k != 0 && lower(k) == lower(key))
                return IsMenuItemEnabled(menu, item) ? (static_cast<std::int32_t>(menuId) << 16) | item : 0;
        }
    }
    return 0;
}

std::int32_t PopUpMenuSelect(MenuHandle menu, std::int16_t, std::int16_t, std::int16_t) {
    const QueuedEvent& ev = M().current;
    if (!ev.popupChoice || !IsMenuItemEnabled(menu, *ev.popupChoice)) return 0;
    return (static_cast<std::int32_t>(GetMenuID(menu)) << 16) | static_cast<std::uint16_t>(*ev.popupChoice);
}

std::int16_t LastMenuItemNamed(MenuHandle menu, std::string_view text) {
    for (std::int16_t item = CountMenuItems(menu); item > 0; --item)
        if (GetMenuItemText(menu, item) == text) return item;
    return 0;
}

}  // namespace tb
