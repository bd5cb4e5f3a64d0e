// FetchIntoArrays in its documented steps: send or continue, prepare the
// targets, the row loop (regular and compute rows, row limit), trim, and
// hand the filled data to the host. Each target's new data stays locked
// between growths so a stored element is written through a cached address.
#include "plugin/dblib/ArrayFetch.h"

#include <algorithm>
#include <array>
#include <optional>

#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/dblib/ResultLoop.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/CallHost.h"
#include "plugin/host/HostArrays.h"
#include "plugin/host/HostRecords.h"
#include "plugin/host/HostVariables.h"
#include "plugin/host/ValueConversion.h"

namespace kivo {

namespace {

using abi::FieldType;
using abi::ValueKind;

constexpr std::int16_t kFetchFailed = -1;
constexpr std::int32_t kGrowthElements = 100;
constexpr int kBitsPerByte = 8;
constexpr std::int16_t kCurrentElementNone = -1;
constexpr std::uint8_t kFillerByte = 0;

// Element size of the new data and conversion target, by array kind. Real
// arrays take the host's real size, and with 8-byte host reals each double
// is put into the host's form, so the host reads them like any real array.
struct ArrayGeometry {
    ValueKind kind;
    std::int16_t elementSize;  // 0: decided when the target is prepared
    FieldType hostType;
};
constexpr std::array<ArrayGeometry, 8> kArrayGeometry = {{
    {ValueKind::RealArray, 0, FieldType::Real},  // the host's real size
    {ValueKind::IntegerArray, 2, FieldType::Integer},
    {ValueKind::LongArray, 4, FieldType::LongInteger},
    {ValueKind::DateArray, 6, FieldType::Date},
    {ValueKind::TextArray, 6, FieldType::Text},
    {ValueKind::PictureArray, 8, FieldType::Picture},
    {ValueKind::StringArray, 0, FieldType::Alpha},  // read from the variable's data
    {ValueKind::BooleanArray, 1, FieldType::Boolean},  // packed into bits at the end
}};

std::optional<ArrayGeometry> GeometryOf(std::int8_t kind) {
    for (const ArrayGeometry& row : kArrayGeometry)
        if (KindCode(row.kind) == kind) return row;
    return std::nullopt;
}

bool IsStringArray(const ArrayTarget& target) { return target.value.kind() == KindCode(ValueKind::StringArray); }
bool IsRealArray(const ArrayTarget& target) { return target.value.kind() == KindCode(ValueKind::RealArray); }
std::size_t DataHeader(const ArrayTarget& target) { return IsStringArray(target) ? abi::kStringArrayHeader : 0; }

// ---- the new data of a target ----------------------------------------------------

void LockData(ArrayTarget& target) {
    tb::HLock(target.data);
    target.address = tb::HandleAddress(target.data);
}

void UnlockData(ArrayTarget& target) {
    if (target.address == nullptr) return;
    tb::HUnlock(target.data);
    target.address = nullptr;
}

// A locked block grows in place while its buffer has room; only a growth
// that must move it unlocks it.
[[gnu::noinline]] bool ResizeData(ArrayTarget& target, std::size_t bytes) {
    if (target.address != nullptr) {
        if (tb::SetHandleSize(target.data, bytes)) {
            target.capacity = bytes;
            return true;
        }
        if (tb::MemError() != tb::memLockedErr) return false;
    }
    UnlockData(target);
    const bool resized = tb::SetHandleSize(target.data, bytes);
    LockData(target);
    if (resized) target.capacity = bytes;
    return resized;
}

// The text handles that the elements of a text array's new data own.
void ReleaseElementTexts(ArrayTarget& target) {
    if (target.value.kind() != KindCode(ValueKind::TextArray) || target.address == nullptr) return;
    const auto size = static_cast<std::size_t>(target.elementSize);
    for (std::size_t at = size; at + size <= static_cast<std::size_t>(target.bytesUsed); at += size)
        tb::DisposeHandle(static_cast<tb::Handle>(abi::Get32(target.address + at + abi::kTextBlockHandle)));
}

void ReleaseNewData(ArrayTarget& target) {
    if (target.address == nullptr) LockData(target);
    ReleaseElementTexts(target);
    UnlockData(target);
    tb::DisposeHandle(target.data);
    target.data = tb::kNullHandle;
}

// Releases the new data of every target still holding some when it goes.
class NewDataOwner {
public:
    explicit NewDataOwner(ArrayTargetList& targets) : targets_(targets) {}
    ~NewDataOwner() {
        for (ArrayTarget& target : targets_)
            if (target.data != tb::kNullHandle) ReleaseNewData(target);
    }
    NewDataOwner(const NewDataOwner&) = delete;
    NewDataOwner& operator=(const NewDataOwner&) = delete;

private:
    ArrayTargetList& targets_;
};

// ---- preparing a target -----------------------------------------------------------

// The element size a string array's data starts with; 0 without data.
std::int16_t StringElementSize(const HostValue& value) {
    const tb::Handle data = ReadArrayHeader(value).data;
    if (tb::GetHandleSize(data) < abi::kStringArrayHeader) return 0;
    tb::HandleLock lock(data);
    return abi::Get16(lock.data());
}

bool ReadTargetVariable(PluginContext& context, ArrayTarget& target) {
    HostBlock block;
    SetBlockName(block, target.name);
    const tb::ScopedRef valueRef(target.value.data());
    abi::Put32(block.data() + abi::hb::Pointer, valueRef.get());
    GetVariable(context, block);
    return block.error() == 0;
}

// Reads the variable and gives the target new data holding element 0 alone.
bool PrepareArrayTarget(PluginContext& context, ArrayTarget& target) {
    if (!ReadTargetVariable(context, target)) {  // no variable of that name
        ReportPluginMessage(context, query::kMsgNoSuchHostObject, kSeverityBadHostObject);
        return false;
    }
    const std::optional<ArrayGeometry> geometry = GeometryOf(target.value.kind());
    std::int16_t elementSize = geometry ? geometry->elementSize : 0;
    if (geometry && IsStringArray(target)) elementSize = StringElementSize(target.value);
    if (geometry && IsRealArray(target))
        elementSize = static_cast<std::int16_t>(abi::ArrayElementSize(ValueKind::RealArray, context.realIs10Bytes));
    if (elementSize <= 0) {
        ReportPluginMessage(context, query::kAlertNotAnArrayTarget, kSeverityError);
        return false;
    }
    const std::size_t bytes = DataHeader(target) + static_cast<std::size_t>(elementSize);
    target.data = tb::NewHandle(bytes);
    if (target.data == tb::kNullHandle) {
        ReportPluginMessage(context, query::kAlertNoMemoryForArray, kSeverityError);
        return false;
    }
    target.elementSize = elementSize;
    target.hostReals = IsRealArray(target) && !context.realIs10Bytes;
    target.hostType = static_cast<std::int16_t>(geometry->hostType);
    target.bytesUsed = static_cast<std::int32_t>(bytes);
    target.capacity = bytes;
    LockData(target);
    if (IsStringArray(target)) abi::Put16(target.address, elementSize);
    return true;
}

// ---- storing elements ------------------------------------------------------------------

struct SourceValue {
    int type;
    const BYTE* data;
    DBINT length;
};
constexpr SourceValue kFiller{SYBCHAR, &kFillerByte, 1};

// The address of one more element at the end of the data; room for the
// next 100 elements is made whenever the data is full. nullptr when the
// data cannot grow.
inline std::uint8_t* NextElement(ArrayTarget& target) {
    const auto size = static_cast<std::size_t>(target.elementSize);
    const auto used = static_cast<std::size_t>(target.bytesUsed);
    if (used + size > target.capacity && !ResizeData(target, used + kGrowthElements * size)) return nullptr;
    target.bytesUsed += target.elementSize;
    return target.address + used;
}

// Appends one element converted from `source`; false when the data cannot
// grow or the element's text cannot be stored. `direct`, when given, is the
// conversion chosen for the source's column; `realBlock` carries the host's
// real conversions (the caller's, reused).
inline bool StoreArrayElement(PluginContext& context, ArrayTarget& target, const SourceValue& source,
                              HostBlock& realBlock, DirectConversion direct = nullptr) {
    std::uint8_t* element = NextElement(target);
    if (element == nullptr) return false;
    if (direct != nullptr)
        direct(source.data, source.length, element, target.elementSize);
    else if (ConvertServerValueChecked(context, static_cast<std::int16_t>(source.type), source.data, source.length,
                                       target.hostType, element, target.elementSize) == Conversion::NoMemory)
        return false;
    if (target.hostReals) DoubleToRealElement(context, abi::GetDouble(element), element, realBlock);
    return true;
}

// ---- the fetch -----------------------------------------------------------------------

bool MoreRows(const DbFunctionTable& db, DBPROCESS* dbproc) {
    return db.dbmorerows != nullptr && db.dbmorerows(dbproc) == SUCCEED;
}

// Step 1: a new result from `query`, or the pending one.
bool StartResult(PluginContext& context, DBPROCESS* dbproc, std::string_view queryText) {
    const DbFunctionTable& db = *context.db;
    if (!queryText.empty())
        return SendCommandText(context, dbproc, queryText) == SUCCEED && ExecuteBatch(context, dbproc, true) == SUCCEED &&
               ReadResults(context, dbproc) == SUCCEED;
    if (MoreRows(db, dbproc)) return true;
    return db.dbmorecmds(dbproc) == SUCCEED && ReadResults(context, dbproc) == SUCCEED;
}

// How the row loop ended.
enum class LoopEnd { Rows, Failed, RowStoreFailed, ComputeStoreFailed };

class RowLoop {
public:
    RowLoop(PluginContext& context, DBPROCESS* dbproc, ArrayTargetList& targets, std::size_t count)
        : context_(context), db_(*context.db), dbproc_(dbproc), targets_(targets), count_(count) {
        columns_.reserve(count);
        for (std::size_t c = 0; c < count; ++c) {
            const int type = db_.dbcoltype(dbproc, static_cast<int>(c + 1));
            const auto code = static_cast<std::int16_t>(type);
            columns_.push_back({&targets[c], type, FixedValueLength(code), DirectConversionFor(code, targets[c].hostType)});
        }
    }

