// The pieces a link's statements are made of: server type classes, values
// written as Transact-SQL literals, and names that stay names whatever
// characters they hold (a quote or a blank cannot end or split them).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kivo {

struct PluginContext;

enum class ColumnClass { Numeric, Money, Date, Character, Binary, Other };

// The class of a server type code (DB-Library's tokens).
ColumnClass ClassOfColumn(int serverType);

// `text` between double quotes, every double quote inside doubled: the
// string literal of a value (say "it""s" for it"s).
std::string QuotedLiteral(std::string_view text);

// A table, column or save point name as it stands in a statement: bare when
// it is a plain name, otherwise each part between "." in brackets
// ("my table" -> [my table], owner.my table -> owner.[my table]).
// Nullopt when a part holds "]" and so cannot be delimited.
std::optional<std::string> SqlName(std::string_view name);

// SqlName; reports message 1005 when the name cannot be used.
std::optional<std::string> CheckedSqlName(PluginContext& context, std::string_view name);

// Whether `text` is a plain number: sign, digits, one point, exponent.
bool IsNumberText(std::string_view text);

// How a statement writes a host value.
enum class ValueUse {
    Update,  // update ... set column=<literal>
    Insert,  // insert ... values (<literal>)
    Key,     // the key condition of a select
};

// The literal for `text` (a host value as text) in a column of `serverType`
// as `use` writes it; nullopt when that type cannot be written there.
// A numeric text that is not a number is written quoted, so a value can never
// become part of the statement; an empty numeric, money or date value is null.
std::optional<std::string> ValueLiteral(int serverType, std::string_view text, ValueUse use);

}  // namespace kivo
