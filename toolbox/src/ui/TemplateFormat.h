// Binary layouts of the user-interface resources, shared by the resource
// compiler (which writes them) and the dialog manager (which reads them).
// All numbers little-endian; texts length-prefixed (Mac OS Roman); a
// rectangle is top, left, bottom, right as int16.
//
//   'DLOG'  rect bounds, i16 procID, u8 visible, u8 goAway, i32 refCon,
//           i16 itemsId, pstring title
//   'ALRT'  rect bounds, i16 itemsId, u16 stages
//   'DITL'  i16 count, then per item: rect box, u8 kind (with itemDisable),
//           then by kind: texts and buttons/check/radio: pstring;
//           ctrlItem+resCtrl: i16 procID, i16 value, i16 min, i16 max,
//           pstring title; picture and icon: i16 id; user item: nothing
//   'WIND'  rect bounds, i16 procID, u8 visible, u8 goAway, i32 refCon, pstring title
//   'MENU'  i16 id, pstring title, i16 count, per item: pstring text,
//           u8 enabled, u8 mark, u8 command key
//   'MBAR'  i16 count, i16 menu ids
//   'vers'  u8 major, u8 minor, u8 fix, pstring short text, pstring long text
//   'PICT'  i16 width, i16 height, i16 depth (8 or 32); depth 32: width *
//           height u32 0x00RRGGBB; depth 8: i16 colour count, per colour
//           u16 red, green, blue, then width * height u8 indices
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolbox/Dialogs.h"
#include "toolbox/Resources.h"
#include "toolbox/Quickdraw.h"
#include "toolbox/Windows.h"

namespace tb::detail {

inline constexpr ResType kDialogType = FourCC("DLOG");
inline constexpr ResType kAlertType = FourCC("ALRT");
inline constexpr ResType kItemListType = FourCC("DITL");
inline constexpr ResType kWindowType = FourCC("WIND");
inline constexpr ResType kMenuType = FourCC("MENU");
inline constexpr ResType kMenuBarType = FourCC("MBAR");
inline constexpr ResType kVersionType = FourCC("vers");
inline constexpr ResType kPictureType = FourCC("PICT");

struct AlertTemplate {
    Rect bounds;
    std::int16_t itemsId = 0;
    std::uint16_t stages = 0;
};
struct MenuItemTemplate {
    std::string text;
    bool enabled = true;
    char mark = 0;
    char key = 0;
};
struct MenuTemplate {
    std::int16_t id = 0;
    std::string title;
    std::vector<MenuItemTemplate> items;
};
struct VersionTemplate {
    std::uint8_t major = 0, minor = 0, fix = 0;
    std::string shortText, longText;
};

// Each layout above is written once, as a function of an archive that
// either writes the fields (Writer) or reads them into place (Reader).
class Writer {
public:
    void U8(const std::uint8_t& v) { bytes_ += static_cast<char>(v); }
    void Flag(const bool& v) { U8(v ? 1 : 0); }
    void Char(const char& v) { bytes_ += v; }
    void I16(const std::int16_t& v) { Raw16(static_cast<std::uint16_t>(v)); }
    void U16(const std::uint16_t& v) { Raw16(v); }
    void I32(const std::int32_t& v) { Raw16(static_cast<std::uint16_t>(v)); Raw16(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16)); }
    void U32(const std::uint32_t& v) { I32(static_cast<std::int32_t>(v)); }
    void PStr(const std::string& s);  // cut to 255
    void R(const Rect& r) { I16(r.top); I16(r.left); I16(r.bottom); I16(r.right); }
    std::string Take() { return std::move(bytes_); }
    static constexpr bool kReading = false;
private:
    void Raw16(std::uint16_t v) { bytes_ += static_cast<char>(v & 0xFF); bytes_ += static_cast<char>(v >> 8); }
    std::string bytes_;
};
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    void U8(std::uint8_t& v) { v = Byte(); }
    void Flag(bool& v) { v = Byte() != 0; }
    void Char(char& v) { v = static_cast<char>(Byte()); }
    void I16(std::int16_t& v) { v = static_cast<std::int16_t>(Raw16()); }
    void U16(std::uint16_t& v) { v = Raw16(); }
    void I32(std::int32_t& v) { const std::uint32_t lo = Raw16(); v = static_cast<std::int32_t>(lo | (static_cast<std::uint32_t>(Raw16()) << 16)); }
    void U32(std::uint32_t& v) { std::int32_t s = 0; I32(s); v = static_cast<std::uint32_t>(s); }
    void PStr(std::string& s);
    void R(Rect& r) { I16(r.top); I16(r.left); I16(r.bottom); I16(r.right); }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    static constexpr bool kReading = true;
private:
    std::uint8_t Byte();
    std::uint16_t Raw16() { const std::uint16_t lo = Byte(); return static_cast<std::uint16_t>(lo | (Byte() << 8)); }
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

std::string EncodeDialog(const DialogTemplate& t);
std::optional<DialogTemplate> DecodeDialog(std::string_view bytes);
std::string EncodeAlert(const AlertTemplate& t);
std::optional<AlertTemplate> DecodeAlert(std::string_view bytes);
std::string EncodeItems(const std::vector<DialogItemTemplate>& items);
std::optional<std::vector<DialogItemTemplate>> DecodeItems(std::string_view bytes);
std::string EncodeWindow(const WindowTemplate& t);
std::optional<WindowTemplate> DecodeWindow(std::string_view bytes);
std::string EncodeMenu(const MenuTemplate& t);
std::optional<MenuTemplate> DecodeMenu(std::string_view bytes);
std::string EncodeMenuBar(const std::vector<std::int16_t>& menuIds);
std::optional<std::vector<std::int16_t>> DecodeMenuBar(std::string_view bytes);
std::string EncodeVersion(const VersionTemplate& t);
std::optional<VersionTemplate> DecodeVersion(std::string_view bytes);
std::string EncodePicture(const PixelMap& p);
std::optional<PixelMap> DecodePicture(std::string_view bytes);

// A resource's bytes through the resource chain; nullopt when missing.
std::optional<std::string> LoadResourceBytes(ResType type, std::int16_t id);

}  // namespace tb::detail
