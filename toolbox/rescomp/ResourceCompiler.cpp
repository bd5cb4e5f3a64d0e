// Parsing of resource sources, line by line, into resource entries (the
// source format is described in ResourceCompiler.h).
#include "ResourceCompiler.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>

#include "toolbox/Resources.h"
#include "toolbox/Text.h"
#include "UiResources.h"

namespace tb::rescomp {
namespace {

constexpr std::string_view kStringListKeyword = "STR#";
constexpr std::string_view kDataKeyword = "DATA";
constexpr std::string_view kTextKeyword = "TEXT";
constexpr std::string_view kEndKeyword = "END";
constexpr char kCommentChar = '#';
constexpr char kTextLineSeparator = '\r';
constexpr std::size_t kMaxItemLength = 255;
constexpr std::size_t kTypeLength = 4;

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    s = TrimLeft(s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool IsBlankOrComment(std::string_view line) {
    const std::string_view t = TrimLeft(line);
    return t.empty() || t.front() == kCommentChar;
}

std::string ResourceLabel(std::uint32_t type, std::int16_t id) {
    std::string label = "'";
    for (int shift = 24; shift >= 0; shift -= 8) label += static_cast<char>((type >> shift) & 0xFF);
    return label + "' " + std::to_string(id);
}

struct Header {
    std::uint32_t type = 0;
    std::int16_t id = 0;
    std::string name;  // Mac OS Roman
};

enum class Block { None, StringList, Data, Text, Ui };

}  // namespace

// One source file's parse; reports the first error through `fail`.
class ResourceCompiler::Parser {
public:
    Parser(ResourceCompiler& owner, const std::string& fileName) : owner_(owner), fileName_(fileName) {}

    bool Run(std::string_view text) {
        std::size_t pos = 0;
        while (pos <= text.size() && ok_) {
            const std::size_t eol = text.find('\n', pos);
            std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            ++lineNumber_;
            Line(line);
            if (eol == std::string_view::npos) break;
            pos = eol + 1;
        }
        if (ok_ && (block_ == Block::Data || block_ == Block::Text || block_ == Block::Ui)) {
            return Fail(blockStart_, "missing END of " + ResourceLabel(current_.type, current_.id));
        }
        if (ok_) Finish();
        return ok_;
    }

private:
    void Line(std::string_view line) {
        if (block_ == Block::Data) return DataLine(line);
        if (block_ == Block::Text) return TextLine(line);
        if (block_ == Block::Ui) return UiLine(line);
        if (IsBlankOrComment(line)) return;
        const std::string_view t = Trim(line);
        if (!t.empty() && std::isdigit(static_cast<unsigned char>(t.front()))) return ItemLine(line);
        HeaderLine(t);
    }

    void HeaderLine(std::string_view t) {
        Finish();
        const std::size_t space = t.find_first_of(" \t");
        const std::string_view keyword = t.substr(0, space);
        std::string_view rest = space == std::string_view::npos ? std::string_view() : TrimLeft(t.substr(space));
        Header header;
        if (keyword == kStringListKeyword) {
            header.type = kStringListType;
            block_ = Block::StringList;
        } else if (IsUiKeyword(keyword)) {
            uiKeyword_ = std::string(keyword);
            uiLines_.clear();
            block_ = Block::Ui;
        } else if (keyword == kDataKeyword || keyword == kTextKeyword) {
            if (!ParseType(rest, &header.type)) return;
            block_ = keyword == kDataKeyword ? Block::Data : Block::Text;
        } else {
            Fail(lineNumber_, "expected STR#, DATA, TEXT, DIALOG, ALERT, WINDOW, MENU, MENUBAR, VERSION, PICTURE or an item line, found \"" + std::string(t) + "\"");
            return;
        }
        if (!ParseId(rest, &header.id) || !ParseName(rest, &header.name)) {
            block_ = Block::None;
            return;
        }
        if (!Trim(rest).empty()) {
            block_ = Block::None;
            Fail(lineNumber_, "unexpected text after the resource name: \"" + std::string(Trim(rest)) + "\"");
            return;
        }
        current_ = std::move(header);
        blockStart_ = lineNumber_;
        data_.clear();
        items_ = 0;
        if (block_ == Block::StringList) data_.assign(2, '\0');  // the item count, filled in by Finish
        firstTextLine_ = true;
    }

