// Names and values embedded in Transact-SQL text: a value goes in as a
// string literal whose quotes are doubled, so nothing in it can end the
// literal; a name that must stand bare (a table, column or index being
// created or dropped) is accepted only when it cannot change the statement.
#pragma once

#include <string>
#include <string_view>

namespace kivo {

struct PluginContext;

// Reported when a name that must stand bare in a statement holds a character
// that could change it; no statement is sent.
inline constexpr int kMsgUnsafeSqlName = 1005;

// `value` between quotes, every quote inside doubled: O'Brien -> 'O''Brien'
// (or with double quotes, as the link's statements write their values:
// it"s -> "it""s").
std::string SqlStringLiteral(std::string_view value, char quote = '\'');

// Whether `name` can stand bare in a statement: not empty, not starting with
// a digit, and only letters, digits, "_", "@", "#", "$" or characters beyond
// ASCII (national letters of the host's character set).
bool IsSafeSqlName(std::string_view name);

// IsSafeSqlName; when it fails, reports kMsgUnsafeSqlName (severity 12).
bool CheckSqlName(PluginContext& context, std::string_view name);

}  // namespace kivo
