// Splits Transact-SQL text into tokens: identifiers (keywords are identifiers
// compared without case), strings in single or double quotes (quoted
// identifiers off; N'...' alike), numbers, $money, 0x binary, @variables,
// @@globals and operators. Comments are dropped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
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
// True when name equals one of words, in any case.
bool iequalsAny(std::string_view name, std::span<const std::string_view> words);
// True when t is an identifier equal to one of words, in any case.
bool isOneOf(const Token& t, std::span<const std::string_view> words);

// A word and what it stands for, in the engine's lookup tables.
template <class T>
struct Named {
    std::string_view name;
    T value;
};
// What `name` (any case) stands for in list, or nullptr.
template <class T, std::size_t N>
const T* findNamed(const std::array<Named<T>, N>& list, std::string_view name)
{
    for (const Named<T>& n : list) {
        if (iequals(n.name, name)) return &n.value;
    }
    return nullptr;
}

}  // namespace tdslite::engine