    bool ParseType(std::string_view& rest, std::uint32_t* type) {
        if (rest.size() < 2 || rest.front() != '\'') return Fail(lineNumber_, "expected a quoted type such as 'TEXT'");
        const std::size_t close = rest.find('\'', 1);
        if (close == std::string_view::npos) return Fail(lineNumber_, "missing closing quote of the type");
        std::string mac;
        if (!Utf8ToMacRomanExact(rest.substr(1, close - 1), &mac) || mac.size() != kTypeLength) {
            return Fail(lineNumber_, "a type has exactly four characters");
        }
        *type = 0;
        for (char c : mac) *type = (*type << 8) | static_cast<std::uint8_t>(c);
        rest = TrimLeft(rest.substr(close + 1));
        return true;
    }

    bool ParseId(std::string_view& rest, std::int16_t* id) {
        const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
        const std::string_view token = rest.substr(0, end);
        int value = 0;
        const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (token.empty() || ec != std::errc() || ptr != token.data() + token.size() || value < INT16_MIN ||
            value > INT16_MAX) {
            return Fail(lineNumber_, "expected a resource number from -32768 to 32767, found \"" + std::string(token) + "\"");
        }
        *id = static_cast<std::int16_t>(value);
        rest = TrimLeft(rest.substr(end));
        return true;
    }

    // An optional "name"; \" and \\ stand for themselves.
    bool ParseName(std::string_view& rest, std::string* name) {
        if (rest.empty()) return true;
        if (rest.front() != '"') return Fail(lineNumber_, "expected a quoted resource name");
        std::string utf8;
        std::size_t i = 1;
        for (; i < rest.size() && rest[i] != '"'; ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
            utf8 += rest[i];
        }
        if (i >= rest.size()) return Fail(lineNumber_, "missing closing quote of the resource name");
        if (!ToMacRoman(utf8, name)) return false;
        if (name->size() > detail::kMaxResNameLength) return Fail(lineNumber_, "resource name longer than 255 bytes");
        rest = rest.substr(i + 1);
        return true;
    }

    void ItemLine(std::string_view line) {
        const std::string_view t = TrimLeft(line);
        const std::size_t colon = t.find(':');
        int number = 0;
        const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), number);
        if (colon == std::string_view::npos || ec != std::errc() || ptr != t.data() + colon) {
            Fail(lineNumber_, "expected an item line \"<n>: <text>\"");
            return;
        }
        if (block_ != Block::StringList) {
            Fail(lineNumber_, "item line outside a STR# list");
            return;
        }
        if (number <= items_) {
            Fail(lineNumber_, "item " + std::to_string(number) + " where item " + std::to_string(items_ + 1) +
                                  " or a later one was expected");
            return;
        }
        std::string_view text = t.substr(colon + 1);
        if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        std::string unescaped;
        if (!Unescape(text, &unescaped)) return;
        std::string mac;
        if (!ToMacRoman(unescaped, &mac)) return;
        if (mac.size() > kMaxItemLength) {
            Fail(lineNumber_, "item " + std::to_string(number) + " is " + std::to_string(mac.size()) +
                                  " bytes long; at most 255 fit");
            return;
        }
        for (; items_ + 1 < number; ++items_) data_ += '\0';  // items skipped are empty
        data_ += static_cast<char>(mac.size());
        data_ += mac;
        ++items_;
    }