    // Step 4.
    LoopEnd run() {
        const std::int32_t rowLimit = context_.options.rowLimit;
        std::int32_t steps = 0;
        for (;;) {
            RowTick(context_, tickBlock_);
            const STATUS status = ReadRow(context_, dbproc_);
            if (status == REG_ROW) {
                if (!storeRow()) return LoopEnd::RowStoreFailed;
            } else if (status > 0) {
                if (!storeComputeRow(status)) return LoopEnd::ComputeStoreFailed;
            }
            if (rowLimit != 0 && ++steps == rowLimit) {
                // A page that ends on the last row, regular or compute, leaves nothing pending.
                if ((status == REG_ROW || status > 0) && !MoreRows(db_, dbproc_)) CanQuery(context_, dbproc_);
                return LoopEnd::Rows;
            }
            if (status == NO_MORE_ROWS || status == BUF_FULL) return LoopEnd::Rows;
            if (status == FAIL) return LoopEnd::Failed;
        }
    }

    std::int32_t rows() const { return rows_; }

private:
    // A regular row's values; the length of a fixed-length type's value
    // follows from whether there is data (see FixedValueLength).
    bool storeRow() {
        int column = 0;
        for (const ColumnPlan& plan : columns_) {
            ++column;
            const BYTE* data = db_.dbdata(dbproc_, column);
            const DBINT length = ValueLength(plan.fixedLength, data, [&] { return db_.dbdatlen(dbproc_, column); });
            if (!StoreArrayElement(context_, *plan.target, {plan.type, data, length}, realBlock_, plan.direct))
                return false;
        }
        ++rows_;
        return true;
    }

