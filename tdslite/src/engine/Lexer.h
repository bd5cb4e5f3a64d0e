// Splits Transact-SQL text into tokens: identifiers (keywords are identifiers
// compared without case), strings in single or double quotes (quoted
// identifiers off; N'...' alike), numbers, $money, 0x binary, @variables,
// @@globals and operators. Comments are dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tdslite::engine {

enum class TokKind : std::uint8_t { Ident, String, Integer, Decimal, Money, Binary, Variable, Global, Op, End };

struct Token {
    TokKind kind = TokKind::End;
    std::string text;      // identifier as written; a string's value; a binary's bytes; an operator
    int line = 1;
    std::size_t offset = 0;  // position in the source text

    bool is(std::string_view keyword) const;   // identifier equal to keyword, any case
    bool isOp(std::string_view op) const { return kind == TokKind::Op && text == op; }
};

// The tokens of text, ending with one End token. An unterminated string or
// comment yields nullopt and the offending token's text in badToken.
std::optional<std::vector<Token>> tokenize(std::string_view text, std::string* badToken = nullptr);

bool iequals(std::string_view a, std::string_view b);

}  // namespace tdslite::engine