    bool Unescape(std::string_view text, std::string* out) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\\') {
                *out += text[i];
                continue;
            }
            if (++i == text.size()) return Fail(lineNumber_, "a backslash ends the line");
            switch (text[i]) {
                case 'n': *out += '\n'; break;
                case 'r': *out += '\r'; break;
                case 't': *out += '\t'; break;
                case '\\': *out += '\\'; break;
                default: return Fail(lineNumber_, std::string("unknown escape \\") + text[i]);
            }
        }
        return true;
    }

    void DataLine(std::string_view line) {
        const std::string_view t = Trim(line);
        if (t == kEndKeyword) return EndBlock();
        if (IsBlankOrComment(t)) return;
        std::size_t pos = 0;
        while (pos < t.size()) {
            const std::size_t end = std::min(t.find_first_of(" \t", pos), t.size());
            const std::string_view token = t.substr(pos, end - pos);
            if (token.size() % 2 != 0) {
                Fail(lineNumber_, "hex bytes come in pairs of digits: \"" + std::string(token) + "\"");
                return;
            }
            for (std::size_t i = 0; i < token.size(); i += 2) {
                unsigned value = 0;
                const auto [ptr, ec] = std::from_chars(token.data() + i, token.data() + i + 2, value, 16);
                if (ec != std::errc() || ptr != token.data() + i + 2) {
                    Fail(lineNumber_, "not a hex byte: \"" + std::string(token.substr(i, 2)) + "\"");
                    return;
                }
                data_ += static_cast<char>(value);
            }
            pos = t.find_first_not_of(" \t", end);
            if (pos == std::string_view::npos) break;
        }
    }

    void TextLine(std::string_view line) {
        if (Trim(line) == kEndKeyword) return EndBlock();
        std::string mac;
        if (!ToMacRoman(line, &mac)) return;
        if (!firstTextLine_) data_ += kTextLineSeparator;
        data_ += mac;
        firstTextLine_ = false;
    }

    void UiLine(std::string_view line) {
        if (Trim(line) == kEndKeyword) return EndUiBlock();
        uiLines_.push_back(UiSourceLine{lineNumber_, std::string(line)});
    }

    // Compiles the block's lines; every resource it makes is added as Finish adds one.
    void EndUiBlock() {
        block_ = Block::None;
        std::vector<UiResource> made;
        UiBlockError error;
        if (!CompileUiBlock(uiKeyword_, current_.id, uiLines_, &made, &error)) {
            Fail(error.line != 0 ? error.line : blockStart_, error.message);
            return;
        }
        for (UiResource& r : made) Add(r.type, r.id, std::move(r.data));
    }

    void EndBlock() {
        Finish();
        block_ = Block::None;
    }

    // Stores the resource being built, if any.
    void Finish() {
        if (block_ == Block::None) return;
        if (block_ == Block::StringList) {
            data_[0] = static_cast<char>(items_ & 0xFF);
            data_[1] = static_cast<char>((items_ >> 8) & 0xFF);
        }
        Add(current_.type, current_.id, data_);
        block_ = Block::None;
    }

    void Add(std::uint32_t type, std::int16_t id, std::string data) {
        const auto key = std::make_pair(type, id);
        const std::string where = fileName_ + ":" + std::to_string(blockStart_);
        if (const auto it = owner_.defined_.find(key); it != owner_.defined_.end()) {
            Fail(blockStart_, "resource " + ResourceLabel(type, id) + " is already defined at " + it->second);
        } else {
            owner_.defined_.emplace(key, where);
            owner_.entries_.push_back({type, id, current_.name, std::move(data)});
        }
    }

    bool ToMacRoman(std::string_view utf8, std::string* out) {
        if (Utf8ToMacRomanExact(utf8, out)) return true;
        return Fail(lineNumber_, "text with a character that has no Mac OS Roman form (or is not UTF-8)");
    }

    bool Fail(int line, const std::string& message) {
        if (ok_) owner_.error_ = fileName_ + ":" + std::to_string(line) + ": " + message;
        ok_ = false;
        return false;
    }

    ResourceCompiler& owner_;
    const std::string& fileName_;
    int lineNumber_ = 0;
    bool ok_ = true;
    Block block_ = Block::None;
    Header current_;
    int blockStart_ = 0;
    std::string data_;
    int items_ = 0;
    bool firstTextLine_ = true;
    std::string uiKeyword_;
    std::vector<UiSourceLine> uiLines_;
};

bool ResourceCompiler::AddSource(const std::string& fileName, std::string_view text) {
    if (!error_.empty()) return false;
    Parser parser(*this, fileName);
    return parser.Run(text);
}

}  // namespace tb::rescomp
