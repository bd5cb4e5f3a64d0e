// Every host service the plug-in calls, reading and writing the HostBlock
// at the offsets of the host/plug-in contract.
#include "HostServices.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "FieldAtPoint.h"
#include "Host.h"
#include "Progress.h"
#include "ValueText.h"
#include "toolbox/Files.h"
#include "toolbox/Text.h"

namespace kivohost {

namespace abi = kivo::abi;
namespace hb = kivo::abi::hb;
using abi::HostService;

namespace {

// Carries out the plug-in's requests to the host. HostEntryPoint turns the negated number round
// and PerformService finds the function in kServiceTable; that function reads its arguments from
// the HostBlock, works on the shared Host, writes its results into the same block and returns kOk
// or kFailed for the error word. Texts in the block are Mac Roman with a length byte in front,
// while structure names are UTF-8 on the database side. Each table's current record lasts between
// calls, so a new record takes CreateRecord, then SetFieldValue for its fields, then SaveRecord.
constexpr std::int16_t kOk = 0;
constexpr std::int16_t kFailed = 1;
// Counted in Mac Roman characters, before the name is converted to UTF-8, where it may take more
// bytes.
constexpr std::size_t kMaxTableNameLength = 31;

// ---- block helpers ----------------------------------------------------------
std::string_view BlockName(const std::uint8_t* block) {
    // A view into the block, not a copy: it holds until the service writes to the name area, and
    // code that keeps the name makes a string of it.
    return {reinterpret_cast<const char*>(block + hb::Name + 1), block[hb::Name]};
}

// Writes at most max + 1 bytes and no closing zero. A text of 100 characters with max 80 gives the
// length byte 80 and its first 80 characters. `max` may not exceed 255, the most a length byte can
// tell.
void PutPString(std::uint8_t* at, std::string_view text, std::size_t max) {
    const std::size_t n = std::min(text.size(), max);
    at[0] = static_cast<std::uint8_t>(n);
    std::memcpy(at + 1, text.data(), n);
}

// A length byte above `max` is cut to it, so the read stays inside a field of max + 1 bytes.
std::string GetPString(const std::uint8_t* at, std::size_t max) {
    return std::string(reinterpret_cast<const char*>(at + 1), std::min<std::size_t>(at[0], max));
}

// Gives nullptr for a number that names no table, which the services answer with kFailed. Going
// through host.data opens the in-memory database if this is its first use.
HostTable* BlockTable(Host& host, const std::uint8_t* block) { return host.data->Table(abi::Get16(block + hb::Table)); }

// The field of the block's table and field numbers; nullptr when they name none.
const FieldDef* BlockField(HostTable* table, const std::uint8_t* block) {
    // Accepts a null table so that callers can pass BlockTable's result straight in and check
    // once.
    if (table == nullptr) return nullptr;
    const int field = abi::Get16(block + hb::Field);
    if (field < 1 || field > static_cast<int>(table->fields.size())) return nullptr;
    return &table->fields[static_cast<std::size_t>(field - 1)];
}

// Copies the handle's data, at most `limit` bytes; an invalid handle gives an empty string. The
// lock keeps the data from moving during the copy.
std::string HandleBytes(tb::Handle h, std::size_t limit) {
    if (!tb::IsValidHandle(h)) return {};
    tb::HandleLock lock(h);
    return std::string(reinterpret_cast<const char*>(lock.data()), std::min(limit, tb::GetHandleSize(h)));
}

// ---- structure -------------------------------------------------------------
std::int16_t CountFields(Host& host, std::uint8_t* block) {
    HostTable* table = BlockTable(host, block);
    if (table == nullptr) return kFailed;
    abi::Put32(block + hb::Result, static_cast<std::int64_t>(table->fields.size()));
    return kOk;
}

std::int16_t GetTableName(Host& host, std::uint8_t* block) {
    HostTable* table = BlockTable(host, block);
    if (table == nullptr) return kFailed;
    // The stored name is UTF-8 and the plug-in expects Mac Roman, so it is converted before its
    // length is counted.
    PutPString(block + hb::Name, tb::Utf8ToMacRoman(table->name), 255);
    return kOk;
}

// Reports type, length, index flag and attributes in one call. The length is 0 for types other
// than alpha, and mandatory and unique are combined as bits in the attribute word.
std::int16_t GetFieldProperties(Host& host, std::uint8_t* block) {
    const FieldDef* field = BlockField(BlockTable(host, block), block);
    if (field == nullptr) return kFailed;
    PutPString(block + hb::Name, tb::Utf8ToMacRoman(field->name), 255);
    abi::Put32(block + hb::Result, static_cast<std::int32_t>(field->type));
    abi::Put32(block + hb::Result2, field->type == FieldType::Alpha ? field->length : 0);
    abi::Put32(block + hb::Indexed, field->indexed ? 1 : 0);
    std::uint16_t attributes = 0;
    if (field->mandatory) attributes |= abi::kAttrMandatory;
    if (field->unique) attributes |= abi::kAttrUnique;
    abi::Put16(block + hb::Attributes, attributes);
    return kOk;
}

// Expects "[Table]Field" in the name area. When it names no field, both numbers are set to 0, so
// the block does not keep those of an earlier call.
std::int16_t ResolveFieldName(Host& host, std::uint8_t* block) {
    auto resolved = host.data->ResolveFieldReference(tb::MacRomanToUtf8(BlockName(block)));
    abi::Put16(block + hb::Table, resolved ? resolved->first : 0);
    abi::Put16(block + hb::Field, resolved ? resolved->second : 0);
    return resolved ? kOk : kFailed;
}

// Reads the field list from a handle: a header that starts with the count, then entries of equal
// size. The whole list is turned into FieldDefs before the database is asked, so a bad entry
// creates nothing. The handle is not disposed of here.
std::int16_t CreateTable(Host& host, std::uint8_t* block) {
    const std::string name(BlockName(block));
    const tb::Handle list = abi::GetU32(block + hb::Pointer);
    if (name.empty() || name.size() > kMaxTableNameLength || !tb::IsValidHandle(list)) return kFailed;
    // The host version set in the options decides which of two entry layouts the plug-in has used;
    // size, name length and offsets all come from the chosen one.
    const abi::FieldDefLayout& layout =
        host.options.hostVersion < abi::kHostVersionLongFieldDefs ? abi::kShortFieldDef : abi::kLongFieldDef;
    std::vector<FieldDef> fields;
    {
        // Held through the loop, because `data` points into the handle and would go stale if the
        // block moved.
        tb::HandleLock lock(list);
        const std::uint8_t* data = lock.data();
        const std::size_t size = tb::GetHandleSize(list);
        // The header must be there before the count in it can be read.
        if (size < abi::kFieldDefHeader) return kFailed;
        const int count = abi::Get16(data);
        // Checked once for all entries, before the first is read. A count below 1 is refused
        // first, since a negative one would turn into a huge size in the multiplication.
        if (count < 1 || abi::kFieldDefHeader + static_cast<std::size_t>(count) * layout.entrySize > size) return kFailed;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* entry = data + abi::kFieldDefHeader + static_cast<std::size_t>(i) * layout.entrySize;
            FieldDef field;
            field.name = tb::MacRomanToUtf8(GetPString(entry, layout.nameMax));
            const int type = entry[layout.typeOffset];
            // Unknown codes stop here, before the cast to FieldType.
            if (!IsKnownFieldType(type)) return kFailed;
            field.type = static_cast<FieldType>(type);
            // An alpha length out of range is adjusted, not refused: 0 becomes 1 and 200 becomes
            // 80. Other types leave the length at 0.
            if (field.type == FieldType::Alpha)
                field.length = std::clamp<int>(abi::Get16(entry + layout.alphaOffset), 1, abi::kMaxAlphaLength);
            const std::uint16_t attributes = abi::GetU16(entry + layout.attrOffset);
            field.mandatory = (attributes & abi::kAttrMandatory) != 0;
            field.unique = (attributes & abi::kAttrUnique) != 0;
            // The entry is read for mandatory and unique alone, so a field made this way is
            // indexed exactly when it is unique.
            field.indexed = field.unique;
            fields.push_back(std::move(field));
        }
    }
    std::string error;
    // HostData also refuses duplicate names and existing tables. Its message stays here; the
    // plug-in learns just that the call failed.
    return host.data->CreateTable(tb::MacRomanToUtf8(name), fields, error) != 0 ? kOk : kFailed;
}

// ---- records and field values ---------------------------------------------
std::int16_t GetFieldValue(Host& host, std::uint8_t* block) {
    // Copies one field of the current record into the block. Result gets the type, which tells the
    // plug-in where to find the value.
    HostTable* table = BlockTable(host, block);
    const FieldDef* field = BlockField(table, block);
    if (field == nullptr) return kFailed;
    const std::size_t index = static_cast<std::size_t>(abi::Get16(block + hb::Field) - 1);
    // Without a current record the field reads as a blank value.
    const FieldValue blank;
    // `values` is empty when there is no current record, so it may be indexed only after this
    // test. A new, unsaved record does have values and is read like any other.
    const FieldValue& v = table->current == kNoRecord ? blank : table->values[index];
    abi::Put32(block + hb::Result, static_cast<std::int32_t>(field->type));
    switch (field->type) {
        case FieldType::Alpha: PutPString(block + hb::Alpha, v.bytes, abi::kMaxAlphaLength); break;
        case FieldType::Real: abi::PutDouble(block + hb::Real, v.real); break;
        case FieldType::Text:
            // Text and its length travel separately: the length in the block, the characters in a
            // handle.
            abi::Put16(block + hb::TextLength, static_cast<std::int32_t>(v.bytes.size()));
            // Each read makes a new handle, which stays the host's and lasts until the table's
            // current record is replaced or released. The plug-in must not count on it after that.
            abi::Put32(block + hb::DataHandle, host.data->Lend(*table, v.bytes));
            break;
        case FieldType::Picture:
        // No length is put in the block for these; the size of the handle is the size of the data.
        case FieldType::Blob: abi::Put32(block + hb::DataHandle, host.data->Lend(*table, v.bytes)); break;
        case FieldType::Date:
            abi::Put16(block + hb::DateDay, v.date.day);
            abi::Put16(block + hb::DateMonth, v.date.month);
            abi::Put16(block + hb::DateYear, v.date.year);
            break;
        case FieldType::Boolean:
        // Booleans and integers share the same word of the block, as times and long integers share
        // the long below.
        case FieldType::Integer: abi::Put16(block + hb::Integer, v.number); break;
        case FieldType::LongInteger:
        case FieldType::Time: abi::Put32(block + hb::Long, v.number); break;
        // A subtable reports its type and no value, and the call still succeeds.
        default: break;
    }
    return kOk;
}

// The data handle the plug-in hands over becomes the host's: its bytes are
// kept and the handle released (unless it is one the host lent out itself).
std::string TakeData(HostTable& table, tb::Handle h, std::size_t limit) {
    // The bytes are copied out before the handle is disposed of. A lent handle is left alone
    // because the table's list owns it and would dispose of it a second time.
    std::string bytes = HandleBytes(h, limit);
    if (h != tb::kNullHandle && !HostData::IsLent(table, h)) tb::DisposeHandle(h);
    return bytes;
}

// Changes the current record in memory; SaveRecord has to follow for the change to reach the
// database. The field's own type, not one given by the plug-in, decides which part of the block is
// read.
std::int16_t SetFieldValue(Host& host, std::uint8_t* block) {
    HostTable* table = BlockTable(host, block);
    const FieldDef* field = BlockField(table, block);
    // A table without a current record has no values to write to. The field test comes first and
    // also covers a null table.
    if (field == nullptr || table->current == kNoRecord) return kFailed;
    FieldValue& v = table->values[static_cast<std::size_t>(abi::Get16(block + hb::Field) - 1)];
    switch (field->type) {
        case FieldType::Alpha:
            // Cut to the field's declared length: 15 characters for a field of length 10 keep the
            // first 10.
            v.bytes = GetPString(block + hb::Alpha, static_cast<std::size_t>(field->length));
            break;
        case FieldType::Real: v.real = abi::GetDouble(block + hb::Real); break;
        case FieldType::Text:
            // The length in the block limits what is taken: from a handle of 100 bytes with length
            // 40, 40 are kept. A negative length counts as 0 and empties the field.
            v.bytes = TakeData(*table, abi::GetU32(block + hb::DataHandle),
                               static_cast<std::size_t>(std::max<int>(0, abi::Get16(block + hb::TextLength))));
            break;
        case FieldType::Picture:
        // SIZE_MAX sets no limit, so the whole handle is taken.
        case FieldType::Blob: v.bytes = TakeData(*table, abi::GetU32(block + hb::DataHandle), SIZE_MAX); break;
        case FieldType::Date:
            v.date = HostDate{abi::Get16(block + hb::DateDay), abi::Get16(block + hb::DateMonth), abi::Get16(block + hb::DateYear)};
            break;
        // Any nonzero word becomes 1, so stored booleans hold just 0 or 1.
        case FieldType::Boolean: v.number = abi::Get16(block + hb::Integer) != 0 ? 1 : 0; break;
        case FieldType::Integer: v.number = abi::Get16(block + hb::Integer); break;
        case FieldType::LongInteger:
        case FieldType::Time: v.number = abi::Get32(block + hb::Long); break;
        default: return kFailed;
    }
    return kOk;
}

std::int16_t CreateRecord(Host& host, std::uint8_t* block) {
    HostTable* table = BlockTable(host, block);
    if (table == nullptr) return kFailed;
    // The new record replaces the current one, saved or not, and the fields start blank.
    host.data->NewRecord(*table);
    return kOk;
}

std::int16_t SaveRecord(Host& host, std::uint8_t* block) {
    HostTable* table = BlockTable(host, block);
    std::string error;
    // A missing table is tested first, so the database call gets a real one. The message in
    // `error` goes no further; a duplicate in a unique field looks the same to the plug-in as any
    // other failure.
    return table != nullptr && host.data->SaveRecord(*table, error) ? kOk : kFailed;
}

std::int16_t GetRecordNumber(Host& host, std::uint8_t* block) {
    HostTable* table = BlockTable(host, block);
    if (table == nullptr) return kFailed;
    // Passes the host's own markers through: -1 when there is no current record, -3 when it has
    // not been saved yet.
    abi::Put32(block + hb::RecordNumber, table->current);
    return kOk;
}

// ---- sets ------------------------------------------------------------------
std::int16_t CreateSet(Host& host, std::uint8_t* block) {
    HostTable* table = BlockTable(host, block);
    if (table == nullptr) return kFailed;
    // Set names are used as the block's Mac Roman bytes, here and in the other set services, so
    // the same name finds the same set. An existing set of that name is emptied.
    host.data->CreateSet(table->number, std::string(BlockName(block)));
    return kOk;
}

std::int16_t AddToSet(Host& host, std::uint8_t* block) {
    HostTable* table = BlockTable(host, block);
    if (table == nullptr) return kFailed;
    // The pointer field goes both ways: 0 on the way in selects the set by name, and the reference
    // that comes back can be passed next time to select the set directly.
    tb::Handle reference = host.data->AddToSet(*table, abi::GetU32(block + hb::Pointer), std::string(BlockName(block)));
    // Written on failure too, where it becomes 0.
    abi::Put32(block + hb::Pointer, reference);
    return reference != tb::kNullHandle ? kOk : kFailed;
}

std::int16_t UseSet(Host& host, std::uint8_t* block) {
    HostTable* table = BlockTable(host, block);
    // Succeeds when the set exists and belongs to the block's table, even if it is empty; the
    // table then has an empty selection and no current record.
    return table != nullptr && host.data->UseSet(*table, std::string(BlockName(block))) ? kOk : kFailed;
}

std::int16_t ClearSet(Host& host, std::uint8_t* block) {
    // Takes no table, and an unknown name also succeeds.
    host.data->ClearSet(std::string(BlockName(block)));
    return kOk;
}

// ---- variables -------------------------------------------------------------
std::int16_t GetVariable(Host& host, std::uint8_t* block, bool prefixed) {
    // The pointer field holds a 32-bit reference to the caller's value record, not an address, so
    // it has to be translated before use. Results go into that record, not into the block.
    auto* out = static_cast<std::uint8_t*>(tb::AddressFromRef(abi::GetU32(block + hb::Pointer)));
    if (out == nullptr) return kFailed;
    const std::string_view name = BlockName(block);
    const Variable* v = prefixed ? host.variables->FindPrefixed(name) : host.variables->Find(name);
    if (v == nullptr) {
        // Marks the record as undefined in addition to failing, so the caller does not take its
        // old contents for the variable's value.
        SetKind(out, ValueKind::Undefined);
        return kFailed;
    }
    // The stored record is copied byte for byte, so nothing in it is converted for the caller.
    std::memcpy(out, v->record.data(), abi::kHostValueSize);
    return kOk;
}

// The kinds SetVariable may store: the simple ones listed, and whatever IsArrayKind accepts.
bool IsVariableKind(ValueKind kind) {
    switch (kind) {
        case ValueKind::Real:
        case ValueKind::Text:
        case ValueKind::Date:
        case ValueKind::Boolean:
        case ValueKind::LongInteger:
        case ValueKind::Picture:
        case ValueKind::Time:
        case ValueKind::String:
        case ValueKind::Blob: return true;
        default: return IsArrayKind(kind);
    }
}

std::int16_t SetVariable(Host& host, std::uint8_t* block, bool prefixed) {
    const auto* in = static_cast<const std::uint8_t*>(tb::AddressFromRef(abi::GetU32(block + hb::Pointer)));
    const std::string_view name = BlockName(block);
    // The null test stands first because KindOf reads the record. An empty name could not be told
    // apart from no name, so it is refused.
    if (in == nullptr || name.empty() || !IsVariableKind(KindOf(in))) return kFailed;
    // Takes a copy of the caller's record, of the fixed record size, before it is stored.
    const RecordBytes record(in, abi::kHostValueSize);
    host.variables->Store(prefixed ? host.variables->PrefixedStoreName(name) : name, record);
    return kOk;
}

// ---- values and reals ------------------------------------------------------
std::int16_t ValueToText(std::uint8_t* block) {
    // The format matters for dates and times; numbers ignore it. Result holds the type of the
    // value and Result2 this format.
    const std::int32_t format = abi::Get32(block + hb::Result2);
    std::string text;
    switch (static_cast<FieldType>(abi::Get32(block + hb::Result))) {
        case FieldType::Real: text = FormatHostReal(abi::GetDouble(block + hb::Real)); break;
        case FieldType::Date:
            text = FormatHostDate(HostDate{abi::Get16(block + hb::DateDay), abi::Get16(block + hb::DateMonth),
                                           abi::Get16(block + hb::DateYear)},
                                  format);
            break;
        case FieldType::Integer: text = std::to_string(abi::Get16(block + hb::Integer)); break;
        case FieldType::LongInteger: text = std::to_string(abi::Get32(block + hb::Long)); break;
        case FieldType::Time: text = FormatHostTime(abi::Get32(block + hb::Long), format); break;
        // Types that are texts already, or have no text form here, fail before the block is
        // changed.
        default: return kFailed;
    }
    PutPString(block + hb::Alpha, text, abi::kMaxAlphaLength);
    return kOk;
}

// Reversing eight bytes twice restores them, so one function serves both RealToDouble and
// DoubleToReal. The value 1.0 is 3F F0 followed by six zero bytes in big-endian order, and six
// zero bytes followed by F0 3F after the swap.
std::int16_t ConvertReal(Host& host, std::uint8_t* block) {
    // 8-byte host reals are big-endian: both directions swap; 10-byte reals hold a native double.
    if (!host.realIs10Bytes()) SwapDoubleBytes(block + hb::Real);
    return kOk;
}

std::int16_t GetInfo(Host& host, std::uint8_t* block) {
    // Answers one question, the size of a real; other selectors fail and leave the block alone.
    if (abi::Get32(block + hb::Long) != abi::kInfoReal) return kFailed;
    abi::Put16(block + hb::Integer, host.options.realSize);
    return kOk;
}

// ---- processes -------------------------------------------------------------
std::int16_t StartProcess(Host& host, std::uint8_t* block) {
    // A reference that gives no address starts nothing, and the process number stays 0.
    void* procedure = tb::AddressFromRef(abi::GetU32(block + hb::Pointer));
    std::int32_t number = 0;
    if (procedure != nullptr)
        number = host.processes->Start(reinterpret_cast<ProcessProcedure>(procedure),
                                       tb::MacRomanToUtf8(GetPString(block + hb::Alpha, abi::kMaxAlphaLength)));
    // Number 0 means that no process was started, and it is written in that case as well.
    abi::Put32(block + hb::Result, number);
    return number != 0 ? kOk : kFailed;
}

// The --prefs folder as a folder reference, the folder created when missing.
std::int16_t GetFolderRef(Host& host, std::uint8_t* block) {
    std::error_code ec;
    // The error_code forms report trouble without throwing, so no exception leaves the service
    // this way. A folder that already exists is not an error.
    std::filesystem::create_directories(host.options.prefs, ec);
    if (ec || !std::filesystem::is_directory(host.options.prefs, ec)) return kFailed;
    // The reference is made from an absolute path without "." or ".." parts: with /work as the
    // current folder, "a/../prefs" becomes /work/prefs. It then does not depend on the current
    // folder.
    const std::string folder = std::filesystem::absolute(host.options.prefs, ec).lexically_normal().string();
    const tb::FolderRef ref = tb::FolderRefForPath(folder);
    if (ref == 0) return kFailed;
    abi::Put32(block + hb::Result, ref);
    return kOk;
}

// ---- the services by number ----------------------------------------------------
using Service = std::int16_t (*)(Host& host, std::uint8_t* block);

std::int16_t CountTables(Host& host, std::uint8_t* block) {
    abi::Put32(block + hb::Result, host.data->TableCount());
    return kOk;
}
// The table of services needs functions of one signature, so these four wrappers fix the
// `prefixed` argument of GetVariable and SetVariable.
std::int16_t GetPlainVariable(Host& host, std::uint8_t* block) { return GetVariable(host, block, false); }
std::int16_t SetPlainVariable(Host& host, std::uint8_t* block) { return SetVariable(host, block, false); }
std::int16_t GetPrefixedVariable(Host& host, std::uint8_t* block) { return GetVariable(host, block, true); }
std::int16_t SetPrefixedVariable(Host& host, std::uint8_t* block) { return SetVariable(host, block, true); }
// For a service the host has nothing to do for: it reports success and leaves the block as it is.
std::int16_t Succeed(Host&, std::uint8_t*) { return kOk; }
std::int16_t ValueToTextService(Host&, std::uint8_t* block) { return ValueToText(block); }
std::int16_t GetVersion(Host& host, std::uint8_t* block) {
    // The same option that selects the field list layout in CreateTable, so the version told to
    // the plug-in and the layout expected from it agree.
    abi::Put32(block + hb::Result2, host.options.hostVersion);
    return kOk;
}
std::int16_t EndProcess(Host& host, std::uint8_t*) {
    host.processes->MarkEnding();
    return kOk;
}
std::int16_t GetStatusNumber(Host&, std::uint8_t* block) {
    // There is no other status here, so the answer is 0 each time.
    abi::Put32(block + hb::Result, 0);
    return kOk;
}
std::int16_t CheckStop(Host& host, std::uint8_t* block) {
    // The host does not interrupt the plug-in here; it answers when asked, with 0 as long as no
    // stop was requested.
    abi::Put32(block + hb::Result2, host.processes->StopRequested() ? abi::kCheckStopStop : 0);
    return kOk;
}
std::int16_t GetMethodNumber(Host& host, std::uint8_t* block) {
    abi::Put32(block + hb::Result, host.methods.Number(BlockName(block)));
    return kOk;
}
std::int16_t RowTickService(Host& host, std::uint8_t*) {
    CountRow(host);
    return kOk;
}
std::int16_t YieldService(Host& host, std::uint8_t*) {
    // Hands control to the process scheduler; the block carries nothing in or out.
    host.processes->Yield();
    return kOk;
}

// Pairs a service number with its function, so the list below can be read and changed without
// counting positions.
struct ServiceEntry {
    HostService number;
    Service perform;
};
// The order is free, because MakeServiceTable places each entry by its number.
constexpr ServiceEntry kServices[] = {
    {HostService::CreateRecord, &CreateRecord},
    {HostService::SaveRecord, &SaveRecord},
    {HostService::CountTables, &CountTables},
    {HostService::CountFields, &CountFields},
    {HostService::GetTableName, &GetTableName},
    {HostService::GetFieldProperties, &GetFieldProperties},
    {HostService::GetFieldValue, &GetFieldValue},
    {HostService::SetFieldValue, &SetFieldValue},
    {HostService::GetVariable, &GetPlainVariable},
    {HostService::SetVariable, &SetPlainVariable},
    {HostService::GetPrefixedVariable, &GetPrefixedVariable},
    {HostService::SetPrefixedVariable, &SetPrefixedVariable},
    {HostService::UseSet, &UseSet},
    {HostService::EvaluateText, &EvaluateTextService},
    {HostService::BeforeWindowEvent, &Succeed},
    {HostService::ValueToText, &ValueToTextService},
    {HostService::FieldAtPoint, &FieldAtPointService},
    {HostService::ResolveFieldName, &ResolveFieldName},
    {HostService::GetVersion, &GetVersion},
    {HostService::GetRecordNumber, &GetRecordNumber},
    {HostService::AddToSet, &AddToSet},
    {HostService::CreateSet, &CreateSet},
    {HostService::ClearSet, &ClearSet},
    {HostService::StartProcess, &StartProcess},
    {HostService::EndProcess, &EndProcess},
    {HostService::GetStatusNumber, &GetStatusNumber},
    {HostService::RowTick, &RowTickService},
    {HostService::CheckStop, &CheckStop},
    {HostService::GetFolderRef, &GetFolderRef},
    {HostService::GetMethodNumber, &GetMethodNumber},
    {HostService::CallMethod, &CallMethodService},
    {HostService::Yield, &YieldService},
    {HostService::GetInfo, &GetInfo},
    {HostService::RealToDouble, &ConvertReal},
    {HostService::DoubleToReal, &ConvertReal},
    {HostService::CreateTable, &CreateTable},
};

// The services above by number (a number without a service holds nullptr).
constexpr std::size_t kServiceNumbers = static_cast<std::size_t>(HostService::CreateTable) + 1;
// Turns the list into an array indexed by number. Its size comes from CreateTable, so that must
// remain the highest number: an entry above it would index past the array and stop the
// compilation. Of two entries with the same number, the later one counts.
constexpr std::array<Service, kServiceNumbers> MakeServiceTable() {
    std::array<Service, kServiceNumbers> table{};
    for (const ServiceEntry& entry : kServices) table[static_cast<std::size_t>(entry.number)] = entry.perform;
    return table;
}
// Built at compile time, so a service call costs one array lookup.
constexpr std::array<Service, kServiceNumbers> kServiceTable = MakeServiceTable();

}  // namespace

std::int16_t PerformService(Host& host, std::int32_t service, std::uint8_t* block) {
    // As an unsigned number a negative service becomes very large, -1 for example 4294967295, so
    // the one comparison below rejects negative and too large numbers alike.
    const auto number = static_cast<std::uint32_t>(service);
    const Service perform = number < kServiceNumbers ? kServiceTable[number] : nullptr;
    // A gap in the numbering holds nullptr and fails like a number out of range.
    return perform != nullptr ? perform(host, block) : kFailed;
}

// The plug-in passes service numbers negated: -5 asks for service 5.
void HostEntryPoint(std::int32_t negatedService, std::uint8_t* block) {
    // Without a block there is nowhere to put an error, so the call simply returns.
    if (block == nullptr) return;
    const std::int16_t error = PerformService(TheHost(), -negatedService, block);
    // Written after the service has finished, so the error word belongs to this call whatever the
    // block held before.
    abi::Put16(block + hb::Error, error);
}

}  // namespace kivohost
