// Reading and writing the binary layouts of TemplateFormat.h.
#include "TemplateFormat.h"

#include <algorithm>

#include "toolbox/Resources.h"

namespace tb::detail {

void Writer::PStr(const std::string& s) {
    const std::string_view cut = std::string_view(s).substr(0, 255);
    U8(static_cast<std::uint8_t>(cut.size()));
    bytes_.append(cut);
}

std::uint8_t Reader::Byte() {
    if (pos_ >= bytes_.size()) {
        ok_ = false;
        return 0;
    }
    return static_cast<std::uint8_t>(bytes_[pos_++]);
}

void Reader::PStr(std::string& s) {
    const std::size_t n = Byte();
    if (pos_ + n > bytes_.size()) {
        ok_ = false;
        s.clear();
        return;
    }
    s.assign(bytes_.substr(pos_, n));
    pos_ += n;
}

namespace {

bool IsResCtrl(std::int16_t kind) { return (kind & 0x7F) == (ctrlItem | resCtrl); }
bool HasText(std::int16_t kind) {
    const std::int16_t k = kind & 0x7F;
    return (k & ctrlItem) != 0 || k == statText || k == editText;
}
bool HasResourceId(std::int16_t kind) { return (kind & 0x7F) == picItem || (kind & 0x7F) == iconItem; }

// A 16-bit count, then the elements.
template <typename A, typename T, typename Each>
void List(A& a, std::vector<T>& items, Each each) {
    std::int16_t count = static_cast<std::int16_t>(items.size());
    a.I16(count);
    if constexpr (A::kReading) {
        if (count < 0 || !a.ok()) return;
        items.resize(static_cast<std::size_t>(std::min<std::size_t>(static_cast<std::size_t>(count), a.remaining())));
    }
    for (T& item : items) each(item);
}

// The fields every window template begins with.
template <typename A, typename T>
void WindowStart(A& a, T& t) {
    a.R(t.bounds);
    a.I16(t.procID);
    a.Flag(t.visible);
    a.Flag(t.goAway);
    a.I32(t.refCon);
}

template <typename A> void Fields(A& a, DialogTemplate& t) { WindowStart(a, t); a.I16(t.itemsId); a.PStr(t.title); }
template <typename A> void Fields(A& a, WindowTemplate& t) { WindowStart(a, t); a.PStr(t.title); }
template <typename A> void Fields(A& a, AlertTemplate& t) { a.R(t.bounds); a.I16(t.itemsId); a.U16(t.stages); }

template <typename A> void Fields(A& a, DialogItemTemplate& item) {
    a.R(item.box);
    std::uint8_t kind = static_cast<std::uint8_t>(item.kind);
    a.U8(kind);
    item.kind = kind;
    if (IsResCtrl(item.kind)) {
        a.I16(item.procID);
        a.I16(item.value);
        a.I16(item.min);
        a.I16(item.max);
    }
    if (HasText(item.kind)) a.PStr(item.text);
    if (HasResourceId(item.kind)) a.I16(item.resourceId);
}

template <typename A> void Fields(A& a, std::vector<DialogItemTemplate>& items) {
    List(a, items, [&a](DialogItemTemplate& item) { Fields(a, item); });
}

template <typename A> void Fields(A& a, MenuTemplate& t) {
    a.I16(t.id);
    a.PStr(t.title);
    List(a, t.items, [&a](MenuItemTemplate& item) {
        a.PStr(item.text);
        a.Flag(item.enabled);
        a.Char(item.mark);
        a.Char(item.key);
    });
}

template <typename A> void Fields(A& a, std::vector<std::int16_t>& ids) {
    List(a, ids, [&a](std::int16_t& id) { a.I16(id); });
}

template <typename A> void Fields(A& a, VersionTemplate& t) {
    a.U8(t.major);
    a.U8(t.minor);
    a.U8(t.fix);
    a.PStr(t.shortText);
    a.PStr(t.longText);
}

template <typename A> void Fields(A& a, PixelMap& p) {
    a.I16(p.width);
    a.I16(p.height);
    a.I16(p.depth);
    const std::size_t n = p.width > 0 && p.height > 0 ? static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) : 0;
    if (p.depth == 32) {
        if constexpr (A::kReading) {
            if (!a.ok() || a.remaining() < n * 4) return;  // DecodePicture finds the pixels missing
            p.pixels32.resize(n);
        }
        for (std::uint32_t& px : p.pixels32) a.U32(px);
        return;
    }
    List(a, p.colourTable, [&a](RGBColor& c) {
        a.U16(c.red);
        a.U16(c.green);
        a.U16(c.blue);
    });
    if constexpr (A::kReading) {
        if (!a.ok() || a.remaining() < n) return;
        p.indices.resize(n);
    }
    for (std::uint8_t& i : p.indices) a.U8(i);
}

template <typename T>
std::string Encode(const T& t) {
    Writer w;
    Fields(w, const_cast<T&>(t));
    return w.Take();
}

template <typename T>
std::optional<T> Decode(std::string_view bytes) {
    Reader r(bytes);
    T t{};
    Fields(r, t);
    return r.ok() ? std::optional<T>(std::move(t)) : std::nullopt;
}

}  // namespace

