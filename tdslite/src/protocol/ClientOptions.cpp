// OPTIONCMD options as `set` statements (see ClientOptions.h).
#include "protocol/ClientOptions.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "protocol/TdsConstants.h"

namespace tdslite::protocol {
namespace {

// How an option's argument reads and what replaces the '%' of its statement.
enum class Argument : std::uint8_t {
    Switch,          // one byte, non-zero: "on"
    InvertedSwitch,  // one byte, non-zero: "off" (the ...OFF options)
    // Any value from 0 to 255 goes into the statement as it is.
    Byte,            // one byte, a number
    Int,             // four bytes, a number
    DateFormat,      // one byte, 1..6: mdy dmy ymd ydm myd dym
    Name,            // a table name (identity_insert)
    Text,            // free text, kept but not applied
};

// One row of the table that drives apply(): how to check the argument and which statement to fill
// with it.
struct OptionRule {
    ClientOption option;
    Argument argument;
    const char* statement;   // nullptr: accepted and kept, no effect here
    // FallbackValue cuts this to one byte except for Int, and ignores it for Name and Text.
    std::int32_t fallback;   // the value LIST reports before any set
};

// RuleFor takes the first row that matches, so an option belongs here once. A statement that is
// not null needs a '%' for Fill to replace.
constexpr OptionRule kRules[] = {
    {ClientOption::DateFirst, Argument::Byte, "set datefirst %", 7},
    {ClientOption::TextSize, Argument::Int, "set textsize %", 32768},
    {ClientOption::StatTime, Argument::Switch, "set statistics time %", 0},
    {ClientOption::StatIo, Argument::Switch, "set statistics io %", 0},
    {ClientOption::RowCount, Argument::Int, "set rowcount %", 0},
    {ClientOption::Language, Argument::Text, nullptr, 0},
    {ClientOption::DateFormat, Argument::DateFormat, "set dateformat %", 1},
    {ClientOption::Isolation, Argument::Byte, "set transaction isolation level %", 1},
    {ClientOption::Charset, Argument::Text, nullptr, 0},
    {ClientOption::ShowPlan, Argument::Switch, "set showplan %", 0},
    {ClientOption::NoExec, Argument::Switch, "set noexec %", 0},
    {ClientOption::ArithIgnoreOn, Argument::Switch, "set arithignore %", 0},
    {ClientOption::ArithAbortOn, Argument::Switch, "set arithabort %", 1},
    {ClientOption::ParseOnly, Argument::Switch, "set parseonly %", 0},
    {ClientOption::GetData, Argument::Switch, nullptr, 0},
    {ClientOption::NoCount, Argument::Switch, "set nocount %", 0},
    {ClientOption::ForcePlan, Argument::Switch, "set forceplan %", 0},
    {ClientOption::FormatOnly, Argument::Switch, "set fmtonly %", 0},
    {ClientOption::ChainedTransactions, Argument::Switch, "set chained %", 0},
    {ClientOption::CursorCloseOnCommit, Argument::Switch, "set close on endtran %", 0},
    {ClientOption::FipsFlag, Argument::Switch, "set fipsflagger %", 0},
    {ClientOption::ResTrees, Argument::Switch, nullptr, 0},
    {ClientOption::IdentityOn, Argument::Name, "set identity_insert % on", 0},
    {ClientOption::CursorRead, Argument::Text, nullptr, 0},
    {ClientOption::CursorWrite, Argument::Text, nullptr, 0},
    {ClientOption::IdentityOff, Argument::Name, "set identity_insert % off", 0},
    {ClientOption::AnsiNull, Argument::Switch, "set ansinull %", 0},
    {ClientOption::QuotedIdentifier, Argument::Switch, "set quoted_identifier %", 0},
    {ClientOption::ArithIgnoreOff, Argument::InvertedSwitch, "set arithignore %", 0},
    {ClientOption::ArithAbortOff, Argument::InvertedSwitch, "set arithabort %", 0},
    {ClientOption::TruncationAbort, Argument::Switch, "set arithabort numeric_truncation %", 1},
};

// The order is that of the wire values: 1 picks mdy and 6 picks dym.
constexpr std::array<const char*, 6> kDateFormats = {"mdy", "dmy", "ymd", "ydm", "myd", "dym"};

// A nullptr result makes apply() refuse the request before it looks at the command.
const OptionRule* RuleFor(std::uint8_t option) {
    for (const OptionRule& r : kRules)
        if (static_cast<std::uint8_t>(r.option) == option) return &r;
    return nullptr;
}

// A table name made only of identifier characters (and owner dots).
bool IsPlainName(const Bytes& name) {
    // The name goes into the statement unquoted, so a blank or a quote in it would change what the
    // statement says. The lambda takes uint8_t because isalnum needs a non-negative value.
    return !name.empty() && name.size() <= 255 && std::all_of(name.begin(), name.end(), [](std::uint8_t c) {
        return std::isalnum(c) || c == '_' || c == '#' || c == '.' || c == '@' || c == '$';
    });
}

// The text that replaces '%' in the rule's statement, or nothing when the
// argument does not fit the option.
std::optional<std::string> ArgumentText(const OptionRule& rule, const Bytes& arg, ByteOrder order) {
    switch (rule.argument) {
    case Argument::Switch:
    case Argument::InvertedSwitch:
        if (arg.size() != 1) return std::nullopt;
        // The != flips the result for inverted options: byte 1 gives "on" for a Switch and "off"
        // for an InvertedSwitch.
        return ((arg[0] != 0) != (rule.argument == Argument::InvertedSwitch)) ? "on" : "off";
    case Argument::Byte:
        if (arg.size() != 1) return std::nullopt;
        return std::to_string(arg[0]);
    case Argument::Int: {
        if (arg.size() != 4) return std::nullopt;
        // The four bytes are read as a signed number in the client's byte order, so a negative one
        // keeps its sign.
        ByteReader in(arg, order);
        return std::to_string(in.i32());
    }
    case Argument::DateFormat:
        // Zero must be refused, since the index below is the byte minus one.
        if (arg.size() != 1 || arg[0] < 1 || arg[0] > kDateFormats.size()) return std::nullopt;
        return kDateFormats[arg[0] - 1u];
    case Argument::Name:
        if (!IsPlainName(arg)) return std::nullopt;
        return std::string(arg.begin(), arg.end());
    case Argument::Text:
        // An empty string, not nullopt, so that any argument is accepted and apply() can keep it.
        return std::string();
    }
    return std::nullopt;
}

std::string Fill(const char* statement, const std::string& text) {
    std::string s = statement;
    // "set textsize %" with "32768" becomes "set textsize 32768". Without a '%' in the statement,
    // replace would throw std::out_of_range.
    s.replace(s.find('%'), 1, text);
    return s;
}

// Writes the default in the form a client would send it, so that DEFAULT can pass it through
// ArgumentText and LIST can return it directly. For TextSize that is 32768 as four bytes in the
// client's order.
Bytes FallbackValue(const OptionRule& rule, ByteOrder order) {
    Bytes b;
    ByteWriter w(b, order);
    switch (rule.argument) {
    case Argument::Int:
        w.i32(rule.fallback);
        break;
    // These kinds have no default, so the value stays empty.
    case Argument::Name:
    case Argument::Text:
        break;
    default:
        w.u8(static_cast<std::uint8_t>(rule.fallback));
        break;
    }
    return b;
}

}  // namespace

// Decides what an option request means but runs nothing: the caller executes the statement or
// sends the info. An outcome with no field filled is a success that needs no more than a plain
// acknowledgement.
ClientOptions::Outcome ClientOptions::apply(const OptionRequest& request, ByteOrder order) {
    Outcome outcome;
    const OptionRule* rule = RuleFor(request.option);
    if (!rule) {
        outcome.error = "Unknown option " + std::to_string(request.option) + ".";
        return outcome;
    }
    switch (static_cast<OptionCommand>(request.command)) {
    case OptionCommand::Set: {
        const auto text = ArgumentText(*rule, request.argument, order);
        // Returning before values_ is touched keeps the earlier value for a later LIST.
        if (!text) {
            outcome.error = "The value given for option " + std::to_string(request.option) + " is not valid.";
            return outcome;
        }
        if (rule->statement) outcome.statement = Fill(rule->statement, *text);
        // The raw bytes are kept, still in the client's byte order, so LIST needs no conversion.
        // This also happens for rules without a statement.
        values_[request.option] = request.argument;
        return outcome;
    }
    case OptionCommand::Default: {
        // With the entry gone, LIST falls back to the rule's default.
        values_.erase(request.option);
        const Bytes fallback = FallbackValue(*rule, order);
        const auto text = ArgumentText(*rule, fallback, order);
        // For DateFirst the fallback byte 7 gives "set datefirst 7". For the identity options the
        // empty fallback is no valid name, so text holds nothing and no statement results.
        if (rule->statement && text) outcome.statement = Fill(rule->statement, *text);
        return outcome;
    }
    case OptionCommand::List: {
        const auto it = values_.find(request.option);
        // A LIST does not store the fallback it reports, so values_ holds only what a client has
        // set.
        outcome.info = it != values_.end() ? it->second : FallbackValue(*rule, order);
        return outcome;
    }
    default:
        outcome.error = "Unknown option command " + std::to_string(request.command) + ".";
        return outcome;
    }
}

}  // namespace tdslite::protocol
