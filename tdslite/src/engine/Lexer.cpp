// The tokenizer.
#include "engine/Lexer.h"

#include <cctype>

namespace tdslite::engine {
namespace {

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '#' || static_cast<unsigned char>(c) >= 0x80; }
bool identPart(char c) { return identStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$' || c == '@'; }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads digits [. digits] [e [+-] digits] from i; returns the end.
std::size_t scanNumber(std::string_view s, std::size_t i, bool& isDecimal)
{
    isDecimal = false;
    while (i < s.size() && digit(s[i])) ++i;
    if (i < s.size() && s[i] == '.') {
        isDecimal = true;
        ++i;
        while (i < s.size() && digit(s[i])) ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && digit(s[j])) {
            isDecimal = true;
            i = j;
            while (i < s.size() && digit(s[i])) ++i;
        }
    }
    return i;
}

}  // namespace

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

bool iequalsAny(std::string_view name, std::span<const std::string_view> words)
{
    for (std::string_view w : words) {
        if (iequals(w, name)) return true;
    }
    return false;
}

bool isOneOf(const Token& t, std::span<const std::string_view> words)
{
    return t.kind == TokKind::Ident && iequalsAny(t.text, words);
}

bool Token::is(std::string_view keyword) const { return kind == TokKind::Ident && iequals(text, keyword); }

std::optional<std::vector<Token>> tokenize(std::string_view s, std::string* badToken)
{
    std::vector<Token> out;
    int line = 1;
    std::size_t i = 0;
    auto fail = [&](std::size_t from) -> std::optional<std::vector<Token>> {
        if (badToken) *badToken = std::string(s.substr(from, 20));
        return std::nullopt;
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\n') { ++line; ++i; continue; }
        if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const std::size_t start = i;
            i += 2;
            while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
                if (s[i] == '\n') ++line;
                ++i;
            }
            if (i + 1 >= s.size()) return fail(start);
            i += 2;
            continue;
        }
        Token t;
        t.line = line;
        t.offset = i;
        // N'text' is a national character string: the same string here.
        const bool national = (c == 'N' || c == 'n') && i + 1 < s.size() && s[i + 1] == '\'';
        if (national || c == '\'' || c == '"') {
            if (national) ++i;
            const char quote = s[i];
            const std::size_t start = i++;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == quote) {
                    if (i + 1 < s.size() && s[i + 1] == quote) { t.text += quote; i += 2; continue; }
                    ++i;
                    closed = true;
                    break;
                }
                if (s[i] == '\n') ++line;
                t.text += s[i++];
            }
            if (!closed) return fail(start);
            t.kind = TokKind::String;
        } else if (c == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            i += 2;
            std::string hex;
            while (i < s.size() && hexValue(s[i]) >= 0) hex += s[i++];
            if (hex.size() % 2) hex.insert(hex.begin(), '0');
            for (std::size_t k = 0; k < hex.size(); k += 2) {
                t.text += static_cast<char>(hexValue(hex[k]) * 16 + hexValue(hex[k + 1]));
            }
            t.kind = TokKind::Binary;
        } else if (digit(c) || (c == '.' && i + 1 < s.size() && digit(s[i + 1]))) {
            bool dec = false;
            const std::size_t end = scanNumber(s, i, dec);
            t.text = std::string(s.substr(i, end - i));
            t.kind = dec ? TokKind::Decimal : TokKind::Integer;
            i = end;
        } else if (c == '$' && i + 1 < s.size() && (digit(s[i + 1]) || s[i + 1] == '.' || s[i + 1] == '-' || s[i + 1] == '+')) {
            std::size_t j = i + 1;
            std::string sign;
            if (s[j] == '-' || s[j] == '+') sign = std::string(1, s[j++]);
            bool dec = false;
            const std::size_t end = scanNumber(s, j, dec);
            if (end == j) return fail(i);
            t.text = sign + std::string(s.substr(j, end - j));
            t.kind = TokKind::Money;
            i = end;
        } else if (c == '@') {
            std::size_t j = i + 1;
            const bool global = j < s.size() && s[j] == '@';
            if (global) ++j;
            const std::size_t nameStart = j;
            while (j < s.size() && identPart(s[j])) ++j;
            if (j == nameStart) return fail(i);
            t.text = std::string(s.substr(i, j - i));
            t.kind = global ? TokKind::Global : TokKind::Variable;
            i = j;
        } else if (identStart(c)) {
            std::size_t j = i;
            while (j < s.size() && identPart(s[j])) ++j;
            t.text = std::string(s.substr(i, j - i));
            t.kind = TokKind::Ident;
            i = j;
        } else if (c == '[') {
            const std::size_t end = s.find(']', i);
            if (end == std::string_view::npos) return fail(i);
            t.text = std::string(s.substr(i + 1, end - i - 1));
            t.kind = TokKind::Ident;
            i = end + 1;
        } else {
            static constexpr std::string_view kTwoChar[] = {"<=", ">=", "<>", "!=", "!<", "!>"};
            t.kind = TokKind::Op;
            t.text = std::string(1, c);
            for (std::string_view op : kTwoChar) {
                if (s.substr(i, 2) == op) t.text = std::string(op);
            }
            i += t.text.size();
        }
        out.push_back(std::move(t));
    }
    Token end;
    end.line = line;
    end.offset = s.size();
    out.push_back(end);
    return out;
}

}  // namespace tdslite::engine