std::string EncodeDialog(const DialogTemplate& t) { return Encode(t); }
std::optional<DialogTemplate> DecodeDialog(std::string_view bytes) { return Decode<DialogTemplate>(bytes); }
std::string EncodeAlert(const AlertTemplate& t) { return Encode(t); }
std::optional<AlertTemplate> DecodeAlert(std::string_view bytes) { return Decode<AlertTemplate>(bytes); }
std::string EncodeItems(const std::vector<DialogItemTemplate>& items) { return Encode(items); }
std::optional<std::vector<DialogItemTemplate>> DecodeItems(std::string_view bytes) {
    return Decode<std::vector<DialogItemTemplate>>(bytes);
}
std::string EncodeWindow(const WindowTemplate& t) { return Encode(t); }
std::optional<WindowTemplate> DecodeWindow(std::string_view bytes) { return Decode<WindowTemplate>(bytes); }
std::string EncodeMenu(const MenuTemplate& t) { return Encode(t); }
std::optional<MenuTemplate> DecodeMenu(std::string_view bytes) { return Decode<MenuTemplate>(bytes); }
std::string EncodeMenuBar(const std::vector<std::int16_t>& menuIds) { return Encode(menuIds); }
std::optional<std::vector<std::int16_t>> DecodeMenuBar(std::string_view bytes) { return Decode<std::vector<std::int16_t>>(bytes); }
std::string EncodeVersion(const VersionTemplate& t) { return Encode(t); }
std::optional<VersionTemplate> DecodeVersion(std::string_view bytes) { return Decode<VersionTemplate>(bytes); }
std::string EncodePicture(const PixelMap& p) { return Encode(p); }
std::optional<PixelMap> DecodePicture(std::string_view bytes) {
    auto p = Decode<PixelMap>(bytes);
    const std::size_t n = p && p->width > 0 && p->height > 0 ? static_cast<std::size_t>(p->width) * static_cast<std::size_t>(p->height) : 0;
    if (!p || p->width < 0 || p->height < 0 || (p->depth == 32 ? p->pixels32.size() : p->indices.size()) != n) return std::nullopt;
    return p;
}

std::optional<std::string> LoadResourceBytes(ResType type, std::int16_t id) {
    const Handle h = GetResource(type, id);
    if (h == kNullHandle) return std::nullopt;
    HandleLock lock(h);
    return std::string(reinterpret_cast<const char*>(lock.data()), GetHandleSize(h));
}

}  // namespace tb::detail

namespace tb {

bool GetWindowTemplate(std::int16_t id, WindowTemplate* out) {
    const auto bytes = detail::LoadResourceBytes(detail::kWindowType, id);
    if (!bytes) return false;
    auto t = detail::DecodeWindow(*bytes);
    if (!t) return false;
    if (out != nullptr) *out = std::move(*t);
    return true;
}

std::string EncodeWindowTemplate(const WindowTemplate& t) { return detail::EncodeWindow(t); }

bool GetVersionInfo(std::int16_t id, VersionInfo* out) {
    const auto bytes = detail::LoadResourceBytes(detail::kVersionType, id);
    const auto t = bytes ? detail::DecodeVersion(*bytes) : std::nullopt;
    if (!t) return false;
    if (out != nullptr) *out = VersionInfo{t->major, t->minor, t->fix, t->shortText, t->longText};
    return true;
}

bool GetDialogTemplate(std::int16_t id, DialogTemplate* out, std::vector<DialogItemTemplate>* items) {
    const auto bytes = detail::LoadResourceBytes(detail::kDialogType, id);
    if (!bytes) return false;
    auto t = detail::DecodeDialog(*bytes);
    if (!t) return false;
    const auto itemBytes = detail::LoadResourceBytes(detail::kItemListType, t->itemsId);
    if (!itemBytes) return false;
    auto list = detail::DecodeItems(*itemBytes);
    if (!list) return false;
    if (out != nullptr) *out = std::move(*t);
    if (items != nullptr) *items = std::move(*list);
    return true;
}

}  // namespace tb
