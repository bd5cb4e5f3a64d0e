// Prepared statements (see PreparedStatements.h).
#include "protocol/PreparedStatements.h"

#include <cctype>

namespace tdslite::protocol {
namespace {

// PrepareStatement and NameParameters both append a number counted from 1 to this prefix, which is
// what makes the n-th '?' and the n-th parameter share a name.
constexpr char kPlaceholderPrefix[] = "@tdsl_p";

// Only `text` is lowered before comparing, so `word` must be given in lower case. `at` must not
// exceed the text's size, or the subtraction wraps around.
bool StartsWithWord(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    // The match needs white space or the end of the text behind it, so "proc" is not found in
    // "process".
    const std::size_t end = at + word.size();
    return end == text.size() || std::isspace(static_cast<unsigned char>(text[end]));
}

std::size_t SkipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

// Where the statement starts after a leading "create proc[edure] <name> as".
std::size_t BodyStart(std::string_view text) {
    // For "create proc p1 as select ?" the result is 17, just past "as"; a text that does not fit
    // the pattern gives 0 and is kept whole.
    std::size_t at = SkipSpace(text, 0);
    if (!StartsWithWord(text, at, "create")) return 0;
    at = SkipSpace(text, at + 6);
    if (StartsWithWord(text, at, "procedure")) at += 9;
    else if (StartsWithWord(text, at, "proc")) at += 4;
    else return 0;
    at = SkipSpace(text, at);
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    at = SkipSpace(text, at);
    if (!StartsWithWord(text, at, "as")) return 0;
    return at + 2;
}

// The end of the quoted text or comment that starts at `at`, or `at` itself
// when none starts there.
std::size_t SkipQuotedOrComment(std::string_view text, std::size_t at) {
    const char c = text[at];
    if (c == '\'' || c == '"' || c == '[') {
        const char close = c == '[' ? ']' : c;
        std::size_t i = at + 1;
        while (i < text.size()) {
            if (text[i] == close) {
                // In 'it''s ?' the doubled quote does not close the text, so the '?' stays
                // literal.
                if (close != ']' && i + 1 < text.size() && text[i + 1] == close) {
                    i += 2;  // a doubled quote stays inside
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        // An unclosed quote takes the rest of the text, and no '?' in it becomes a parameter.
        return text.size();
    }
    if (text.compare(at, 2, "--") == 0) {
        const std::size_t end = text.find('\n', at);
        // The newline is left for the caller to copy as an ordinary character.
        return end == std::string_view::npos ? text.size() : end;
    }
    if (text.compare(at, 2, "/*") == 0) {
        const std::size_t end = text.find("*/", at + 2);
        return end == std::string_view::npos ? text.size() : end + 2;
    }
    return at;
}

}  // namespace

PreparedStatement PrepareStatement(std::string_view text) {
    PreparedStatement prepared;
    std::size_t at = BodyStart(text);
    while (at < text.size()) {
        // Quoted text and comments are copied in one piece; any that starts here moves `at`
        // forward by at least one, so the loop ends.
        const std::size_t skipped = SkipQuotedOrComment(text, at);
        if (skipped != at) {
            prepared.sql.append(text.substr(at, skipped - at));
            at = skipped;
            continue;
        }
        if (text[at] == '?') {
            // The count is raised before use: "a = ? and b = '?'" becomes "a = @tdsl_p1 and b =
            // '?'" with a count of 1.
            prepared.sql += kPlaceholderPrefix + std::to_string(++prepared.parameterCount);
        } else {
            prepared.sql += text[at];
        }
        ++at;
    }
    return prepared;
}

std::vector<RpcParam> NameParameters(std::span<const RpcParam> params) {
    std::vector<RpcParam> named(params.begin(), params.end());
    // Position alone decides the match; a name the client sent is overwritten in this copy.
    for (std::size_t i = 0; i < named.size(); ++i) named[i].name = kPlaceholderPrefix + std::to_string(i + 1);
    return named;
}

const PreparedStatement* PreparedStatements::find(const std::string& id) const {
    const auto it = statements_.find(id);
    // The pointer refers into the map: removing the id invalidates it, and adding the same id
    // again changes the statement behind it.
    return it == statements_.end() ? nullptr : &it->second;
}

}  // namespace tdslite::protocol
