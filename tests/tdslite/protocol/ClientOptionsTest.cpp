// OPTIONCMD: the request's parsing, the `set` statement each option becomes,
// LIST answered with the value set (or the default), and refused arguments.
#include <gtest/gtest.h>

#include <variant>

#include "protocol/ClientOptions.h"
#include "protocol/Requests.h"
#include "protocol/TdsConstants.h"

namespace tdslite::protocol {
namespace {

OptionRequest Option(OptionCommand command, ClientOption option, Bytes argument = {}) {
    return OptionRequest{static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(option), std::move(argument)};
}

TEST(ClientOptions, ParsesTheToken) {
    // Set textsize 100000, as Client-Library sends it.
    const Bytes token = {0xa6, 0x07, 0x00, 0x01, 0x02, 0x04, 0xa0, 0x86, 0x01, 0x00};
    const auto r = ParseRequest(token, ByteOrder::Little);
    ASSERT_TRUE(r.request) << r.error;
    const auto& o = std::get<OptionRequest>(*r.request);
    EXPECT_EQ(o.command, 1);
    EXPECT_EQ(o.option, 2);
    EXPECT_EQ(o.argument, (Bytes{0xa0, 0x86, 0x01, 0x00}));
    const Bytes argumentPastTheLength = {0xa6, 0x04, 0x00, 0x01, 0x02, 0x04, 0xa0};
    EXPECT_FALSE(ParseRequest(argumentPastTheLength, ByteOrder::Little).request);
    const Bytes truncated = {0xa6, 0x07, 0x00, 0x01, 0x02};
    EXPECT_FALSE(ParseRequest(truncated, ByteOrder::Little).request);
}

TEST(ClientOptions, SetBecomesTheMatchingStatement) {
    struct Case {
        ClientOption option;
        Bytes argument;
        ByteOrder order;
        const char* statement;
    };
    const Case cases[] = {
        {ClientOption::TextSize, {0xa0, 0x86, 0x01, 0x00}, ByteOrder::Little, "set textsize 100000"},
        {ClientOption::TextSize, {0x00, 0x01, 0x86, 0xa0}, ByteOrder::Big, "set textsize 100000"},
        {ClientOption::RowCount, {5, 0, 0, 0}, ByteOrder::Little, "set rowcount 5"},
        {ClientOption::NoCount, {1}, ByteOrder::Little, "set nocount on"},
        {ClientOption::ChainedTransactions, {0}, ByteOrder::Little, "set chained off"},
        {ClientOption::QuotedIdentifier, {1}, ByteOrder::Little, "set quoted_identifier on"},
        {ClientOption::ArithAbortOff, {1}, ByteOrder::Little, "set arithabort off"},
        {ClientOption::DateFormat, {5}, ByteOrder::Little, "set dateformat myd"},
        {ClientOption::DateFirst, {3}, ByteOrder::Little, "set datefirst 3"},
        {ClientOption::Isolation, {3}, ByteOrder::Little, "set transaction isolation level 3"},
        {ClientOption::IdentityOn, {'d', 'b', 'o', '.', 't', '1'}, ByteOrder::Little, "set identity_insert dbo.t1 on"},
    };
    for (const auto& c : cases) {
        ClientOptions options;
        const auto outcome = options.apply(Option(OptionCommand::Set, c.option, c.argument), c.order);
        EXPECT_EQ(outcome.error, "") << c.statement;
        ASSERT_TRUE(outcome.statement) << c.statement;
        EXPECT_EQ(*outcome.statement, c.statement);
        EXPECT_FALSE(outcome.info);
    }
}

TEST(ClientOptions, ListAnswersTheValueSetOrTheDefault) {
    ClientOptions options;
    const auto before = options.apply(Option(OptionCommand::List, ClientOption::TextSize), ByteOrder::Little);
    ASSERT_TRUE(before.info);
    EXPECT_EQ(*before.info, (Bytes{0x00, 0x80, 0x00, 0x00})) << "32768 until set";
    EXPECT_FALSE(before.statement);
    options.apply(Option(OptionCommand::Set, ClientOption::DateFirst, {3}), ByteOrder::Little);
    const auto set = options.apply(Option(OptionCommand::List, ClientOption::DateFirst), ByteOrder::Little);
    ASSERT_TRUE(set.info);
    EXPECT_EQ(*set.info, Bytes{3});
    const auto reset = options.apply(Option(OptionCommand::Default, ClientOption::DateFirst), ByteOrder::Little);
    ASSERT_TRUE(reset.statement);
    EXPECT_EQ(*reset.statement, "set datefirst 7");
    const auto after = options.apply(Option(OptionCommand::List, ClientOption::DateFirst), ByteOrder::Little);
    EXPECT_EQ(*after.info, Bytes{7});
}

TEST(ClientOptions, RefusesArgumentsThatDoNotFit) {
    const OptionRequest cases[] = {
        Option(OptionCommand::Set, ClientOption::TextSize, {1, 2}),
        Option(OptionCommand::Set, ClientOption::NoCount, {}),
        Option(OptionCommand::Set, ClientOption::DateFormat, {9}),
        Option(OptionCommand::Set, ClientOption::IdentityOn, {'t', ' ', 'o', 'n', ';', 'x'}),
        OptionRequest{static_cast<std::uint8_t>(OptionCommand::Set), 99, {1}},
        OptionRequest{9, static_cast<std::uint8_t>(ClientOption::NoCount), {1}},
    };
    for (const auto& c : cases) {
        ClientOptions options;
        const auto outcome = options.apply(c, ByteOrder::Little);
        EXPECT_NE(outcome.error, "") << "option " << int(c.option);
        EXPECT_FALSE(outcome.statement) << "option " << int(c.option);
    }
}

}  // namespace
}  // namespace tdslite::protocol
