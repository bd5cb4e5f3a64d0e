// Text and image transfer in the documented steps. The bytes handed to
// DB-Library are always a copy: texts are converted to the server's
// characters and pictures swapped there, never in the host's own data.
#include "plugin/dblib/TextImageCommands.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "plugin/core/CommandCall.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/BrowseCommands.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/HexText.h"
#include "plugin/dblib/TextImage.h"
#include "plugin/host/CharacterConversion.h"
#include "plugin/host/HostData.h"

namespace kivo {

namespace {

constexpr std::int32_t kWholeSource = -1;
constexpr std::int32_t kMaxTextRead = 32767;
constexpr std::int16_t kSwapOnWrite = 0;      // swap flag: swap the picture's first words
constexpr std::int16_t kNoSwapAtAll = 1;      // swap flag: the text-write mode starts at 0
constexpr std::int16_t kSwapPending = 1;      // text-write mode: the next chunk is a picture's first
constexpr std::int16_t kNoSwapPending = 0;
constexpr STATUS kReadRefused = -1;
constexpr std::int32_t kWriteOfOtherKind = -1;
// A picture read from the server is followed by these bytes.
constexpr std::uint8_t kPictureTrailer[] = {0, 0, 0, 0, 0, 1};

// Command argument positions.
namespace write {
constexpr int kObject = 1, kTextPointer = 2, kTimestamp = 3, kLog = 4, kSize = 5, kSource = 6, kSwap = 7;
}
namespace more {
constexpr int kSize = 1, kSource = 2;
}
namespace read {
constexpr int kTarget = 1, kSize = 2, kSwap = 3;
}

const DbFunctionTable& Db(const CommandCall& call) { return *call.context().db; }

void Alert(const CommandCall& call, int number) { ReportPluginMessage(call.context(), number, kSeverityError); }

void SetTextWriteMode(const CommandCall& call, std::int16_t mode) {
    if (RecordLock<ProcRecord> proc(call.handleArg(0)); proc) proc->textWriteMode = mode;
}

std::int16_t TextWriteMode(const CommandCall& call) {
    RecordLock<ProcRecord> proc(call.handleArg(0));
    return proc ? proc->textWriteMode : kNoSwapPending;
}

// A host object's data, found and measured; nullopt after the alert of
// GetValueData's message.
std::optional<ValueData> SourceData(const CommandCall& call, std::string_view name) {
    const ValueData data = GetValueData(call.context(), name);
    if (data.status != 0) {
        Alert(call, data.status);
        return std::nullopt;
    }
    return data;
}

// The size asked for: -1 is the whole source; outside minimum..length shows
// alert 1061 and gives nullopt.
std::optional<std::int32_t> CheckedSize(const CommandCall& call, std::int32_t size, std::int32_t minimum,
                                        std::int32_t length) {
    if (size == kWholeSource) size = length;
    if (size < minimum || size > length) {
        Alert(call, kAlertSizeOutsideData);
        return std::nullopt;
    }
    return size;
}

// The first `size` bytes of the host's data (a text converted to server
// characters and followed by a NUL, a picture swapped when asked).
std::vector<std::uint8_t> ChunkToSend(const ValueData& data, std::int32_t size, LargeValueKind kind, bool swap) {
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(size));
    {
        tb::HandleLock lock(data.handle);
        if (lock.data() != nullptr && size > 0) std::memcpy(chunk.data(), lock.data(), chunk.size());
    }
    if (kind == LargeValueKind::Text) {
        HostToServerText(chunk.data(), chunk.size());
        chunk.push_back(0);
    }
    if (kind == LargeValueKind::Picture && swap) SwapPictureHeader(chunk.data(), chunk.size());
    return chunk;
}

// A hexadecimal argument as `size` bytes; no bytes for an empty text.
std::vector<std::uint8_t> BinaryArgument(std::string_view text, std::size_t size) {
    return text.empty() ? std::vector<std::uint8_t>{} : HexToBytes(text, size);
}

DBBINARY* OrNull(std::vector<std::uint8_t>& bytes) { return bytes.empty() ? nullptr : bytes.data(); }

// Command 102's step 3: the bytes read made ready for the host in place.
std::size_t PrepareReadBytes(std::uint8_t* bytes, STATUS count, LargeValueKind kind, bool swap) {
    const auto n = static_cast<std::size_t>(count);
    if (kind == LargeValueKind::Text) ServerToHostText(bytes, n);
    if (kind == LargeValueKind::Picture) {
        if (swap) SwapPictureHeader(bytes, n);
        std::memcpy(bytes + n, kPictureTrailer, sizeof kPictureTrailer);
        return n + sizeof kPictureTrailer;
    }
    return n;
}

}  // namespace

void WriteTextCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    call.setNumber(FAIL);
    const std::int16_t swapFlag = call.integerArg(write::kSwap);
    SetTextWriteMode(call, swapFlag == kNoSwapAtAll ? kNoSwapPending : kSwapPending);              // 2
    std::vector<std::uint8_t> textPointer = BinaryArgument(call.stringArg(write::kTextPointer), DBTXPLEN);  // 3
    std::vector<std::uint8_t> timestamp = BinaryArgument(call.stringArg(write::kTimestamp), DBTXTSLEN);
    std::string object(call.stringArg(write::kObject));
    std::int32_t size = call.longArg(write::kSize);
    std::vector<std::uint8_t> chunk;
    const std::string_view source = call.stringArg(write::kSource);
    if (!source.empty()) {                                                                           // 4
        const std::optional<ValueData> data = SourceData(call, source);
        if (!data) return;
        const std::optional<std::int32_t> checked = CheckedSize(call, size, 0, data->length);
        if (!checked) return;
        size = *checked;
        const LargeValueKind kind = ClassifyLargeValue(GetValueType(call.context(), source));      // 5
        if (kind == LargeValueKind::Other) {
            call.setNumber(kWriteOfOtherKind);
            return Alert(call, kAlertNotTextPictureOrBinary);
        }
        if (size > 0) chunk = ChunkToSend(*data, size, kind, swapFlag == kSwapOnWrite);
    }
    call.setNumber(db.dbwritetext(call.dbproc(), object.data(), OrNull(textPointer), DBTXPLEN, OrNull(timestamp),
                                  call.flagArg(write::kLog) ? DBTRUE : DBFALSE, size, OrNull(chunk)));
}

void MoreTextCommand(CommandCall& call) {
    call.setNumber(FAIL);
    const std::string_view source = call.stringArg(more::kSource);
    const std::optional<ValueData> data = SourceData(call, source);                                // 1
    if (!data) return;
    const LargeValueKind kind = ClassifyLargeValue(GetValueType(call.context(), source));          // 2
    if (kind != LargeValueKind::Text && kind != LargeValueKind::Picture) return Alert(call, kAlertNotTextOrPicture);
    const std::optional<std::int32_t> size = CheckedSize(call, call.longArg(more::kSize), 1, data->length);  // 3
    if (!size) return;
    const bool swap = kind == LargeValueKind::Picture && TextWriteMode(call) == kSwapPending;      // 4
    std::vector<std::uint8_t> chunk = ChunkToSend(*data, *size, kind, swap);
    if (kind == LargeValueKind::Picture) SetTextWriteMode(call, kNoSwapPending);
    call.setNumber(Db(call).dbmoretext(call.dbproc(), *size, chunk.data()));                        // 5
}

void ReadTextCommand(CommandCall& call) {
    call.setNumber(kReadRefused);
    const std::string_view target = call.stringArg(read::kTarget);
    const std::int32_t size = call.longArg(read::kSize);
    const LargeValueKind kind = ClassifyLargeValue(GetValueType(call.context(), target));           // 1
    if (kind == LargeValueKind::Other) return Alert(call, kAlertNotTextPictureOrBinary);
    if (size < 0 || (kind == LargeValueKind::Text && size > kMaxTextRead)) return Alert(call, kAlertSizeOutsideData);
    const std::size_t extra = kind == LargeValueKind::Picture ? sizeof kPictureTrailer : 0;
    tb::OwnedHandle buffer(tb::NewHandle(static_cast<std::size_t>(size) + extra));                  // 2
    if (!buffer) return Alert(call, kHostRefusedValue);
    const bool swap = call.integerArg(read::kSwap) == kSwapOnWrite;
    STATUS count = 0;
    std::size_t kept = 0;
    {
        tb::HandleLock lock(buffer.get());
        count = Db(call).dbreadtext(call.dbproc(), lock.data(), size);
        if (count > 0) kept = PrepareReadBytes(lock.data(), count, kind, swap);                      // 3
    }
    call.setNumber(count);
    if (count == NO_MORE_ROWS) Db(call).dbsetavail(call.dbproc());                                   // 5
    if (count <= 0) return;                                                                          // 4
    tb::SetHandleSize(buffer.get(), kept);
    const std::int16_t stored = StoreData(call.context(), buffer.get(), static_cast<std::int32_t>(kept), target);
    if (stored == 0 || stored == kHostRefusedValue) buffer.release();  // the host has it from then on
    if (stored != 0) {
        Alert(call, stored);
        call.setNumber(kReadRefused);
    }
}

void TextSizeCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    if (ClientProvides(call, db.dbtextsize != nullptr)) call.setNumber(db.dbtextsize(call.dbproc()));
}

}  // namespace kivo
