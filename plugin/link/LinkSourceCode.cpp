// Writing a link's source code: the statements in order, and the clause cut
// into pieces whose quotes, backslashes and control characters are written
// as character codes.
#include "plugin/link/LinkSourceCode.h"

#include "toolbox/Resources.h"

namespace kivo {
namespace {

constexpr std::int16_t kStrGeneral = 13260;
constexpr std::int16_t kStrHostConstants = 8;
constexpr std::int16_t kStrHostControlWords = 42;
constexpr std::int16_t kTrueItem = 214, kFalseItem = 215;
constexpr std::int16_t kIfItem = 2, kEndIfItem = 4;

// The substitute host's language (Lua) separates arguments with a comma and
// joins strings with "..", where the original host language wrote ";" and "+".
constexpr std::string_view kArgumentSeparator = ", ";
constexpr std::string_view kJoin = " .. ";
constexpr std::string_view kNoWriteConnection = ", 0";  // Lua passes every argument of command 66
constexpr char kQuote = '"';
constexpr char kReturn = '\r';

std::string Str(std::int16_t list, std::int16_t item) { return tb::GetIndString(list, item); }

// A character that cannot stand inside a Lua string literal as it is.
bool NeedsCode(unsigned char c) { return c == kQuote || c == '\\' || c < 0x20 || c == 0x7F; }

// One piece of the clause: plain runs in quotes, other characters as codes.
std::string ClausePiece(std::string_view piece, const LinkSourceWords& words) {
    std::string out;
    bool open = false;
    for (const char ch : piece) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsCode(c)) {
            if (open) {
                out += kQuote;
                open = false;
            }
            if (!out.empty()) out += kJoin;
            out += words.charCode + std::to_string(c) + ")";
            continue;
        }
        if (!open) {
            if (!out.empty()) out += kJoin;
            out += kQuote;
            open = true;
        }
        out += ch;
    }
    if (open) out += kQuote;
    return out;
}

// A name as a string literal of the language.
std::string Literal(std::string_view text, const LinkSourceWords& words) {
    return text.empty() ? std::string(2, kQuote) : ClausePiece(text, words);
}

// Two names as the last arguments of a call, and the call's end.
std::string TwoArguments(std::string_view a, std::string_view b, const LinkSourceWords& words) {
    return Literal(a, words) + std::string(kArgumentSeparator) + Literal(b, words) + ")";
}

void AppendClause(std::string& text, const std::string& clause, const LinkSourceWords& words) {
    for (std::size_t at = 0; at < clause.size(); at += kClausePieceLength) {
        text += at == 0 ? words.whereFirst : words.whereNext;
        text += ClausePiece(std::string_view(clause).substr(at, kClausePieceLength), words);
        text += kReturn;
    }
    text += words.whereEnd;
    text += kReturn;
}

}  // namespace

LinkSourceWords LoadLinkSourceWords() {
    LinkSourceWords w;
    w.newLink = Str(kStrGeneral, 2);
    w.linkTest = Str(kStrGeneral, 3);
    w.bind = Str(kStrGeneral, 4);
    w.whereFirst = Str(kStrGeneral, 5);
    w.whereNext = Str(kStrGeneral, 6);
    w.whereEnd = Str(kStrGeneral, 7);
    w.key = Str(kStrGeneral, 8);
    w.charCode = Str(kStrGeneral, 9);
    w.trueWord = Str(kStrHostConstants, kTrueItem);
    w.falseWord = Str(kStrHostConstants, kFalseItem);
    w.ifWord = Str(kStrHostControlWords, kIfItem);
    w.endIfWord = Str(kStrHostControlWords, kEndIfItem);
    return w;
}

std::string BuildLinkSourceCode(const LinkSource& link, const LinkSourceWords& words) {
    std::string text = words.newLink + Literal(link.database, words) + std::string(kArgumentSeparator) +
                       Literal(link.table, words);
    text.append(kArgumentSeparator).append(link.updatable ? words.trueWord : words.falseWord);
    text.append(kArgumentSeparator).append(link.useTransactions ? words.trueWord : words.falseWord);
    text.append(kNoWriteConnection).append(")");
    text += kReturn;
    text += words.ifWord + words.linkTest;
    text += kReturn;
    for (const LinkSourceBinding& b : link.bindings) {
        text += words.bind + TwoArguments(b.column, b.fieldReference, words);
        text += kReturn;
    }
    if (!link.keyColumn.empty() && !link.keyTarget.empty()) {
        text += words.key + TwoArguments(link.keyColumn, link.keyTarget, words);
        text += kReturn;
    }
    if (link.hasClause && !link.clause.empty()) AppendClause(text, link.clause, words);
    text += words.endIfWord;
    return text;
}

}  // namespace kivo
