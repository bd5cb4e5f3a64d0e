// The binary contract between the host and the plug-in: the entry point's
// signature, the result slot, TextBlock, HostBlock, HostValue, FieldDefList
// and array-data layouts, host service numbers and host type codes.
// Both sides (plugin/ and kivohost/) include this file; nothing here links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kivo::abi {

// ---- little-endian access to host-shared bytes -----------------------------
// Host-shared blocks are byte arrays; fields are read and written through these
// helpers, never by casting a struct over the bytes.
inline std::int16_t Get16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}
inline std::uint16_t GetU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int32_t Get32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) |
                                     (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}
inline std::uint32_t GetU32(const std::uint8_t* p) { return static_cast<std::uint32_t>(Get32(p)); }
inline void Put16(std::uint8_t* p, std::int32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::int64_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline double GetDouble(const std::uint8_t* p) {
    double d;
    std::memcpy(&d, p, sizeof d);  // x86-64: native little-endian double
    return d;
}
inline void PutDouble(std::uint8_t* p, double d) { std::memcpy(p, &d, sizeof d); }

// ---- entry point --------------------------------------------------------------
// KivoPack(selector, params, data, result)
//   params: array of native pointers, one per argument (may be null);
//           at selector -1 slot 3 (the "fourth pointer") is the HostEntry.
//   data:   written only at initialisation (1 is stored).
//   result: points at a ResultSlot.
using HostEntry = void (*)(std::int32_t negatedService, std::uint8_t* hostBlock);
using KivoPackFn = void (*)(std::int32_t selector, void** params, std::int32_t* data, void* result);
using SwapRsrcProcFn = std::uint8_t (*)(std::int32_t a, std::uint32_t resourceType, std::int32_t b,
                                        std::int32_t c);

inline constexpr int kInitialiseSelector = -1;
inline constexpr int kShutdownSelector = -2;
inline constexpr int kHostEntryArgSlot = 3;
inline constexpr int kCopiedArgPointers = 10;

// The result slot: N, B and C results are a 32-bit value at its start; for S
// results it holds a native pointer to a 256-byte length-prefixed buffer, for T
// results a native pointer to a TextBlock. The host allocates 8 bytes.
union ResultSlot {
    std::int32_t number;
    std::uint8_t* string;   // Str255: length byte + up to 255 characters
    std::uint8_t* text;     // TextBlock (6 bytes)
};
static_assert(sizeof(ResultSlot) == 8);

// ---- TextBlock: int16 length at 0, 32-bit handle at 2 -------------------------
inline constexpr std::size_t kTextBlockSize = 6;
inline constexpr std::size_t kTextBlockLength = 0;
inline constexpr std::size_t kTextBlockHandle = 2;
inline constexpr int kMaxTextBlockLength = 32767;

// ---- HostBlock (452 bytes) ----------------------------------------------------
inline constexpr std::size_t kHostBlockSize = 452;
namespace hb {
inline constexpr std::size_t Table = 0;          // int16
inline constexpr std::size_t Field = 2;          // int16
inline constexpr std::size_t RecordNumber = 4;   // int32
inline constexpr std::size_t Name = 10;          // Str255 (256 bytes)
inline constexpr std::size_t Pointer = 266;      // 32-bit reference or handle
inline constexpr std::size_t Error = 270;        // int16, 0 = success
inline constexpr std::size_t Result = 272;       // int32
inline constexpr std::size_t Result2 = 276;      // int32 (low 16 bits: version)
inline constexpr std::size_t Indexed = 280;      // int32
inline constexpr std::size_t Attributes = 284;   // uint16
inline constexpr std::size_t Real = 288;         // 10 bytes, first 8 a double
inline constexpr std::size_t DateDay = 298;      // int16
inline constexpr std::size_t DateMonth = 300;    // int16
inline constexpr std::size_t DateYear = 302;     // int16
inline constexpr std::size_t Long = 304;         // int32 (also time, GetInfo code)
inline constexpr std::size_t Integer = 308;      // int16 (also boolean, GetInfo answer)
inline constexpr std::size_t Alpha = 310;        // Str80 (81 bytes)
inline constexpr std::size_t TextLength = 392;   // int16
inline constexpr std::size_t DataHandle = 394;   // 32-bit handle
inline constexpr std::size_t Replace = 398;      // uint8
inline constexpr std::size_t RecordFlag = 400;   // int16, 0 before create/save
}  // namespace hb
inline constexpr std::uint16_t kAttrMandatory = 0x2000;
inline constexpr std::uint16_t kAttrUnique = 0x4000;
inline constexpr int kMaxAlphaLength = 80;
inline constexpr std::int16_t kNoHostEntryError = 2;

// ---- host services (the plug-in passes the negated number) ---------------------
enum class HostService : std::int16_t {
    CreateRecord = 1,
    SaveRecord = 2,
    CountTables = 9,
    CountFields = 10,
    GetTableName = 11,
    GetFieldProperties = 12,
    GetFieldValue = 17,
    SetFieldValue = 18,
    GetVariable = 19,
    SetVariable = 20,
    UseSet = 29,
    EvaluateText = 31,
    BeforeWindowEvent = 39,
    ValueToText = 47,
    FieldAtPoint = 49,
    ResolveFieldName = 50,
    GetVersion = 56,
    GetRecordNumber = 73,
    AddToSet = 74,
    CreateSet = 75,
    ClearSet = 76,
    StartProcess = 85,
    EndProcess = 86,
    GetStatusNumber = 91,
    RowTick = 93,
    CheckStop = 94,
    GetFolderRef = 115,
    GetMethodNumber = 117,
    CallMethod = 118,
    Yield = 122,
    GetPrefixedVariable = 125,
    SetPrefixedVariable = 126,
    GetInfo = 153,
    RealToDouble = 154,
    DoubleToReal = 155,
    CreateTable = 167,
};

// ---- host field type codes (HostBlock offset 272) -------------------------------
enum class FieldType : std::int16_t {
    Alpha = 0,
    Real = 1,
    Text = 2,
    Picture = 3,
    Date = 4,
    Boolean = 6,
    Subtable = 7,
    Integer = 8,
    LongInteger = 9,
    Time = 11,
    Blob = 30,
};

// ---- HostValue (260 bytes) ------------------------------------------------------
inline constexpr std::size_t kHostValueSize = 260;
enum class ValueKind : std::int8_t {
    Real = 1,
    Text = 2,
    Date = 4,
    Undefined = 5,
    Boolean = 6,
    LongInteger = 9,
    Picture = 10,
    Time = 11,
    RealArray = 14,
    IntegerArray = 15,
    LongArray = 16,
    DateArray = 17,
    TextArray = 18,
    PictureArray = 19,
    OpaqueArray = 20,
    StringArray = 21,
    BooleanArray = 22,
    String = 24,
    Blob = 30,
};
namespace hv {
inline constexpr std::size_t Kind = 0;          // int8
inline constexpr std::size_t Payload = 2;
// real: double at 2; long/time: int32 at 2; boolean: uint8 at 2
// text: int16 length at 2, handle at 4
inline constexpr std::size_t TextLength = 2;
inline constexpr std::size_t TextHandle = 4;
// date: day 2, month 4, year 6
inline constexpr std::size_t DateDay = 2;
inline constexpr std::size_t DateMonth = 4;
inline constexpr std::size_t DateYear = 6;
// picture: int32 size at 2, handle at 6; blob: handle at 6
inline constexpr std::size_t PictureSize = 2;
inline constexpr std::size_t DataHandle = 6;
// arrays: int32 count at 2, handle at 6, int16 current element at 10
inline constexpr std::size_t ArrayCount = 2;
inline constexpr std::size_t ArrayHandle = 6;
inline constexpr std::size_t ArrayCurrent = 10;
// string: int16 maximum length at 2, Str255 at 4
inline constexpr std::size_t StringMax = 2;
inline constexpr std::size_t StringText = 4;
}  // namespace hv
inline constexpr int kMethodStringMax = 255;

// ---- array data element sizes ----------------------------------------------------
// Element i of kinds 14..18 starts at i * size; kind 21 data starts with an int16
// element size and element i starts at 2 + i * size; kind 22 is one bit per
// element (bit i % 8 of byte i / 8, least significant first); 19 and 20 have no
// addressable elements. Element 0 exists but is never filled by the plug-in.
inline constexpr std::size_t kStringArrayHeader = 2;
constexpr std::size_t ArrayElementSize(ValueKind kind, bool realIs10Bytes) {
    switch (kind) {
        case ValueKind::RealArray: return realIs10Bytes ? 10 : 8;
        case ValueKind::IntegerArray: return 2;
        case ValueKind::LongArray: return 4;
        case ValueKind::DateArray: return 6;
        case ValueKind::TextArray: return 6;
        default: return 0;  // 21 reads its size from the data; 22 is bits
    }
}

// ---- FieldDefList ------------------------------------------------------------------
// int16 count, then entries of the short (host below 0x0600) or long layout.
struct FieldDefLayout {
    std::size_t entrySize, nameMax, typeOffset, alphaOffset, attrOffset;
};
inline constexpr FieldDefLayout kShortFieldDef{46, 15, 16, 18, 30};
inline constexpr FieldDefLayout kLongFieldDef{66, 31, 32, 34, 48};
inline constexpr std::size_t kFieldDefHeader = 2;
inline constexpr std::uint16_t kFieldDefBaseAttributes = 0x0400 | 0x0800 | 0x0040 | 0x0020;

// ---- versions and info codes --------------------------------------------------------
inline constexpr std::int16_t kHostVersionMethodNumbers = 0x0500;
inline constexpr std::int16_t kHostVersionLongFieldDefs = 0x0600;
inline constexpr std::int32_t kInfoReal = 0x7265616C;  // 'real'
inline constexpr std::int32_t kStartProcessMarker = -16000;
inline constexpr std::int32_t kCheckStopStop = -1;

}  // namespace kivo::abi
