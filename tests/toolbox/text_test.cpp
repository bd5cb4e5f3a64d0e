// Length-prefixed strings, numbers as text, the byte swap and the script flags.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>

#include "toolbox/Text.h"

namespace {

using Str255 = std::array<std::uint8_t, 256>;

Str255 MakePStr(const std::string& text) {
    Str255 s{};
    tb::SetPStr(s.data(), text);
    return s;
}

TEST(TextTest, PascalAndCStringsInPlace) {
    Str255 s = MakePStr("hello");
    tb::P2CStr(s.data());
    EXPECT_STREQ(reinterpret_cast<char*>(s.data()), "hello");
    tb::C2PStr(s.data());
    EXPECT_EQ(s[0], 5);
    EXPECT_EQ(tb::PStrView(s.data()), "hello");

    Str255 empty = MakePStr("");
    tb::P2CStr(empty.data());
    EXPECT_EQ(empty[0], 0) << "an empty string becomes an empty C string";

    std::array<std::uint8_t, 320> longText{};
    std::memset(longText.data(), 'x', 300);
    tb::C2PStr(longText.data());
    EXPECT_EQ(longText[0], 255) << "a C string longer than 255 characters is cut";
}

TEST(TextTest, SetPStrStopsAtCapacity) {
    Str255 s{};
    tb::SetPStr(s.data(), "abcdef", 3);
    EXPECT_EQ(tb::PStrView(s.data()), "abc");
    tb::SetPStr(s.data(), std::string(400, 'y'));
    EXPECT_EQ(s[0], 255);
}

struct NumberCase {
    std::int32_t value;
    const char* text;
};

TEST(TextTest, NumToStringAndBack) {
    constexpr NumberCase kCases[] = {
        {0, "0"}, {7, "7"}, {-1, "-1"}, {13256, "13256"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const NumberCase& c : kCases) {
        Str255 s{};
        tb::NumToString(c.value, s.data());
        EXPECT_EQ(tb::PStrView(s.data()), c.text);
        EXPECT_EQ(tb::StringToNum(s.data()), c.value) << c.text;
    }
}

TEST(TextTest, StringToNumStopsAtTheFirstOtherCharacter) {
    const NumberCase kCases[] = {{-45, "-45x"}, {7, "+7"}, {0, ""}, {0, "abc"}, {12, "12 34"}, {0, "-"}};
    for (const NumberCase& c : kCases) {
        EXPECT_EQ(tb::StringToNum(MakePStr(c.text).data()), c.value) << '"' << c.text << '"';
    }
}

TEST(TextTest, SwapAndScriptFlags) {
    EXPECT_EQ(tb::SwapBytes16(0x1234), 0x3412);
    EXPECT_EQ(tb::SwapBytes16(0x00FF), 0xFF00);
    EXPECT_EQ(tb::DecimalSeparator(), '.');
    EXPECT_FALSE(tb::SystemScriptIsTwoByte());
    tb::testing::SetTwoByteScript(true);
    EXPECT_TRUE(tb::SystemScriptIsTwoByte());
    tb::testing::SetTwoByteScript(false);
    EXPECT_FALSE(tb::SystemScriptIsTwoByte());
}

}  // namespace
