// The SQL editor: a modal dialog editing an SQL text freely, with a table
// pop-up, its column names and SQL keywords that insert at the caret.
// It writes the text back into the caller's block only when the user
// changed it and confirmed.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

inline constexpr std::int16_t kDlgSqlEditor = 13264;
inline constexpr std::int16_t kMenuEditorTables = 13270;
inline constexpr std::int16_t kStrSqlKeywords = 13263;

// Reported when the edited text cannot be handed back (the block is left empty).
inline constexpr int kMsgNoMemoryForText = 1045;

// The most characters the editor keeps (a host text's length is 16 bits).
inline constexpr std::int32_t kMaxEditedText = 32767;

// Edits the characters of `text` (a block without length or terminator).
// `handle` is a login record or an open connection; `tableName` chooses the
// table shown first (empty: the first one). True when the block was
// rewritten. Sets the host variable OK: 1 when left with OK, else 0.
bool RunSqlEditor(PluginContext& context, tb::Handle handle, std::string_view databaseName,
                  std::string_view tableName, tb::Handle text);

}  // namespace kivo
