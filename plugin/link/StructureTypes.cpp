// The type maps of structure transfer, each written once as a table.
#include "plugin/link/StructureTypes.h"

#include <algorithm>
#include <array>

namespace kivo {

namespace {

using abi::FieldType;

struct ExportTypeRow {
    FieldType hostType;
    ServerColumnType column;
};

// Host field type -> column type text (export). Boolean's " bit not" is
// always followed by " null", which makes it "bit not null".
constexpr std::array kExportTypes = {
    ExportTypeRow{FieldType::Alpha, {" varchar(", false}},
    ExportTypeRow{FieldType::Real, {" float", false}},
    ExportTypeRow{FieldType::Text, {" text", true}},
    ExportTypeRow{FieldType::Picture, {" image", true}},
    ExportTypeRow{FieldType::Date, {" datetime", false}},
    ExportTypeRow{FieldType::Time, {" datetime", false}},
    ExportTypeRow{FieldType::Boolean, {" bit not", true}},
    ExportTypeRow{FieldType::Integer, {" smallint", false}},
    ExportTypeRow{FieldType::LongInteger, {" int", false}},
    ExportTypeRow{FieldType::Blob, {" image", false}},
};

constexpr std::uint8_t kNullableIntegerCode = 38;
constexpr std::int32_t kLongIntegerLength = 4;

struct ImportTypeRow {
    std::uint8_t serverType;
    FieldType hostType;
};

// syscolumns type code -> host field type (import); unlisted codes are alpha.
constexpr std::array kImportTypes = {
    ImportTypeRow{34, FieldType::Picture},   // image
    ImportTypeRow{35, FieldType::Text},      // text
    ImportTypeRow{175, FieldType::Text},     // char (long form)
    ImportTypeRow{38, FieldType::Integer},   // intn of 1 or 2 bytes (by length otherwise)
    ImportTypeRow{48, FieldType::Integer},   // tinyint
    ImportTypeRow{52, FieldType::Integer},   // smallint
    ImportTypeRow{50, FieldType::Boolean},   // bit
    ImportTypeRow{56, FieldType::LongInteger},  // int
    ImportTypeRow{58, FieldType::Date},      // smalldatetime
    ImportTypeRow{61, FieldType::Date},      // datetime
    ImportTypeRow{111, FieldType::Date},     // datetimn
    ImportTypeRow{59, FieldType::Real},      // real
    ImportTypeRow{60, FieldType::Real},      // money
    ImportTypeRow{62, FieldType::Real},      // float
    ImportTypeRow{106, FieldType::Real},     // decimal
    ImportTypeRow{108, FieldType::Real},     // numeric
    ImportTypeRow{109, FieldType::Real},     // floatn
    ImportTypeRow{110, FieldType::Real},     // moneyn
    ImportTypeRow{122, FieldType::Real},     // smallmoney
};

}  // namespace

std::optional<ServerColumnType> ServerColumnTypeFor(FieldType hostType) {
    const auto row = std::find_if(kExportTypes.begin(), kExportTypes.end(),
                                  [hostType](const ExportTypeRow& r) { return r.hostType == hostType; });
    if (row == kExportTypes.end()) return std::nullopt;
    return row->column;
}

FieldType HostFieldTypeFor(std::uint8_t serverTypeCode, std::int32_t length) {
    if (serverTypeCode == kNullableIntegerCode) {
        if (length == kLongIntegerLength) return FieldType::LongInteger;
        if (length > kLongIntegerLength) return FieldType::Real;
    }
    const auto row = std::find_if(kImportTypes.begin(), kImportTypes.end(),
                                  [serverTypeCode](const ImportTypeRow& r) { return r.serverType == serverTypeCode; });
    return row == kImportTypes.end() ? FieldType::Alpha : row->hostType;
}

}  // namespace kivo
