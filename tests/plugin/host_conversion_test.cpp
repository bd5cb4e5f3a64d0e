// Value conversion: every server type class into every host target, nulls,
// alpha limits, the calendar, date and time texts, the character
// conversion and the two alerts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_fake_host.h"
#include "param_names.h"
#include "plugin/dblib/DbTypes.h"
#include "plugin/host/CharacterConversion.h"
#include "plugin/host/ServerDateTime.h"
#include "plugin/host/ValueConversion.h"

namespace kivo::testhost {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- server data --------------------------------------------------------------------
Bytes Int2(std::int16_t v) { Bytes b(2); abi::Put16(b.data(), v); return b; }
Bytes Int4(std::int32_t v) { Bytes b(4); abi::Put32(b.data(), v); return b; }
Bytes Flt8(double v) { Bytes b(8); abi::PutDouble(b.data(), v); return b; }
Bytes Real4(float v) { Bytes b(4); std::memcpy(b.data(), &v, 4); return b; }
Bytes Money(std::int32_t high, std::uint32_t low) { Bytes b(8); abi::Put32(b.data(), high); abi::Put32(b.data() + 4, low); return b; }
Bytes DateTime(std::int32_t days, std::uint32_t ticks) { return Money(days, ticks); }
Bytes DateTime4(std::uint16_t days, std::uint16_t minutes) { Bytes b(4); abi::Put16(b.data(), days); abi::Put16(b.data() + 2, minutes); return b; }
Bytes Chars(const std::string& s) { return Bytes(s.begin(), s.end()); }
const Bytes kNull;

// ---- expected payloads --------------------------------------------------------------
Bytes Alpha(const std::string& s) { Bytes b{static_cast<std::uint8_t>(s.size())}; b.insert(b.end(), s.begin(), s.end()); return b; }
Bytes Real(double v) { return Flt8(v); }
Bytes Integer(std::int16_t v) { return Int2(v); }
Bytes Long(std::int32_t v) { return Int4(v); }
Bytes Date(std::int16_t d, std::int16_t m, std::int16_t y) { Bytes b(6); abi::Put16(b.data(), d); abi::Put16(b.data() + 2, m); abi::Put16(b.data() + 4, y); return b; }
Bytes Boolean(std::uint8_t v) { return Bytes{v}; }
Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

enum Host : std::int16_t { kAlpha = 0, kReal = 1, kText = 2, kPicture = 3, kDate = 4, kBool = 6, kSub = 7, kInt = 8, kLong = 9, kTime = 11 };

struct ConversionCase {
    const char* what;
    int serverType;
    Bytes data;
    std::int16_t hostType;
    std::int16_t space;
    Bytes expected;  // the payload's first bytes
};

const ConversionCase kCases[] = {
    // integers
    {"int1 is unsigned", SYBINT1, {200}, kInt, 0, Integer(200)},
    {"int1 as alpha", SYBINT1, {200}, kAlpha, 81, Alpha("200")},
    {"int4 as real", SYBINT4, Int4(-7), kReal, 0, Real(-7.0)},
    {"int2 as long", SYBINT2, Int2(-3), kLong, 0, Long(-3)},
    {"int4 into integer keeps the low 16 bits", SYBINT4, Int4(70000), kInt, 0, Integer(4464)},
    {"bit as boolean", SYBBIT, {1}, kBool, 0, Boolean(1)},
    {"zero as boolean", SYBINT4, Int4(0), kBool, 0, Boolean(0)},
    {"int as picture", SYBINT4, Int4(5), kPicture, 0, Zeros(8)},
    {"int as date", SYBINT4, Int4(5), kDate, 0, Zeros(6)},
    {"int as time", SYBINT4, Int4(5), kTime, 0, Long(0)},
    // reals and money
    {"flt8 as alpha", SYBFLT8, Flt8(2.5), kAlpha, 81, Alpha("       2.5")},
    {"flt8 as long", SYBFLT8, Flt8(2.5), kLong, 0, Long(2)},
    {"negative flt8 truncates toward zero", SYBFLT8, Flt8(-2.5), kLong, 0, Long(-2)},
    {"flt8 as integer", SYBFLT8, Flt8(-2.5), kInt, 0, Integer(-2)},
    {"flt8 as real", SYBFLT8, Flt8(2.5), kReal, 0, Real(2.5)},
    {"real widened", SYBREAL, Real4(1.5f), kReal, 0, Real(1.5)},
    {"fraction below one is false", SYBFLT8, Flt8(0.5), kBool, 0, Boolean(0)},
    {"flt8 as boolean", SYBFLT8, Flt8(2.5), kBool, 0, Boolean(1)},
    {"flt8 as date", SYBFLT8, Flt8(2.5), kDate, 0, Zeros(6)},
    {"money high part", SYBMONEY, Money(1, 0), kReal, 0, Real(429496.7296)},
    {"money low part", SYBMONEY, Money(0, 25000), kReal, 0, Real(2.5)},
    {"money4", SYBMONEY4, Int4(25000), kReal, 0, Real(2.5)},
    {"money4 as alpha", SYBMONEY4, Int4(-25000), kAlpha, 81, Alpha("      -2.5")},
    {"money of length 4 is the short form", SYBMONEY, Int4(25000), kReal, 0, Real(2.5)},
    // characters
    {"leading digits as long", SYBCHAR, Chars("12ab"), kLong, 0, Long(12)},
    {"letters first give 0", SYBCHAR, Chars("ab12"), kLong, 0, Long(0)},
    {"31 digits give 0", SYBCHAR, Chars(std::string(31, '1')), kLong, 0, Long(0)},
    {"leading digits as integer", SYBVARCHAR, Chars("12ab"), kInt, 0, Integer(12)},
    {"decimal text as real", SYBCHAR, Chars("3.25"), kReal, 0, Real(3.25)},
    {"second point gives 0.0", SYBCHAR, Chars("1.2.3"), kReal, 0, Real(0.0)},
    {"a sign gives 0.0", SYBCHAR, Chars("-4"), kReal, 0, Real(0.0)},
    {"run ends at a letter", SYBCHAR, Chars("12ab"), kReal, 0, Real(12.0)},
    {"alpha cut to space - 1", SYBCHAR, Chars("hello"), kAlpha, 4, Alpha("hel")},
    {"alpha converted to host characters", SYBCHAR, Chars("caf\xE9"), kAlpha, 81, Alpha("caf\x8E")},
    {"alpha at most 255", SYBCHAR, Chars(std::string(300, 'z')), kAlpha, 400, Alpha(std::string(255, 'z'))},
    {"boolean is the first character", SYBCHAR, Chars("x"), kBool, 0, Boolean('x')},
    {"characters as date", SYBCHAR, Chars("1999-01-05"), kDate, 0, Zeros(6)},
    {"characters as time", SYBCHAR, Chars("12"), kTime, 0, Long(0)},
    {"characters as picture", SYBCHAR, Chars("12"), kPicture, 0, Zeros(8)},
    // binary
    {"binary as alpha", SYBBINARY, {0x01, 0x02}, kAlpha, 81, Alpha("0x0102")},
    {"binary as long", SYBBINARY, {0x01, 0x02}, kLong, 0, Long(33619968)},
    {"binary as real", SYBBINARY, {0x01, 0x02}, kReal, 0, Real(33619968.0)},
    {"four bytes as integer", SYBBINARY, {0x01, 0x02, 0x03, 0x04}, kInt, 0, Integer(0x0201)},
    {"five bytes as long", SYBBINARY, {1, 2, 3, 4, 5}, kLong, 0, Long(0)},
    {"five bytes as real", SYBBINARY, {1, 2, 3, 4, 5}, kReal, 0, Real(0.0)},
    {"binary alpha that does not fit is empty", SYBBINARY, {0xAB, 0xCD, 0xEF}, kAlpha, 8, Alpha("")},
    {"binary alpha that just fits", SYBBINARY, {0xAB, 0xCD, 0xEF}, kAlpha, 9, Alpha("0xABCDEF")},
    {"binary as boolean", SYBBINARY, {0xFF}, kBool, 0, Boolean(0)},
    // dates
    {"day 0", SYBDATETIME, DateTime(0, 0), kDate, 0, Date(1, 1, 1900)},
    {"first day of 1753", SYBDATETIME, DateTime(-53690, 0), kDate, 0, Date(1, 1, 1753)},
    {"2000 is a leap year, 1900 is not", SYBDATETIME, DateTime(36524, 0), kDate, 0, Date(1, 1, 2000)},
    {"short form date", SYBDATETIME4, DateTime4(36163, 30), kDate, 0, Date(5, 1, 1999)},
    {"datetime as long is 1/300 s", SYBDATETIME, DateTime(0, 300 * 3661), kLong, 0, Long(300 * 3661)},
    {"datetime as time is seconds", SYBDATETIME, DateTime(0, 300 * 3661 + 299), kTime, 0, Long(3661)},
    {"datetime4 as long is minutes", SYBDATETIME4, DateTime4(0, 30), kLong, 0, Long(30)},
    {"datetime4 as time", SYBDATETIME4, DateTime4(0, 30), kTime, 0, Long(1800)},
    {"datetime as real", SYBDATETIME, DateTime(5, 5), kReal, 0, Real(0.0)},
    {"datetime as integer", SYBDATETIME, DateTime(5, 5), kInt, 0, Integer(0)},
    {"datetime as boolean", SYBDATETIME, DateTime(5, 5), kBool, 0, Boolean(0)},
    {"datetime as picture", SYBDATETIME, DateTime(5, 5), kPicture, 0, Zeros(8)},
    // nulls
    {"null as alpha", SYBINT4, kNull, kAlpha, 81, Alpha("")},
    {"null as real", SYBFLT8, kNull, kReal, 0, Real(0.0)},
    {"null as date", SYBDATETIME, kNull, kDate, 0, Zeros(6)},
    {"null as boolean", SYBCHAR, kNull, kBool, 0, Boolean(0)},
    {"null as integer", SYBINT2, kNull, kInt, 0, Integer(0)},
    {"null datetime as long", SYBDATETIME, kNull, kLong, 0, Long(0)},
    {"null as time", SYBDATETIME4, kNull, kTime, 0, Long(0)},
    {"null as picture", SYBBINARY, kNull, kPicture, 0, Zeros(8)},
    {"null binary as alpha", SYBBINARY, kNull, kAlpha, 5, Alpha("null")},
    {"null binary without room", SYBBINARY, kNull, kAlpha, 4, Alpha("")},
};

class ConversionTest : public HostBridgeTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionTest, PayloadForTheHostType) {
    const ConversionCase& c = GetParam();
    Bytes payload(300, 0xEE);  // anything the conversion does not write stays 0xEE
    const bool written = ConvertServerValue(context, static_cast<std::int16_t>(c.serverType),
                                            c.data.empty() ? nullptr : c.data.data(),
                                            static_cast<std::int32_t>(c.data.size()), c.hostType, payload.data(), c.space);
    EXPECT_TRUE(written) << c.what;
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(c.expected.size())), c.expected)
        << c.what;
    EXPECT_FALSE(AlertShown(1007) || AlertShown(1016)) << c.what << ": no alert expected";
    // The conversion a column may choose once writes the very same bytes.
    if (const DirectConversion direct = DirectConversionFor(static_cast<std::int16_t>(c.serverType), c.hostType)) {
        Bytes directPayload(300, 0xEE);
        direct(c.data.empty() ? nullptr : c.data.data(), static_cast<std::int32_t>(c.data.size()), directPayload.data(),
               c.space);
        EXPECT_EQ(directPayload, payload) << c.what << ": chosen per column";
    }
}

