// The query document: FORM 'WHER' with WHRT, FORM 'WHRA' and DYNL.
#include "plugin/link/QueryDocument.h"

#include <algorithm>
#include <cstring>

#include "kivo/HostAbi.h"
#include "plugin/core/CountedList.h"
#include "plugin/link/ChunkMemoryStream.h"
#include "plugin/link/ChunkWriter.h"

namespace kivo {

namespace {

std::string_view FieldText(const std::uint8_t* field, std::size_t fieldSize) {
    const std::size_t length = std::min<std::size_t>(field[0], fieldSize - 1);
    return {reinterpret_cast<const char*>(field + 1), length};
}

void SetFieldText(std::uint8_t* field, std::size_t fieldSize, std::string_view text) {
    const std::size_t length = std::min(text.size(), fieldSize - 1);
    std::memset(field, 0, fieldSize);
    field[0] = static_cast<std::uint8_t>(length);
    std::memcpy(field + 1, text.data(), length);
}

ChunkResult WriteCondition(ChunkWriter& w, const QueryCondition& c) {
    KIVO_CHUNK_TRY(w.BeginChunk(kWhraId, kSizeNotYetFixed));
    KIVO_CHUNK_TRY(w.WritePString(ConditionColumn(c), kMaxConditionColumnLength));
    KIVO_CHUNK_TRY(w.WriteU8(c.operatorItem));
    KIVO_CHUNK_TRY(w.WriteU8(c.connector));
    KIVO_CHUNK_TRY(w.WritePString(ConditionValue(c), kMaxConditionValueLength));
    KIVO_CHUNK_TRY(w.WriteU8(c.openParens));
    KIVO_CHUNK_TRY(w.WriteU8(c.closeParens));
    return w.EndChunk();
}

ChunkResult ReadCondition(ChunkReader& r, QueryCondition* c) {
    *c = QueryCondition{};
    std::string text;
    KIVO_CHUNK_TRY(r.ReadPString(&text, kMaxConditionColumnLength));
    SetConditionColumn(*c, text);
    KIVO_CHUNK_TRY(r.ReadU8(&c->operatorItem));
    KIVO_CHUNK_TRY(r.ReadU8(&c->connector));
    KIVO_CHUNK_TRY(r.ReadPString(&text, kMaxConditionValueLength));
    SetConditionValue(*c, text);
    KIVO_CHUNK_TRY(r.ReadU8(&c->openParens));
    return r.ReadU8(&c->closeParens);
}

// The chunks of FORM 'WHER': the clause text and the key condition.
ChunkResult ReadQueryData(ChunkReader& r, const ChunkHeader& chunk, QueryContents* out) {
    if (chunk.id == kWhrtId) {
        std::vector<std::uint8_t> bytes;
        KIVO_CHUNK_TRY(r.ReadRest(&bytes));
        out->clauseText.emplace(bytes.begin(), bytes.end());
    } else if (chunk.id == kDynlId) {
        KIVO_CHUNK_TRY(r.ReadPString(&out->keyColumn, kMaxKeyColumnLength));
        KIVO_CHUNK_TRY(r.ReadPString(&out->keyTarget, kMaxKeyTargetLength));
    }
    return ChunkResult::Ok;  // other chunks are skipped
}

}  // namespace

std::string_view ConditionColumn(const QueryCondition& c) { return FieldText(c.column, kConditionColumnSize); }
std::string_view ConditionValue(const QueryCondition& c) { return FieldText(c.value, kConditionValueSize); }
void SetConditionColumn(QueryCondition& c, std::string_view text) { SetFieldText(c.column, kConditionColumnSize, text); }
void SetConditionValue(QueryCondition& c, std::string_view text) { SetFieldText(c.value, kConditionValueSize, text); }

ChunkResult EncodeQueryDocument(ByteStream& stream, const QueryContents& contents) {
    ChunkWriter w(stream);
    KIVO_CHUNK_TRY(w.Open());
    KIVO_CHUNK_TRY(w.BeginGroup(kFormId, kSizeNotYetFixed, kQueryFormType));
    if (contents.clauseText) {
        const std::string& text = *contents.clauseText;
        KIVO_CHUNK_TRY(w.WriteChunk(kWhrtId, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    }
    if (contents.conditions) {
        KIVO_CHUNK_TRY(w.BeginGroup(kFormId, kSizeNotYetFixed, kConditionsFormType));
        for (const QueryCondition& c : *contents.conditions) KIVO_CHUNK_TRY(WriteCondition(w, c));
        KIVO_CHUNK_TRY(w.EndGroup());
    }
    if (!contents.keyColumn.empty()) {
        KIVO_CHUNK_TRY(w.BeginChunk(kDynlId, kSizeNotYetFixed));
        KIVO_CHUNK_TRY(w.WritePString(contents.keyColumn, kMaxKeyColumnLength));
        KIVO_CHUNK_TRY(w.WritePString(contents.keyTarget, kMaxKeyTargetLength));
        KIVO_CHUNK_TRY(w.EndChunk());
    }
    return w.EndGroup();
}

bool IsQueryFormType(ChunkId type) { return type == kQueryFormType || type == kConditionsFormType; }

ChunkResult ReadQueryForm(ChunkReader& reader, const ChunkHeader& form, const GroupHandlers& handlers,
                          QueryContents* out) {
    if (form.groupType == kQueryFormType) {
        return ReadGroupChunks(reader, kFormId, handlers, [out](ChunkReader& r, const ChunkHeader& chunk) {
            return ReadQueryData(r, chunk, out);
        });
    }
    if (form.groupType == kConditionsFormType) {
        auto& list = out->conditions.emplace();  // a new list, even when empty
        return ReadGroupChunks(reader, kFormId, handlers, [&list](ChunkReader& r, const ChunkHeader& chunk) {
            if (chunk.id != kWhraId) return ChunkResult::Ok;
            QueryCondition c;
            KIVO_CHUNK_TRY(ReadCondition(r, &c));
            list.push_back(c);
            return ChunkResult::Ok;
        });
    }
    return ChunkResult::Ok;  // a form of another type is skipped
}

ChunkResult DecodeQueryDocument(ByteStream& stream, QueryContents* out) {
    ChunkReader reader(stream);
    KIVO_CHUNK_TRY(reader.Open());
    GroupHandlers handlers;
    handlers.form = [&handlers, out](ChunkReader& r, const ChunkHeader& form) {
        return ReadQueryForm(r, form, handlers, out);
    };
    handlers.list = WalkNestedGroups(handlers);  // LISTs are read; CATs skipped
    const ChunkResult r = ReadChunkDocument(reader, handlers);
    return r == ChunkResult::StoppedByHandler ? ChunkResult::Ok : r;
}

// ---- handle level -----------------------------------------------------------------

tb::Handle BuildQueryDocument(tb::Handle conditionList, tb::Handle clauseText, std::int32_t offset,
                              std::string_view keyColumn, std::string_view keyTarget) {
    const std::int64_t textSize = clauseText != tb::kNullHandle ? static_cast<std::int64_t>(tb::GetHandleSize(clauseText)) : 0;
    const bool hasText = clauseText != tb::kNullHandle && tb::IsValidHandle(clauseText);
    // Step 1: nothing to build.
    if (!hasText && keyColumn.empty()) return tb::kNullHandle;
    if (keyColumn.empty() && textSize <= offset) return tb::kNullHandle;

    QueryContents contents;
    if (hasText) {
        const std::int64_t from = std::clamp<std::int64_t>(offset, 0, textSize);
        tb::HandleLock lock(clauseText);
        contents.clauseText.emplace(reinterpret_cast<const char*>(lock.data()) + from,
                                    static_cast<std::size_t>(textSize - from));
    }
    if (conditionList != tb::kNullHandle) {
        if (CountedListElementSize(conditionList) != kQueryConditionSize) return tb::kNullHandle;
        auto& list = contents.conditions.emplace();
        const int count = CountedListCount(conditionList);
        list.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) ReadCountedListElement(conditionList, i, &list[static_cast<std::size_t>(i)]);
    }
    contents.keyColumn = keyColumn;
    contents.keyTarget = keyTarget;

    // Steps 2 to 6: write into a new empty block; on failure release it.
    tb::OwnedHandle block(tb::NewHandle(0));
    if (!block) return tb::kNullHandle;
    MemoryByteStream stream(block.get());
    if (EncodeQueryDocument(stream, contents) != ChunkResult::Ok) return tb::kNullHandle;
    return block.release();
}

bool IsQueryDocument(tb::Handle handle) {
    if (handle == tb::kNullHandle || !tb::IsValidHandle(handle)) return false;
    const std::size_t size = tb::GetHandleSize(handle);
    constexpr std::size_t kFormStart = kChunkHeaderSize + 4;  // header and group type
    if (size < kFormStart) return false;
    tb::HandleLock lock(handle);
    const std::uint8_t* bytes = lock.data();
    if (bytes == nullptr) return false;
    const std::int32_t formSize = abi::Get32(bytes + 4);
    return abi::GetU32(bytes) == kFormId && abi::GetU32(bytes + kChunkHeaderSize) == kQueryFormType && formSize >= 4 &&
           static_cast<std::size_t>(formSize) <= size - kChunkHeaderSize;
}

ChunkResult ReadQueryDocument(tb::Handle document, const QueryDocumentOutputs& out) {
    if (out.conditionList) *out.conditionList = tb::kNullHandle;
    if (out.clauseText) *out.clauseText = tb::kNullHandle;
    if (out.keyColumn) out.keyColumn->clear();
    if (out.keyTarget) out.keyTarget->clear();
    if (document == tb::kNullHandle) return ChunkResult::Ok;

    QueryContents contents;
    MemoryByteStream stream(document);
    ChunkResult result = DecodeQueryDocument(stream, &contents);

    // Hand back what was read, also after a reading error.
    if (out.keyColumn) *out.keyColumn = contents.keyColumn;
    if (out.keyTarget) *out.keyTarget = contents.keyTarget;
    if (out.clauseText && contents.clauseText) {
        const std::string& text = *contents.clauseText;
        *out.clauseText = tb::NewHandleFromBytes(text.data(), text.size());
        if (*out.clauseText == tb::kNullHandle && result == ChunkResult::Ok) result = ChunkResult::MemoryFull;
    }
    if (out.conditionList && contents.conditions) {
        *out.conditionList = NewCountedList(kQueryConditionSize);
        if (*out.conditionList == tb::kNullHandle) {
            if (result == ChunkResult::Ok) result = ChunkResult::MemoryFull;
        } else {
            for (const QueryCondition& c : *contents.conditions) {
                if (!AppendCountedListElement(*out.conditionList, &c)) {
                    if (result == ChunkResult::Ok) result = ChunkResult::MemoryFull;
                    break;
                }
            }
        }
    }
    return result;
}

}  // namespace kivo
