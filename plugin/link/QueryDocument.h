// The query document: a query (clause text, conditions, key condition) held as
// a chunked FORM 'WHER' in a memory block. Encoding and decoding on any byte
// stream, and the handle-level BuildQueryDocument and ReadQueryDocument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/link/ChunkGroups.h"
#include "toolbox/Memory.h"

namespace kivo {

// ---- QueryCondition: the 256-byte element of a ConditionList --------------------
inline constexpr std::size_t kConditionColumnSize = 96;   // length byte + at most 95 characters
inline constexpr std::size_t kConditionValueSize = 152;   // length byte + at most 151 characters
inline constexpr std::size_t kMaxConditionColumnLength = kConditionColumnSize - 1;
inline constexpr std::size_t kMaxConditionValueLength = kConditionValueSize - 1;
inline constexpr std::size_t kQueryConditionSize = 256;   // ConditionList element size

struct QueryCondition {
    std::uint8_t column[kConditionColumnSize];  // length-prefixed column name
    std::uint8_t operatorItem;   // 0 none, 1 to 14 an item of the operator lists
    std::uint8_t connector;      // 0 none, 1 or 2
    std::uint8_t openParens;
    std::uint8_t closeParens;
    tb::Handle reserved;         // never stored in a document
    std::uint8_t value[kConditionValueSize];    // length-prefixed SQL literal
    bool operator==(const QueryCondition&) const = default;
};
static_assert(sizeof(QueryCondition) == kQueryConditionSize);
static_assert(offsetof(QueryCondition, operatorItem) == 96 && offsetof(QueryCondition, reserved) == 100 &&
              offsetof(QueryCondition, value) == 104);

// The characters of `column` and `value` (a corrupt length byte is cut to the field).
std::string_view ConditionColumn(const QueryCondition& c);
std::string_view ConditionValue(const QueryCondition& c);
// Stores the text, cut to what the field holds.
void SetConditionColumn(QueryCondition& c, std::string_view text);
void SetConditionValue(QueryCondition& c, std::string_view text);

// ---- what a query document holds ------------------------------------------------
inline constexpr std::size_t kMaxKeyColumnLength = 31;
inline constexpr std::size_t kMaxKeyTargetLength = 63;

struct QueryContents {
    std::optional<std::string> clauseText;                  // WHRT, when present
    std::optional<std::vector<QueryCondition>> conditions;  // FORM 'WHRA', when present
    std::string keyColumn;                                  // DYNL, written when not empty
    std::string keyTarget;
    bool operator==(const QueryContents&) const = default;
};

// Writes FORM 'WHER': WHRT, FORM 'WHRA' with one WHRA per condition, DYNL.
// WriterMisuse for a key column or target longer than its field.
ChunkResult EncodeQueryDocument(ByteStream& stream, const QueryContents& contents);

// Reads a query document. Whatever was read before an error stays in `out`.
ChunkResult DecodeQueryDocument(ByteStream& stream, QueryContents* out);

// For readers of documents that embed query forms: true for FORM types 'WHER'
// and 'WHRA', whose chunks ReadQueryForm reads into `out` (the reader inside
// the form; nested groups go through `handlers`).
bool IsQueryFormType(ChunkId type);
ChunkResult ReadQueryForm(ChunkReader& reader, const ChunkHeader& form, const GroupHandlers& handlers,
                          QueryContents* out);

// ---- handle level -----------------------------------------------------------------
// A new QueryDocument block from a ConditionList (element size 256, or null),
// clause text (a block, or null) from `offset` to its end, and a key condition.
// Null when there is neither clause text nor key column, when there is no key
// column and the text is no longer than `offset`, or when anything fails (the
// block is released then). The caller owns the block.
tb::Handle BuildQueryDocument(tb::Handle conditionList, tb::Handle clauseText, std::int32_t offset,
                              std::string_view keyColumn, std::string_view keyTarget);

// Whether `handle` is a live block that begins as a query document does: a
// FORM of type 'WHER' whose size fits the block. A login record or any other
// block handed in its place is not.
bool IsQueryDocument(tb::Handle handle);

// Outputs of ReadQueryDocument; each is optional (null pointer = not wanted).
struct QueryDocumentOutputs {
    tb::Handle* conditionList = nullptr;  // a new ConditionList, or null without FORM 'WHRA'
    tb::Handle* clauseText = nullptr;     // a new block with the WHRT text, or null without WHRT
    std::string* keyColumn = nullptr;
    std::string* keyTarget = nullptr;
};

// Every requested output starts empty; with a null document nothing else
// happens (Ok). Otherwise reads the block and fills the outputs, also with
// what was read before an error; the caller owns the blocks handed back.
ChunkResult ReadQueryDocument(tb::Handle document, const QueryDocumentOutputs& out);

}  // namespace kivo