// Which pairs a column may convert directly: none that shows an alert or
// makes a text.
TEST(DirectConversionTest, OfferedForNumbersAndAlphaCharactersOnly) {
    const struct {
        int serverType;
        std::int16_t hostType;
        bool offered;
    } cases[] = {{SYBINT4, kLong, true},     {SYBINT2, kInt, true},      {SYBFLT8, kReal, true},
                 {SYBREAL, kBool, true},     {SYBDATETIME, kDate, true}, {SYBDATETIME4, kTime, true},
                 {SYBMONEY, kReal, true},    {SYBINT1, kPicture, true},  {SYBCHAR, kAlpha, true},
                 {SYBVARCHAR, kAlpha, true}, {SYBCHAR, kLong, false},    {SYBINT4, kAlpha, false},
                 {SYBINT4, kText, false},    {SYBVARCHAR, kText, false}, {SYBBINARY, kAlpha, false},
                 {SYBBINARY, kLong, false},  {SYBINT4, kSub, false},     {SYBINT4, 5, false},
                 {SYBTEXT, kAlpha, false},   {-1, kLong, false},         {SYBINT4, -1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(DirectConversionFor(static_cast<std::int16_t>(c.serverType), c.hostType) != nullptr, c.offered)
            << "server type " << c.serverType << ", host type " << c.hostType;
}

// Integers and reals alone have a length fixed by their type.
TEST(DirectConversionTest, FixedLengthsOfIntegersAndReals) {
    const struct {
        int serverType;
        std::int32_t length;
    } cases[] = {{SYBINT1, 1},     {SYBBIT, 1},   {SYBINT2, 2},      {SYBINT4, 4},         {SYBREAL, 4},
                 {SYBFLT8, 8},     {SYBMONEY, 0}, {SYBMONEY4, 0},    {SYBDATETIME, 0},     {SYBDATETIME4, 0},
                 {SYBCHAR, 0},     {SYBBINARY, 0}, {SYBVARCHAR, 0}, {SYBTEXT, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FixedValueLength(static_cast<std::int16_t>(c.serverType)), c.length) << "server type " << c.serverType;
}

INSTANTIATE_TEST_SUITE_P(ServerToHost, ConversionTest, ::testing::ValuesIn(kCases),
                         kivotest::NamedBy<&ConversionCase::what>());

// ---- text targets: a new handle -------------------------------------------------------

struct TextCase {
    const char* what;
    int serverType;
    Bytes data;
    std::string expected;
};

TEST_F(HostBridgeTest, TextTargetsGetANewHandle) {
    context.options.dateTextStyle = 1;
    const Bytes manyBytes(200, 0x5A);
    std::string hex = "0x";
    for (int i = 0; i < 200; ++i) hex += "5A";
    const TextCase cases[] = {
        {"integer", SYBINT4, Int4(-42), "-42"},
        {"real", SYBFLT8, Flt8(2.5), "       2.5"},
        {"characters are converted", SYBCHAR, Chars("caf\xE9"), "caf\x8E"},
        {"binary of any length", SYBBINARY, manyBytes, hex},
        {"date and time", SYBDATETIME, DateTime(36163, 16328714), "Jan 5 1999 3:07PM"},
        {"null", SYBCHAR, kNull, ""},
    };
    for (const TextCase& c : cases) {
        const std::string& expected = c.expected;
        Bytes payload(8, 0xEE);
        ASSERT_TRUE(ConvertServerValue(context, static_cast<std::int16_t>(c.serverType),
                                       c.data.empty() ? nullptr : c.data.data(),
                                       static_cast<std::int32_t>(c.data.size()), kText, payload.data(), 0));
        const tb::Handle handle = abi::GetU32(payload.data() + 2);
        ASSERT_TRUE(tb::IsValidHandle(handle)) << c.what << ": a text result is a new handle, even when empty";
        EXPECT_EQ(abi::Get16(payload.data()), static_cast<std::int16_t>(expected.size())) << c.what;
        const Bytes contents = HandleBytes(handle);
        EXPECT_EQ(std::string(contents.begin(), contents.end()), expected) << c.what;
        tb::DisposeHandle(handle);
    }
}

TEST_F(HostBridgeTest, TextWithoutMemoryIsEmpty) {
    Bytes payload(8, 0xEE);
    const Bytes data = Chars("abc");
    tb::testing::FailNthAllocation(1);
    ASSERT_TRUE(ConvertServerValue(context, SYBCHAR, data.data(), 3, kText, payload.data(), 0));
    tb::testing::FailNthAllocation(0);
    EXPECT_EQ(abi::Get16(payload.data()), 0) << "no memory: length 0";
    EXPECT_EQ(abi::GetU32(payload.data() + 2), tb::kNullHandle) << "no memory: no handle";
}

// ---- refusals ------------------------------------------------------------------------

TEST_F(HostBridgeTest, UnhandledServerTypeShowsAlert1007AndWritesNothing) {
    for (const int type : {SYBINTN, SYBTEXT, SYBIMAGE, SYBVARBINARY, SYBFLTN}) {
        tb::ClearRecordedAlerts();
        Bytes payload(16, 0xEE);
        const Bytes data = Int4(1);
        EXPECT_FALSE(ConvertServerValue(context, static_cast<std::int16_t>(type), data.data(), 4, kLong,
                                        payload.data(), 0));
        EXPECT_TRUE(AlertShown(1007)) << "server type " << type;
        EXPECT_EQ(payload, Bytes(16, 0xEE)) << "server type " << type << " must leave the payload untouched";
    }
}

TEST_F(HostBridgeTest, SubtableTargetShowsAlert1016AndOtherTargetsAreLeftAlone) {
    Bytes payload(16, 0xEE);
    const Bytes data = Int4(1);
    EXPECT_FALSE(ConvertServerValue(context, SYBINT4, data.data(), 4, kSub, payload.data(), 0));
    EXPECT_TRUE(AlertShown(1016));
    EXPECT_EQ(payload, Bytes(16, 0xEE));
    tb::ClearRecordedAlerts();
    for (const std::int16_t other : {5, 10, 30, -1}) {
        EXPECT_FALSE(ConvertServerValue(context, SYBINT4, data.data(), 4, other, payload.data(), 0));
        EXPECT_EQ(payload, Bytes(16, 0xEE)) << "host type " << other << " leaves the payload untouched";
    }
    EXPECT_TRUE(tb::RecordedAlerts().empty()) << "other host types show no alert";
}

// ---- calendar and date texts ------------------------------------------------------------

// The server's days from 1753 to 9999, and the same calendar on either side.
TEST(DayNumberTest, GregorianDates) {
    const struct {
        std::int32_t days;
        std::int16_t d, m, y;
    } cases[] = {{0, 1, 1, 1900},      {-53690, 1, 1, 1753},   {36524, 1, 1, 2000},   {58, 28, 2, 1900},
                 {59, 1, 3, 1900},     {36524 + 59, 29, 2, 2000}, {36524 + 365, 31, 12, 2000},
                 {-1, 31, 12, 1899},   {36163, 5, 1, 1999},    {2958463, 31, 12, 9999},
                 {-109573, 1, 1, 1600}, {-109514, 29, 2, 1600}, {10000000, 26, 1, 29279}};
    for (const auto& c : cases) {
        const CalendarDate date = DayNumberToDate(c.days);
        EXPECT_EQ(date.day, c.d) << "day number " << c.days;
        EXPECT_EQ(date.month, c.m) << "day number " << c.days;
        EXPECT_EQ(date.year, c.y) << "day number " << c.days;
    }
}

// Every day from before year 0 to past the year 11000 against a calendar
// walked one day at a time from 1 January 1900 (day 0) either way.
TEST(DayNumberTest, EveryDayAgainstAWalkedCalendar) {
    auto leap = [](int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); };
    auto monthDays = [&](int m, int y) {
        constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return m == 2 && leap(y) ? 29 : kDays[m - 1];
    };
    auto expectDate = [](std::int32_t n, int d, int m, int y) {
        const CalendarDate date = DayNumberToDate(n);
        return date.day == d && date.month == m && date.year == y;
    };
    int d = 1, m = 1, y = 1900;
    for (std::int32_t n = 0; n <= 3'500'000; ++n) {
        ASSERT_TRUE(expectDate(n, d, m, y)) << "day number " << n << " is " << d << "/" << m << "/" << y;
        if (++d > monthDays(m, y)) {
            d = 1;
            if (++m > 12) m = 1, ++y;
        }
    }
    d = 1, m = 1, y = 1900;
    for (std::int32_t n = 0; n >= -800'000; --n) {
        ASSERT_TRUE(expectDate(n, d, m, y)) << "day number " << n << " is " << d << "/" << m << "/" << y;
        if (--d < 1) {
            if (--m < 1) m = 12, --y;
            d = monthDays(m, y);
        }
    }
}

// Every day number a 32-bit word holds comes out as counting 400-year eras
// from 1 March of year 0 gives it (years kept to 16 bits): the ends, both
// sides of where the 32-bit arithmetic stops, and a spread between.
TEST(DayNumberTest, AnyDayNumberAsCountedInEras) {
    auto byEras = [](std::int32_t dayNumber) {
        const std::int64_t days = std::int64_t{dayNumber} + 693901;
        const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
        const std::int64_t doe = days - era * 146097;
        const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const std::int64_t mp = (5 * doy + 2) / 153;
        const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
        const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
        const std::int64_t y = era * 400 + yoe + (m <= 2 ? 1 : 0);
        return CalendarDate{static_cast<std::int16_t>(d), static_cast<std::int16_t>(m), static_cast<std::int16_t>(y)};
    };
    std::vector<std::int32_t> numbers;
    constexpr std::int64_t kFirstSlow = (std::int64_t{1} << 30) - 693901;
    for (std::int64_t n = -2000; n <= 2000; ++n) {
        numbers.push_back(static_cast<std::int32_t>(kFirstSlow + n));
        numbers.push_back(static_cast<std::int32_t>(-693901 + n));
        numbers.push_back(static_cast<std::int32_t>(INT32_MAX - 2000 + n / 2));
        numbers.push_back(static_cast<std::int32_t>(INT32_MIN + 2000 + n / 2));
    }
    for (std::int64_t n = INT32_MIN; n <= INT32_MAX; n += 104729) numbers.push_back(static_cast<std::int32_t>(n));
    for (const std::int32_t n : numbers) {
        const CalendarDate got = DayNumberToDate(n);
        const CalendarDate want = byEras(n);
        ASSERT_TRUE(got.day == want.day && got.month == want.month && got.year == want.year)
            << "day number " << n << ": " << got.day << "/" << got.month << "/" << got.year << " instead of "
            << want.day << "/" << want.month << "/" << want.year;
    }
}

TEST_F(HostBridgeTest, DateTimeTextsInEachStyle) {
    const ServerDateTime afternoon{36163, 16328714, false};  // 5 Jan 1999 15:07:09.046
    const ServerDateTime halfPastMidnight{36163, 30, true};
    const ServerDateTime midnight{36163, 0, false};
    const ServerDateTime midnight4{36163, 0, true};
    const ServerDateTime noon{36163, 12 * 3600 * 300, false};
    const ServerDateTime morning4{36163, 9 * 60 + 5, true};
    const struct {
        std::int16_t style;
        ServerDateTime value;
        std::string expected;
    } cases[] = {
        {1, afternoon, "Jan 5 1999 3:07PM"},
        {2, afternoon, "Jan 5 1999 3:07:09:046PM"},
        {1, halfPastMidnight, "Jan 5 1999 00:30AM"},
        {2, halfPastMidnight, "Jan 5 1999 00:30AM"},
        {1, midnight, "Jan 5 1999 12:00AM"},
        {2, midnight, "Jan 5 1999 12:00:00:000AM"},
        {2, midnight4, "Jan 5 1999 12:00"},
        {1, noon, "Jan 5 1999 12:00PM"},
        {2, noon, "Jan 5 1999 12:00:00:000PM"},
        {1, morning4, "Jan 5 1999 9:05AM"},
        {0, afternoon, "5.1.1999/f1"},  // the host formats the date (format 1); no time
    };
    for (const auto& c : cases) {
        context.options.dateTextStyle = c.style;
        EXPECT_EQ(ServerDateTimeToText(context, c.value), c.expected) << "style " << c.style;
    }
}

TEST_F(HostBridgeTest, DateAsAlphaUsesTheDateTextStyle) {
    context.options.dateTextStyle = 2;
    Bytes payload(81, 0);
    const Bytes data = DateTime(36163, 16328714);
    ASSERT_TRUE(ConvertServerValue(context, SYBDATETIME, data.data(), 8, kAlpha, payload.data(), 81));
    EXPECT_EQ(std::string(payload.begin() + 1, payload.begin() + 1 + payload[0]), "Jan 5 1999 3:07:09:046PM");
}

// ---- character conversion ----------------------------------------------------------------

TEST(CharacterConversionTest, BothDirectionsInPlaceKeepingTheLength) {
    std::string server = "caf\xE9 \xFC";
    std::string host = server;
    ServerToHostText(host);
    EXPECT_EQ(host, "caf\x8E \x9F") << "e acute and u umlaut in the host's characters";
    HostToServerText(host);
    EXPECT_EQ(host, server) << "the round trip gives the server text back";
    std::uint8_t bytes[] = {'A', 0x8E, 'B'};
    HostToServerText(bytes, 2);
    EXPECT_EQ(bytes[1], 0xE9);
    EXPECT_EQ(bytes[2], 'B') << "only the given length is converted";
}

}  // namespace
}  // namespace kivo::testhost
