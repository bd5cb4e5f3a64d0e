// Compiling the user-interface blocks: each line is a keyword and values
// (numbers, "texts", key=value options); the result is written in the
// binary layouts of TemplateFormat.h.
#include "UiResources.h"

#include <charconv>
#include <map>
#include <optional>

#include "toolbox/Text.h"
#include "ui/TemplateFormat.h"

namespace tb::rescomp {
namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

class BlockError {
public:
    BlockError(int at, std::string text) : line(at), message(std::move(text)) {}
    int line;
    std::string message;
};

// Splits a line into blank-separated tokens; "..." is one token with escapes \" \\ \n \r \t.
std::vector<Token> Tokens(const UiSourceLine& line) {
    std::vector<Token> tokens;
    const std::string& s = line.text;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t') { ++i; continue; }
        if (s[i] == '#') break;
        Token token;
        if (s[i] == '"') {
            token.quoted = true;
            ++i;
            for (; i < s.size() && s[i] != '"'; ++i) {
                if (s[i] != '\\') { token.text += s[i]; continue; }
                if (++i == s.size()) throw BlockError(line.number, "a backslash ends the line");
                switch (s[i]) {
                    case 'n': token.text += '\n'; break;
                    case 'r': token.text += '\r'; break;
                    case 't': token.text += '\t'; break;
                    case '"': token.text += '"'; break;
                    case '\\': token.text += '\\'; break;
                    default: throw BlockError(line.number, std::string("unknown escape \\") + s[i]);
                }
            }
            if (i >= s.size()) throw BlockError(line.number, "missing closing quote");
            ++i;
        } else {
            while (i < s.size() && s[i] != ' ' && s[i] != '\t') token.text += s[i++];
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

class LineReader {
public:
    LineReader(const UiSourceLine& line) : line_(line), tokens_(Tokens(line)) {}
    bool empty() const { return tokens_.empty(); }
    const std::string& keyword() const { return tokens_.front().text; }
    std::size_t count() const { return tokens_.size(); }

    [[noreturn]] void Fail(const std::string& message) const { throw BlockError(line_.number, message); }

    int Number(std::size_t i, int min = INT16_MIN, int max = INT16_MAX) const {
        if (i >= tokens_.size()) Fail("missing a number after \"" + keyword() + "\"");
        return ParseNumber(tokens_[i].text, min, max);
    }
    int ParseNumber(std::string_view text, int min, int max) const {
        int base = 10;
        std::string_view digits = text;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) base = 16, digits.remove_prefix(2);
        int value = 0;
        const bool negative = !digits.empty() && digits[0] == '-';
        if (negative) digits.remove_prefix(1);
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) Fail("not a number: \"" + std::string(text) + "\"");
        if (negative) value = -value;
        if (value < min || value > max) Fail("number out of range: " + std::string(text));
        return value;
    }
    // A text token converted to Mac OS Roman, at most 255 bytes.
    std::string Text(std::size_t i) const {
        if (i >= tokens_.size() || !tokens_[i].quoted) Fail("expected a quoted text after \"" + keyword() + "\"");
        return MacRoman(tokens_[i].text);
    }
    std::string MacRoman(const std::string& utf8) const {
        std::string mac;
        if (!Utf8ToMacRomanExact(utf8, &mac)) Fail("text with a character that has no Mac OS Roman form (or is not UTF-8)");
        if (mac.size() > 255) Fail("text longer than 255 bytes");
        return mac;
    }
    // Four numbers LEFT TOP WIDTH HEIGHT from token i.
    Rect Rectangle(std::size_t i) const {
        const int l = Number(i), t = Number(i + 1), w = Number(i + 2, 0), h = Number(i + 3, 0);
        Rect r;
        SetRect(&r, l, t, l + w, t + h);
        return r;
    }
    const Token& At(std::size_t i) const { return tokens_[i]; }
    void NoMoreThan(std::size_t n) const {
        if (tokens_.size() > n) Fail("unexpected \"" + tokens_[n].text + "\" after \"" + keyword() + "\"");
    }

private:
    const UiSourceLine& line_;
    std::vector<Token> tokens_;
};

template <typename Map>
auto Lookup(const LineReader& r, const Map& map, std::size_t i, const char* what) {
    if (i >= r.count()) r.Fail(std::string("missing the ") + what);
    const auto it = map.find(r.At(i).text);
    if (it == map.end()) r.Fail(std::string("unknown ") + what + " \"" + r.At(i).text + "\"");
    return it->second;
}

const std::map<std::string, std::int16_t> kDialogKinds = {
    {"modal", dBoxProc}, {"movable", movableDBoxProc}, {"plain", plainDBox}, {"document", noGrowDocProc},
};
const std::map<std::string, std::int16_t> kWindowKinds = {
    {"document", documentProc}, {"zoom", zoomDocProc}, {"nogrow", noGrowDocProc},
    {"modal", dBoxProc}, {"movable", movableDBoxProc}, {"plain", plainDBox},
};
const std::map<std::string, std::int16_t> kItemKinds = {
    {"button", ctrlItem | btnCtrl}, {"check", ctrlItem | chkCtrl}, {"radio", ctrlItem | radCtrl},
    {"popup", ctrlItem | resCtrl}, {"scrollbar", ctrlItem | resCtrl}, {"static", statText},
    {"edit", editText}, {"user", userItem}, {"picture", picItem}, {"icon", iconItem},
};

// item <n> <kind> <l> <t> <w> <h> [disabled] [key=value ...] ["text"]
DialogItemTemplate ItemLine(const LineReader& r, int expected) {
    const int number = r.Number(1, 1);
    if (number != expected) r.Fail("item " + std::to_string(number) + " where item " + std::to_string(expected) + " was expected");
    const std::string kindName = r.count() > 2 ? r.At(2).text : "";
    DialogItemTemplate item;
    item.kind = Lookup(r, kItemKinds, 2, "item kind");
    item.box = r.Rectangle(3);
    if (kindName == "popup") item.procID = popupMenuProc;
    if (kindName == "scrollbar") item.procID = scrollBarProc;
    bool hasMenu = false;
    for (std::size_t i = 7; i < r.count(); ++i) {
        const Token& t = r.At(i);
        if (t.quoted) {
            if (i + 1 != r.count()) r.Fail("the text comes last on an item line");
            item.text = r.Text(i);
            continue;
        }
        if (t.text == "disabled") { item.kind |= itemDisable; continue; }
        const std::size_t eq = t.text.find('=');
        if (eq == std::string::npos) r.Fail("unknown option \"" + t.text + "\"");
        const std::string key = t.text.substr(0, eq);
        const int value = r.ParseNumber(std::string_view(t.text).substr(eq + 1), INT16_MIN, INT16_MAX);
        if (key == "menu" && kindName == "popup") item.min = static_cast<std::int16_t>(value), hasMenu = true;
        else if (key == "value" && (kindName == "popup" || kindName == "scrollbar")) item.value = static_cast<std::int16_t>(value);
        else if (key == "min" && kindName == "scrollbar") item.min = static_cast<std::int16_t>(value);
        else if (key == "max" && kindName == "scrollbar") item.max = static_cast<std::int16_t>(value);
        else if (key == "id" && (kindName == "picture" || kindName == "icon")) item.resourceId = static_cast<std::int16_t>(value);
        else r.Fail("option \"" + key + "\" does not apply to a " + kindName + " item");
    }
    if (kindName == "popup" && !hasMenu) r.Fail("a popup item needs menu=<id>");
    return item;
}

struct DialogParts {
    Rect bounds;
    bool hasBounds = false;
    std::optional<std::int16_t> itemsId;
    std::vector<DialogItemTemplate> items;
};

// Lines shared by DIALOG and ALERT; false when the keyword is not one of them.
bool DialogCommonLine(const LineReader& r, DialogParts& parts) {
    if (r.keyword() == "bounds") {
        parts.bounds = r.Rectangle(1);
        parts.hasBounds = true;
        r.NoMoreThan(5);
    } else if (r.keyword() == "items") {
        parts.itemsId = static_cast<std::int16_t>(r.Number(1));
        r.NoMoreThan(2);
    } else if (r.keyword() == "item") {
        parts.items.push_back(ItemLine(r, static_cast<int>(parts.items.size()) + 1));
    } else {
        return false;
    }
    return true;
}

void FinishDialogParts(const DialogParts& parts, std::int16_t id, int firstLine, std::uint32_t type,
                       std::vector<UiResource>* out) {
    if (!parts.hasBounds) throw BlockError(firstLine, "missing \"bounds\"");
    if (parts.itemsId && !parts.items.empty()) throw BlockError(firstLine, "\"items\" and item lines exclude each other");
    if (!parts.itemsId && parts.items.empty()) throw BlockError(firstLine, "no items");
    if (!parts.itemsId) out->push_back({detail::kItemListType, id, detail::EncodeItems(parts.items)});
    (void)type;
}

void CompileDialog(std::int16_t id, const std::vector<UiSourceLine>& lines, std::vector<UiResource>* out) {
    DialogTemplate t;
    DialogParts parts;
    for (const auto& line : lines) {
        LineReader r(line);
        if (r.empty() || DialogCommonLine(r, parts)) continue;
        const std::string& k = r.keyword();
        if (k == "title") t.title = r.Text(1), r.NoMoreThan(2);
        else if (k == "kind") t.procID = Lookup(r, kDialogKinds, 1, "dialog kind"), r.NoMoreThan(2);
        else if (k == "closebox") t.goAway = true, r.NoMoreThan(1);
        else if (k == "visible") t.visible = true, r.NoMoreThan(1);
        else r.Fail("unknown line \"" + k + "\" in a DIALOG");
    }
    const int first = lines.empty() ? 0 : lines.front().number - 1;
    FinishDialogParts(parts, id, first, detail::kDialogType, out);
    t.bounds = parts.bounds;
    t.itemsId = parts.itemsId.value_or(id);
    out->push_back({detail::kDialogType, id, detail::EncodeDialog(t)});
}

void CompileAlert(std::int16_t id, const std::vector<UiSourceLine>& lines, std::vector<UiResource>* out) {
    detail::AlertTemplate t;
    t.stages = 0x5555;
    DialogParts parts;
    for (const auto& line : lines) {
        LineReader r(line);
        if (r.empty() || DialogCommonLine(r, parts)) continue;
        if (r.keyword() == "stages") t.stages = static_cast<std::uint16_t>(r.Number(1, 0, 0xFFFF)), r.NoMoreThan(2);
        else r.Fail("unknown line \"" + r.keyword() + "\" in an ALERT");
    }
    const int first = lines.empty() ? 0 : lines.front().number - 1;
    FinishDialogParts(parts, id, first, detail::kAlertType, out);
    t.bounds = parts.bounds;
    t.itemsId = parts.itemsId.value_or(id);
    out->push_back({detail::kAlertType, id, detail::EncodeAlert(t)});
}

void CompileWindow(std::int16_t id, const std::vector<UiSourceLine>& lines, std::vector<UiResource>* out) {
    WindowTemplate t;
    t.goAway = false;
    bool hasBounds = false;
    for (const auto& line : lines) {
        LineReader r(line);
        if (r.empty()) continue;
        const std::string& k = r.keyword();
        if (k == "title") t.title = r.Text(1), r.NoMoreThan(2);
        else if (k == "kind") t.procID = Lookup(r, kWindowKinds, 1, "window kind"), r.NoMoreThan(2);
        else if (k == "bounds") t.bounds = r.Rectangle(1), hasBounds = true, r.NoMoreThan(5);
        else if (k == "closebox") t.goAway = true, r.NoMoreThan(1);
        else if (k == "visible") t.visible = true, r.NoMoreThan(1);
        else r.Fail("unknown line \"" + k + "\" in a WINDOW");
    }
    if (!hasBounds) throw BlockError(lines.empty() ? 0 : lines.front().number - 1, "missing \"bounds\"");
    out->push_back({detail::kWindowType, id, detail::EncodeWindow(t)});
}

void CompileMenu(std::int16_t id, const std::vector<UiSourceLine>& lines, std::vector<UiResource>* out) {
    detail::MenuTemplate t;
    t.id = id;
    for (const auto& line : lines) {
        LineReader r(line);
        if (r.empty()) continue;
        const std::string& k = r.keyword();
        if (k == "title") {
            t.title = r.Text(1);
            r.NoMoreThan(2);
        } else if (k == "separator") {
            r.NoMoreThan(1);
            t.items.push_back(detail::MenuItemTemplate{"-", false, 0, 0});
        } else if (k == "item") {
            detail::MenuItemTemplate item;
            item.text = r.Text(1);
            for (std::size_t i = 2; i < r.count(); ++i) {
                const std::string& o = r.At(i).text;
                if (o == "disabled") item.enabled = false;
                else if (o == "checked") item.mark = checkMark;
                else if (o.rfind("key=", 0) == 0 && o.size() == 5) item.key = o[4];
                else r.Fail("unknown menu item option \"" + o + "\"");
            }
            t.items.push_back(std::move(item));
        } else {
            r.Fail("unknown line \"" + k + "\" in a MENU");
        }
    }
    out->push_back({detail::kMenuType, id, detail::EncodeMenu(t)});
}

void CompileMenuBar(std::int16_t id, const std::vector<UiSourceLine>& lines, std::vector<UiResource>* out) {
    std::vector<std::int16_t> menus;
    for (const auto& line : lines) {
        LineReader r(line);
        if (r.empty()) continue;
        if (r.keyword() != "menus") r.Fail("unknown line \"" + r.keyword() + "\" in a MENUBAR");
        for (std::size_t i = 1; i < r.count(); ++i) menus.push_back(static_cast<std::int16_t>(r.Number(i)));
    }
    out->push_back({detail::kMenuBarType, id, detail::EncodeMenuBar(menus)});
}

void CompileVersion(std::int16_t id, const std::vector<UiSourceLine>& lines, std::vector<UiResource>* out) {
    detail::VersionTemplate t;
    for (const auto& line : lines) {
        LineReader r(line);
        if (r.empty()) continue;
        const std::string& k = r.keyword();
        if (k == "number") {
            r.NoMoreThan(2);
            const std::string v = r.count() > 1 ? r.At(1).text : "";
            const auto dot1 = v.find('.'), dot2 = v.find('.', dot1 == std::string::npos ? v.size() : dot1 + 1);
            if (dot1 == std::string::npos || dot2 == std::string::npos) r.Fail("a version number is MAJOR.MINOR.FIX");
            t.major = static_cast<std::uint8_t>(r.ParseNumber(v.substr(0, dot1), 0, 255));
            t.minor = static_cast<std::uint8_t>(r.ParseNumber(v.substr(dot1 + 1, dot2 - dot1 - 1), 0, 255));
            t.fix = static_cast<std::uint8_t>(r.ParseNumber(v.substr(dot2 + 1), 0, 255));
        } else if (k == "short") {
            t.shortText = r.Text(1), r.NoMoreThan(2);
        } else if (k == "long") {
            t.longText = r.Text(1), r.NoMoreThan(2);
        } else {
            r.Fail("unknown line \"" + k + "\" in a VERSION");
        }
    }
    out->push_back({detail::kVersionType, id, detail::EncodeVersion(t)});
}

void CompilePicture(std::int16_t id, const std::vector<UiSourceLine>& lines, std::vector<UiResource>* out) {
    PixelMap p;
    p.depth = 8;
    std::map<char, std::uint32_t> palette;
    std::vector<std::string> rows;
    int rowsLine = 0;
    for (const auto& line : lines) {
        LineReader r(line);
        if (r.empty()) continue;
        const std::string& k = r.keyword();
        if (k == "size") {
            p.width = static_cast<std::int16_t>(r.Number(1, 1, 1024));
            p.height = static_cast<std::int16_t>(r.Number(2, 1, 1024));
            r.NoMoreThan(3);
        } else if (k == "depth") {
            p.depth = static_cast<std::int16_t>(r.Number(1));
            if (p.depth != 8 && p.depth != 32) r.Fail("depth 8 or 32");
            r.NoMoreThan(2);
        } else if (k == "colour") {
            if (r.count() != 3 || r.At(1).text.size() != 1 || r.At(2).text.size() != 6) r.Fail("colour <character> <RRGGBB>");
            palette[r.At(1).text[0]] = static_cast<std::uint32_t>(r.ParseNumber("0x" + r.At(2).text, 0, 0xFFFFFF));
        } else if (k == "row") {
            if (r.count() != 2 || !r.At(1).quoted) r.Fail("row \"<one character per pixel>\"");
            rows.push_back(r.At(1).text);
            rowsLine = line.number;
        } else {
            r.Fail("unknown line \"" + k + "\" in a PICTURE");
        }
    }
    const int first = lines.empty() ? 0 : lines.front().number - 1;
    if (p.width == 0) throw BlockError(first, "missing \"size\"");
    if (static_cast<int>(rows.size()) != p.height) throw BlockError(rowsLine ? rowsLine : first, "the picture needs " + std::to_string(p.height) + " rows");
    std::map<char, std::uint8_t> index;
    for (const auto& [c, rgb] : palette) {
        index[c] = static_cast<std::uint8_t>(p.colourTable.size());
        p.colourTable.push_back(RGBColor{static_cast<std::uint16_t>(((rgb >> 16) & 0xFF) * 257),
                                         static_cast<std::uint16_t>(((rgb >> 8) & 0xFF) * 257),
                                         static_cast<std::uint16_t>((rgb & 0xFF) * 257)});
    }
    for (const std::string& row : rows) {
        if (static_cast<int>(row.size()) != p.width) throw BlockError(rowsLine, "every row has " + std::to_string(p.width) + " characters");
        for (char c : row) {
            const auto it = palette.find(c);
            if (it == palette.end()) throw BlockError(rowsLine, std::string("no colour for the character '") + c + "'");
            if (p.depth == 32) p.pixels32.push_back(it->second);
            else p.indices.push_back(index[c]);
        }
    }
    if (p.depth == 32) p.colourTable.clear();
    out->push_back({detail::kPictureType, id, detail::EncodePicture(p)});
}

using Compiler = void (*)(std::int16_t, const std::vector<UiSourceLine>&, std::vector<UiResource>*);
const std::map<std::string_view, Compiler> kCompilers = {
    {"DIALOG", CompileDialog}, {"ALERT", CompileAlert}, {"WINDOW", CompileWindow}, {"MENU", CompileMenu},
    {"MENUBAR", CompileMenuBar}, {"VERSION", CompileVersion}, {"PICTURE", CompilePicture},
};

}  // namespace

bool IsUiKeyword(std::string_view keyword) { return kCompilers.contains(keyword); }

bool CompileUiBlock(std::string_view keyword, std::int16_t id, const std::vector<UiSourceLine>& lines,
                    std::vector<UiResource>* out, UiBlockError* error) {
    const auto it = kCompilers.find(keyword);
    if (it == kCompilers.end()) {
        if (error != nullptr) *error = UiBlockError{0, "unknown block " + std::string(keyword)};
        return false;
    }
    try {
        it->second(id, lines, out);
        return true;
    } catch (const BlockError& e) {
        if (error != nullptr) *error = UiBlockError{e.line, e.message};
        return false;
    }
}

}  // namespace tb::rescomp
