// Parser of method-call expression texts: a name, then optionally a
// parenthesised list of arguments separated by ';'.
#include "ExpressionText.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace kivohost {
namespace {

// A cursor over text it does not own, which must outlive it. At the end peek() returns '\0', so
// take() of a delimiter simply fails there; advance() checks nothing, so callers test atEnd()
// first.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}
    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    std::string_view rest() const { return text_.substr(pos_); }
    void advance(std::size_t n) { pos_ += n; }
    std::size_t pos() const { return pos_; }
    std::string_view slice(std::size_t from, std::size_t to) const { return text_.substr(from, to - from); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Appends one argument and leaves the cursor behind it, for the caller to look for ';' or ')'. An
// empty argument is a failure.
bool ParseArgument(Scanner& in, MethodCallText& call) {
    in.skipSpace();
    if (in.take('"')) {
        std::string value;
        // There are no escapes: the next double quote ends the string, while ';' and ')' inside it
        // are ordinary characters.
        while (!in.atEnd() && in.peek() != '"') {
            value += in.peek();
            in.advance(1);
        }
        if (!in.take('"')) return false;
        call.args.emplace_back(std::move(value));
        return true;
    }
    const std::size_t start = in.pos();
    while (!in.atEnd() && in.peek() != ';' && in.peek() != ')') in.advance(1);
    std::string number(Trim(in.slice(start, in.pos())));
    if (number.empty()) return false;
    std::string_view digits = number;
    // from_chars does not accept a leading plus, though strtod below does.
    if (digits.front() == '+') digits.remove_prefix(1);
    long long integer = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), integer);
    // Counts as an integer only if the whole text was used. "12.5" stops at the point and "1e3" at
    // the e, so both go on to strtod and become reals, as does an integer too large for long long.
    if (ec == std::errc() && end == digits.data() + digits.size()) {
        call.args.emplace_back(integer);
        return true;
    }
    char* stop = nullptr;
    double real = std::strtod(number.c_str(), &stop);
    // Characters left over after the number, as in "12x", refuse the whole call.
    if (stop == nullptr || *stop != '\0') return false;
    call.args.emplace_back(real);
    return true;
}

}  // namespace

std::optional<MethodCallText> ParseMethodCallText(std::string_view text) {
    MethodCallText call;
    // Without a parenthesis open is npos, and substr then takes the whole text as the name.
    const std::size_t open = text.find('(');
    call.name = std::string(Trim(text.substr(0, open)));
    // A quote, ';' or ')' before the first parenthesis means this is some other kind of
    // expression.
    if (call.name.empty() || call.name.find_first_of(")\";") != std::string::npos) return std::nullopt;
    if (open == std::string_view::npos) return call;
    Scanner in(text.substr(open + 1));
    in.skipSpace();
    // An empty list such as "f()" is settled here because ParseArgument refuses an empty argument;
    // for the same reason "f(1;)" is not a method call.
    if (!in.take(')')) {
        do {
            if (!ParseArgument(in, call)) return std::nullopt;
            in.skipSpace();
        } while (in.take(';'));
        if (!in.take(')')) return std::nullopt;
    }
    in.skipSpace();
    // Only white space may follow the closing parenthesis, so "f(1)+2" is refused.
    if (!in.atEnd()) return std::nullopt;
    return call;
}

}  // namespace kivohost