    // Each compute column adds one element to every array: its value in the
    // array of the column it computes over, the filler in the others.
    bool storeComputeRow(int computeId) {
        bool stored = true;
        const int alts = db_.dbnumalts(dbproc_, computeId);
        for (int alt = 1; alt <= alts; ++alt) {
            const int over = db_.dbaltcolid(dbproc_, computeId, alt);
            for (std::size_t c = 0; c < count_; ++c) {
                const SourceValue source =
                    over == static_cast<int>(c + 1)
                        ? SourceValue{db_.dbalttype(dbproc_, computeId, alt), db_.dbadata(dbproc_, computeId, alt),
                                      db_.dbadlen(dbproc_, computeId, alt)}
                        : kFiller;
                stored = StoreArrayElement(context_, targets_[c], source, realBlock_) && stored;
            }
            ++rows_;
        }
        return stored;
    }

    PluginContext& context_;
    const DbFunctionTable& db_;
    DBPROCESS* dbproc_;
    ArrayTargetList& targets_;
    std::size_t count_;
    // What the loop needs of each regular column, decided once.
    struct ColumnPlan {
        ArrayTarget* target;
        int type;
        std::int32_t fixedLength;  // 0: the length is asked for
        DirectConversion direct;   // nullptr: the general conversion
    };
    std::vector<ColumnPlan> columns_;
    std::int32_t rows_ = 0;
    HostBlock tickBlock_;  // the loop's own blocks for its row ticks and real conversions
    HostBlock realBlock_;
};

// Step 5: element 0 plus `rows` elements (plus the size word).
void TrimData(ArrayTarget& target, std::int32_t rows) {
    UnlockData(target);
    const std::size_t bytes =
        DataHeader(target) + static_cast<std::size_t>(rows + 1) * static_cast<std::size_t>(target.elementSize);
    tb::SetHandleSize(target.data, bytes);
    target.capacity = bytes;
}

// Step 7 for one target: the filled data replaces the variable's.
bool HandToHost(PluginContext& context, ArrayTarget& target, std::int32_t rows) {
    if (target.value.kind() == KindCode(ValueKind::BooleanArray)) PackBooleanArray(target.data, rows);
    std::uint8_t* value = target.value.data();
    abi::Put32(value + abi::hv::ArrayCount, rows);
    abi::Put32(value + abi::hv::ArrayHandle, target.data);
    abi::Put16(value + abi::hv::ArrayCurrent, kCurrentElementNone);
    HostBlock block;
    SetBlockName(block, target.name);
    const tb::ScopedRef valueRef(value);
    abi::Put32(block.data() + abi::hb::Pointer, valueRef.get());
    block.bytes[abi::hb::Replace] = 1;
    SetVariable(context, block);
    return block.error() == 0;
}

}  // namespace

ArrayTargetList BuildArrayTargetList(const std::vector<std::string_view>& names, std::size_t maxTargets) {
    ArrayTargetList targets;
    targets.reserve(std::min(names.size(), maxTargets));
    for (const std::string_view name : names) {
        if (name.empty() || targets.size() == maxTargets) break;
        ArrayTarget& target = targets.emplace_back();
        target.name = std::string(name.substr(0, kMaxArrayTargetName));
    }
    return targets;
}

std::int16_t FetchIntoArrays(PluginContext& context, DBPROCESS* dbproc, std::string_view queryText,
                             ArrayTargetList& targets) {
    const DbFunctionTable& db = *context.db;
    if (!StartResult(context, dbproc, queryText)) return kFetchFailed;                           // 1
    const std::size_t columns = static_cast<std::size_t>(std::max(db.dbnumcols(dbproc), 0)); // 2
    if (columns == 0) return 0;
    const std::size_t count = std::min(columns, targets.size());
    NewDataOwner owner(targets);
    for (std::size_t c = 0; c < count; ++c) {                                                // 3
        if (!PrepareArrayTarget(context, targets[c])) {
            FlushResults(context, dbproc);
            return kFetchFailed;
        }
    }
    RowLoop loop(context, dbproc, targets, count);                                           // 4
    const LoopEnd end = loop.run();
    if (end == LoopEnd::RowStoreFailed) {
        ReportPluginMessage(context, query::kAlertNoMemoryWhileStoring, kSeverityError);
        if (db.dbdead(dbproc) == DBFALSE) FlushResults(context, dbproc);
        return kFetchFailed;
    }
    for (std::size_t c = 0; c < count; ++c) TrimData(targets[c], loop.rows());              // 5
    if (end != LoopEnd::Rows) return kFetchFailed;                                           // 6
    for (std::size_t c = 0; c < count; ++c) {                                                // 7
        ArrayTarget& target = targets[c];
        if (HandToHost(context, target, loop.rows())) {
            target.data = tb::kNullHandle;  // the host's now
        } else {
            ReleaseNewData(target);
            ReportPluginMessage(context, query::kAlertHostRefusedArray, kSeverityError);
        }
    }
    return static_cast<std::int16_t>(count);
}

void PackBooleanArray(tb::Handle data, std::int32_t elements) {
    const auto bytes = static_cast<std::size_t>(elements) + 1;
    if (tb::GetHandleSize(data) != bytes) return;
    const std::size_t packed = bytes / kBitsPerByte + (bytes % kBitsPerByte != 0 ? 1 : 0);
    {
        tb::HandleLock lock(data);
        std::uint8_t* p = lock.data();
        for (std::size_t out = 0; out < packed; ++out) {
            std::uint8_t bits = 0;
            for (std::size_t bit = 0; bit < kBitsPerByte && out * kBitsPerByte + bit < bytes; ++bit)
                if (p[out * kBitsPerByte + bit] != 0) bits = static_cast<std::uint8_t>(bits | (1u << bit));
            p[out] = bits;
        }
        if (packed < bytes) p[packed] = 0;  // the spare byte
    }
    tb::SetHandleSize(data, packed + 1);
}

}  // namespace kivo
