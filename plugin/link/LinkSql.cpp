// Literals and names for the link's statements, and the one table of server
// type classes.
#include "plugin/link/LinkSql.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "plugin/core/PluginMessage.h"
#include "plugin/core/SqlQuote.h"
#include "plugin/dblib/DbTypes.h"

namespace kivo {

namespace {

struct TypeClassRow {
    int type;
    ColumnClass columnClass;
};

constexpr std::array kTypeClasses = {
    TypeClassRow{SYBINTN, ColumnClass::Numeric},     TypeClassRow{SYBINT1, ColumnClass::Numeric},
    TypeClassRow{SYBBIT, ColumnClass::Numeric},      TypeClassRow{SYBINT2, ColumnClass::Numeric},
    TypeClassRow{SYBINT4, ColumnClass::Numeric},     TypeClassRow{SYBREAL, ColumnClass::Numeric},
    TypeClassRow{SYBFLT8, ColumnClass::Numeric},      TypeClassRow{SYBFLTN, ColumnClass::Numeric},
    TypeClassRow{SYBMONEY, ColumnClass::Money},      TypeClassRow{SYBMONEYN, ColumnClass::Money},
    TypeClassRow{SYBMONEY4, ColumnClass::Money},     TypeClassRow{SYBDATETIME4, ColumnClass::Date},
    TypeClassRow{SYBDATETIME, ColumnClass::Date},    TypeClassRow{SYBDATETIMN, ColumnClass::Date},
    TypeClassRow{SYBVARCHAR, ColumnClass::Character}, TypeClassRow{SYBCHAR, ColumnClass::Character},
    TypeClassRow{SYBVARBINARY, ColumnClass::Binary}, TypeClassRow{SYBBINARY, ColumnClass::Binary},
};

constexpr char kDoubleQuote = '"';
constexpr char kOpenName = '[';
constexpr char kCloseName = ']';
constexpr std::string_view kNull = "null";
constexpr std::string_view kKeyNull = "NULL";
constexpr std::string_view kMoneySign = "$";

const TypeClassRow* FindTypeClass(int serverType) {
    const auto row = std::find_if(kTypeClasses.begin(), kTypeClasses.end(),
                                  [&](const TypeClassRow& r) { return r.type == serverType; });
    return row == kTypeClasses.end() ? nullptr : &*row;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// "0x" and hexadecimal digits.
bool IsBinaryText(std::string_view text) {
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
           std::all_of(text.begin() + 2, text.end(), IsHexDigit);
}

std::string NumberLiteral(std::string_view text) { return IsNumberText(text) ? std::string(text) : QuotedLiteral(text); }

std::string MoneyLiteral(std::string_view text) {
    return IsNumberText(text) ? std::string(kMoneySign) + std::string(text) : QuotedLiteral(text);
}

std::string BinaryLiteral(std::string_view text) {
    if (text.empty()) return std::string(kNull);
    return IsBinaryText(text) ? std::string(text) : QuotedLiteral(text);
}

// Whether `use` may write a column of this class (update writes binary(45) only, a key no binary).
bool Writable(const TypeClassRow& row, ValueUse use) {
    if (row.columnClass != ColumnClass::Binary) return true;
    if (use == ValueUse::Key) return false;
    return use == ValueUse::Insert || row.type == SYBBINARY;
}

}  // namespace

ColumnClass ClassOfColumn(int serverType) {
    const TypeClassRow* row = FindTypeClass(serverType);
    return row ? row->columnClass : ColumnClass::Other;
}

std::string QuotedLiteral(std::string_view text) { return SqlStringLiteral(text, kDoubleQuote); }

std::optional<std::string> SqlName(std::string_view name) {
    if (IsSafeSqlName(name)) return std::string(name);
    std::string written;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        const std::string_view part = name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.find(kCloseName) != std::string_view::npos) return std::nullopt;
        if (part.empty() || IsSafeSqlName(part))
            written += part;
        else
            written.append(1, kOpenName).append(part).append(1, kCloseName);
        if (dot == std::string_view::npos) return written;
        written += '.';
        start = dot + 1;
    }
}

std::optional<std::string> CheckedSqlName(PluginContext& context, std::string_view name) {
    std::optional<std::string> written = name.empty() ? std::nullopt : SqlName(name);
    if (!written) ReportPluginMessage(context, kMsgUnsafeSqlName, kSeverityError);
    return written;
}

bool IsNumberText(std::string_view text) {
    std::size_t i = 0;
    const auto skipDigits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t digits = skipDigits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits += skipDigits();
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        if (skipDigits() == 0) return false;
    }
    return i == text.size();
}

std::optional<std::string> ValueLiteral(int serverType, std::string_view text, ValueUse use) {
    const TypeClassRow* row = FindTypeClass(serverType);
    if (row == nullptr || !Writable(*row, use)) return std::nullopt;
    const bool emptyIsNull = row->columnClass != ColumnClass::Character && row->columnClass != ColumnClass::Binary;
    if (text.empty() && emptyIsNull) return std::string(use == ValueUse::Key ? kKeyNull : kNull);
    switch (row->columnClass) {
        case ColumnClass::Numeric: return NumberLiteral(text);
        case ColumnClass::Money: return MoneyLiteral(text);
        case ColumnClass::Date:
        case ColumnClass::Character: return QuotedLiteral(text);
        case ColumnClass::Binary: return BinaryLiteral(text);
        case ColumnClass::Other: break;
    }
    return std::nullopt;
}

}  // namespace kivo
