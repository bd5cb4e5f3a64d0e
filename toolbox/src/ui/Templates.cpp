// Reading and writing the binary layouts of TemplateFormat.h.
#include "TemplateFormat.h"

#include <algorithm>

#include "toolbox/Resources.h"

namespace tb::detail {

void TemplateWriter::PStr(std::string_view s) {
    s = s.substr(0, 255);
    U8(static_cast<std::uint8_t>(s.size()));
    bytes_.append(s);
}

std::uint8_t TemplateReader::U8() {
    if (pos_ >= bytes_.size()) { ok_ = false; return 0; }
    return static_cast<std::uint8_t>(bytes_[pos_++]);
}

std::int16_t TemplateReader::I16() {
    const std::uint16_t lo = U8();
    const std::uint16_t hi = U8();
    return static_cast<std::int16_t>(lo | (hi << 8));
}

std::int32_t TemplateReader::I32() {
    const std::uint32_t lo = static_cast<std::uint16_t>(I16());
    const std::uint32_t hi = static_cast<std::uint16_t>(I16());
    return static_cast<std::int32_t>(lo | (hi << 16));
}

std::string TemplateReader::PStr() {
    const std::size_t n = U8();
    if (pos_ + n > bytes_.size()) { ok_ = false; return {}; }
    std::string s(bytes_.substr(pos_, n));
    pos_ += n;
    return s;
}

Rect TemplateReader::R() {
    Rect r;
    r.top = I16();
    r.left = I16();
    r.bottom = I16();
    r.right = I16();
    return r;
}

namespace {
template <typename T>
std::optional<T> Checked(const TemplateReader& r, T value) {
    return r.ok() ? std::optional<T>(std::move(value)) : std::nullopt;
}
bool IsResCtrl(std::int16_t kind) { return (kind & 0x7F) == (ctrlItem | resCtrl); }
bool IsControlOrText(std::int16_t kind) {
    const std::int16_t k = kind & 0x7F;
    return (k & ctrlItem) != 0 || k == statText || k == editText;
}
}  // namespace

std::string EncodeDialog(const DialogTemplate& t) {
    TemplateWriter w;
    w.R(t.bounds);
    w.I16(t.procID);
    w.U8(t.visible);
    w.U8(t.goAway);
    w.I32(t.refCon);
    w.I16(t.itemsId);
    w.PStr(t.title);
    return w.Take();
}

std::optional<DialogTemplate> DecodeDialog(std::string_view bytes) {
    TemplateReader r(bytes);
    DialogTemplate t;
    t.bounds = r.R();
    t.procID = r.I16();
    t.visible = r.U8() != 0;
    t.goAway = r.U8() != 0;
    t.refCon = r.I32();
    t.itemsId = r.I16();
    t.title = r.PStr();
    return Checked(r, std::move(t));
}

std::string EncodeAlert(const AlertTemplate& t) {
    TemplateWriter w;
    w.R(t.bounds);
    w.I16(t.itemsId);
    w.I16(t.stages);
    return w.Take();
}

std::optional<AlertTemplate> DecodeAlert(std::string_view bytes) {
    TemplateReader r(bytes);
    AlertTemplate t;
    t.bounds = r.R();
    t.itemsId = r.I16();
    t.stages = static_cast<std::uint16_t>(r.I16());
    return Checked(r, t);
}

std::string EncodeItems(const std::vector<DialogItemTemplate>& items) {
    TemplateWriter w;
    w.I16(static_cast<std::int32_t>(items.size()));
    for (const auto& item : items) {
        w.R(item.box);
        w.U8(static_cast<std::uint8_t>(item.kind));
        if (IsResCtrl(item.kind)) {
            w.I16(item.procID);
            w.I16(item.value);
            w.I16(item.min);
            w.I16(item.max);
            w.PStr(item.text);
        } else if (IsControlOrText(item.kind)) {
            w.PStr(item.text);
        } else if ((item.kind & 0x7F) == picItem || (item.kind & 0x7F) == iconItem) {
            w.I16(item.resourceId);
        }
    }
    return w.Take();
}

std::optional<std::vector<DialogItemTemplate>> DecodeItems(std::string_view bytes) {
    TemplateReader r(bytes);
    const std::int16_t count = r.I16();
    if (count < 0) return std::nullopt;
    std::vector<DialogItemTemplate> items;
    for (std::int16_t i = 0; i < count && r.ok(); ++i) {
        DialogItemTemplate item;
        item.box = r.R();
        item.kind = r.U8();
        if (IsResCtrl(item.kind)) {
            item.procID = r.I16();
            item.value = r.I16();
            item.min = r.I16();
            item.max = r.I16();
            item.text = r.PStr();
        } else if (IsControlOrText(item.kind)) {
            item.text = r.PStr();
        } else if ((item.kind & 0x7F) == picItem || (item.kind & 0x7F) == iconItem) {
            item.resourceId = r.I16();
        }
        items.push_back(std::move(item));
    }
    return Checked(r, std::move(items));
}

std::string EncodeWindow(const WindowTemplate& t) {
    TemplateWriter w;
    w.R(t.bounds);
    w.I16(t.procID);
    w.U8(t.visible);
    w.U8(t.goAway);
    w.I32(t.refCon);
    w.PStr(t.title);
    return w.Take();
}

std::optional<WindowTemplate> DecodeWindow(std::string_view bytes) {
    TemplateReader r(bytes);
    WindowTemplate t;
    t.bounds = r.R();
    t.procID = r.I16();
    t.visible = r.U8() != 0;
    t.goAway = r.U8() != 0;
    t.refCon = r.I32();
    t.title = r.PStr();
    return Checked(r, std::move(t));
}

std::string EncodeMenu(const MenuTemplate& t) {
    TemplateWriter w;
    w.I16(t.id);
    w.PStr(t.title);
    w.I16(static_cast<std::int32_t>(t.items.size()));
    for (const auto& item : t.items) {
        w.PStr(item.text);
        w.U8(item.enabled);
        w.U8(static_cast<std::uint8_t>(item.mark));
        w.U8(static_cast<std::uint8_t>(item.key));
    }
    return w.Take();
}

std::optional<MenuTemplate> DecodeMenu(std::string_view bytes) {
    TemplateReader r(bytes);
    MenuTemplate t;
    t.id = r.I16();
    t.title = r.PStr();
    const std::int16_t count = r.I16();
    for (std::int16_t i = 0; i < count && r.ok(); ++i) {
        MenuItemTemplate item;
        item.text = r.PStr();
        item.enabled = r.U8() != 0;
        item.mark = static_cast<char>(r.U8());
        item.key = static_cast<char>(r.U8());
        t.items.push_back(std::move(item));
    }
    return Checked(r, std::move(t));
}

std::string EncodeMenuBar(const std::vector<std::int16_t>& menuIds) {
    TemplateWriter w;
    w.I16(static_cast<std::int32_t>(menuIds.size()));
    for (std::int16_t id : menuIds) w.I16(id);
    return w.Take();
}

std::optional<std::vector<std::int16_t>> DecodeMenuBar(std::string_view bytes) {
    TemplateReader r(bytes);
    const std::int16_t count = r.I16();
    std::vector<std::int16_t> ids;
    for (std::int16_t i = 0; i < count && r.ok(); ++i) ids.push_back(r.I16());
    return Checked(r, std::move(ids));
}

std::string EncodeVersion(const VersionTemplate& t) {
    TemplateWriter w;
    w.U8(t.major);
    w.U8(t.minor);
    w.U8(t.fix);
    w.PStr(t.shortText);
    w.PStr(t.longText);
    return w.Take();
}

std::optional<VersionTemplate> DecodeVersion(std::string_view bytes) {
    TemplateReader r(bytes);
    VersionTemplate t;
    t.major = r.U8();
    t.minor = r.U8();
    t.fix = r.U8();
    t.shortText = r.PStr();
    t.longText = r.PStr();
    return Checked(r, std::move(t));
}

std::string EncodePicture(const PixelMap& p) {
    TemplateWriter w;
    w.I16(p.width);
    w.I16(p.height);
    w.I16(p.depth);
    if (p.depth == 32) {
        for (std::uint32_t px : p.pixels32) w.U32(px);
    } else {
        w.I16(static_cast<std::int32_t>(p.colourTable.size()));
        for (const RGBColor& c : p.colourTable) {
            w.I16(c.red);
            w.I16(c.green);
            w.I16(c.blue);
        }
        for (std::uint8_t i : p.indices) w.U8(i);
    }
    return w.Take();
}

std::optional<PixelMap> DecodePicture(std::string_view bytes) {
    TemplateReader r(bytes);
    PixelMap p;
    p.width = r.I16();
    p.height = r.I16();
    p.depth = r.I16();
    if (p.width < 0 || p.height < 0) return std::nullopt;
    const std::size_t n = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    if (p.depth == 32) {
        if (bytes.size() < 6 + n * 4) return std::nullopt;
        p.pixels32.reserve(n);
        for (std::size_t i = 0; i < n; ++i) p.pixels32.push_back(r.U32());
    } else {
        const std::int16_t colours = r.I16();
        for (std::int16_t i = 0; i < colours && r.ok(); ++i) {
            RGBColor c;
            c.red = static_cast<std::uint16_t>(r.I16());
            c.green = static_cast<std::uint16_t>(r.I16());
            c.blue = static_cast<std::uint16_t>(r.I16());
            p.colourTable.push_back(c);
        }
        if (!r.ok() || bytes.size() < 8 + p.colourTable.size() * 6 + n) return std::nullopt;
        p.indices.reserve(n);
        for (std::size_t i = 0; i < n; ++i) p.indices.push_back(r.U8());
    }
    return Checked(r, std::move(p));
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
