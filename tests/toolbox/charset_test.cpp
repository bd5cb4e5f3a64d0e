// The Mac OS Roman <-> ISO 8859-1 tables and the UTF-8 conversions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "toolbox/Text.h"

namespace {

constexpr std::uint8_t kSubstitute = '?';

std::uint8_t ToServer(std::uint8_t b) {
    tb::HostToServer(&b, 1);
    return b;
}

std::uint8_t ToHost(std::uint8_t b) {
    tb::ServerToHost(&b, 1);
    return b;
}

struct Pair {
    std::uint8_t mac;
    std::uint8_t latin1;
    const char* what;
};

constexpr Pair kKnownPairs[] = {
    {0x41, 0x41, "A"},           {0x00, 0x00, "NUL"},          {0x80, 0xC4, "A diaeresis"},
    {0x8E, 0xE9, "e acute"},     {0x9F, 0xFC, "u diaeresis"},  {0xA7, 0xDF, "sharp s"},
    {0xA1, 0xB0, "degree"},      {0xA4, 0xA7, "section"},      {0xCA, 0xA0, "no-break space"},
    {0xC7, 0xAB, "left guillemet"}, {0xD8, 0xFF, "y diaeresis"}, {0xDB, 0xA4, "currency sign"},
    {0xE1, 0xB7, "middle dot"},  {0xAF, 0xD8, "O stroke"},     {0xFC, 0xB8, "cedilla"},
};

TEST(CharsetTest, KnownPairsTranslateBothWays) {
    for (const Pair& p : kKnownPairs) {
        EXPECT_EQ(ToServer(p.mac), p.latin1) << p.what << ": Mac 0x" << std::hex << int(p.mac);
        EXPECT_EQ(ToHost(p.latin1), p.mac) << p.what << ": Latin-1 0x" << std::hex << int(p.latin1);
    }
}

TEST(CharsetTest, CharactersWithoutEquivalentBecomeTheSubstitute) {
    constexpr std::uint8_t kMacOnly[] = {0xA0 /* dagger */, 0xAD /* not equal */, 0xB9 /* pi */, 0xF0 /* apple */};
    constexpr std::uint8_t kLatin1Only[] = {0x80, 0x9F, 0xA6 /* broken bar */, 0xD7 /* times */, 0xFE /* thorn */};
    for (std::uint8_t b : kMacOnly) EXPECT_EQ(ToServer(b), kSubstitute) << "Mac 0x" << std::hex << int(b);
    for (std::uint8_t b : kLatin1Only) EXPECT_EQ(ToHost(b), kSubstitute) << "Latin-1 0x" << std::hex << int(b);
}

TEST(CharsetTest, SharedCharactersRoundTripBothWays) {
    int shared = 0;
    for (int b = 0; b < 256; ++b) {
        const auto mac = static_cast<std::uint8_t>(b);
        if (ToServer(mac) == kSubstitute && mac != kSubstitute) continue;
        ++shared;
        EXPECT_EQ(ToHost(ToServer(mac)), mac) << "Mac 0x" << std::hex << b << " does not survive a round trip";
    }
    // ASCII plus the 81 characters of Mac OS Roman's upper half that ISO 8859-1 also has.
    EXPECT_EQ(shared, 128 + 81);
    for (int b = 0; b < 256; ++b) {
        const auto latin1 = static_cast<std::uint8_t>(b);
        if (ToHost(latin1) == kSubstitute && latin1 != kSubstitute) continue;
        EXPECT_EQ(ToServer(ToHost(latin1)), latin1) << "Latin-1 0x" << std::hex << b << " does not survive a round trip";
    }
}

TEST(CharsetTest, StringFormsKeepLength) {
    const std::string mac = "Caf\x8E \xA0 ok";
    const std::string server = tb::HostToServer(mac);
    EXPECT_EQ(server, "Caf\xE9 ? ok");
    EXPECT_EQ(tb::ServerToHost(server), "Caf\x8E ? ok");
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(tb::HostToServer(withNul).size(), 3u) << "embedded NUL bytes are translated, not cut";
}

TEST(CharsetTest, Utf8Conversions) {
    EXPECT_EQ(tb::MacRomanToUtf8("Caf\x8E"), "Caf\xC3\xA9");
    EXPECT_EQ(tb::MacRomanToUtf8("\xA0\xF0"), "\xE2\x80\xA0\xEF\xA3\xBF") << "dagger and the Apple logo";
    EXPECT_EQ(tb::Utf8ToMacRoman("Caf\xC3\xA9"), "Caf\x8E");
    EXPECT_EQ(tb::Utf8ToMacRoman("\xE2\x98\x83!"), "?!") << "a snowman has no Mac OS Roman form";
    EXPECT_EQ(tb::Utf8ToMacRoman("\xC3"), "?") << "a cut sequence";
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(tb::Utf8ToMacRoman(tb::MacRomanToUtf8(one)), one) << "Mac 0x" << std::hex << b << " via UTF-8";
    }
    std::string out = "untouched";
    EXPECT_FALSE(tb::Utf8ToMacRomanExact("\xE2\x82\xAC", &out)) << "the euro sign has no form here";
    EXPECT_EQ(out, "untouched");
    EXPECT_FALSE(tb::Utf8ToMacRomanExact("\xFF", &out));
    EXPECT_TRUE(tb::Utf8ToMacRomanExact("\xC2\xA4", &out));
    EXPECT_EQ(out, "\xDB");
}

}  // namespace
