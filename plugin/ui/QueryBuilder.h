// The query builder: a modal dialog composing the WHERE clause of a query on
// one server table from a list of conditions, with a key condition, handing
// the clause to the SQL editor on request. Its answer is a query document.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

inline constexpr std::int16_t kDlgQueryBuilderWithPreview = 13260;  // the link dialog's
inline constexpr std::int16_t kDlgQueryBuilder = 13269;             // command 85's

// Runs the builder on `document` (a query document or null) for `tableName`
// of `databaseName`; `handle` is a login record or an open connection. The
// answer is the document the caller keeps from now on: `document` itself
// (untouched) or a new one (or null), in which case `document` was released.
// Sets the host variable OK: 1 when the user confirmed, else 0.
tb::Handle RunQueryBuilder(PluginContext& context, tb::Handle handle, std::string_view databaseName,
                           std::string_view tableName, tb::Handle document, std::int16_t dialogId,
                           bool hideEditorButton);

}  // namespace kivo
