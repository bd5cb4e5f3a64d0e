// Two-column cell texts: the cell data, the part before a tab, and fitting
// to a column with the one-character ellipsis.
#include <gtest/gtest.h>

#include <string>

#include "plugin/ui/CellText.h"

namespace kivo {
namespace {

// Every character 6 pixels wide.
int FixedWidth(std::string_view text) { return static_cast<int>(text.size()) * 6; }

TEST(CellText, DataHoldsTwoLengthPrefixedTexts) {
    const std::string data = JoinCellData("price\tmoney", "[Items]Price\tReal");
    EXPECT_EQ(data, std::string("\x0B" "price\tmoney" "\x11" "[Items]Price\tReal"));
    const CellTexts texts = SplitCellData(data);
    EXPECT_EQ(texts.first, "price\tmoney");
    EXPECT_EQ(texts.second, "[Items]Price\tReal");
    EXPECT_EQ(VisiblePart(texts.first), "price") << "a tab ends the visible part";
    EXPECT_EQ(VisiblePart("no tab"), "no tab");
    EXPECT_EQ(VisiblePart("\tall hidden"), "");

    EXPECT_EQ(SplitCellData("").first, "");
    EXPECT_EQ(SplitCellData(std::string("\x03" "ab", 3)).first, "ab") << "a text cut short by the data's end";
    EXPECT_EQ(SplitCellData(std::string("\x02" "ab", 3)).second, "") << "no second text";
}

TEST(CellText, FittingCutsWithTheEllipsis) {
    const std::string e(1, kEllipsis);
    const struct {
        std::string text;
        int width;
        std::string shown;
    } kCases[] = {
        {"abcde", 33, "abcde"},     // 30 + 2 < 33: drawn unchanged
        {"abcde", 32, "ab" + e},    // 30 + 2 is not less: cut while width + 18 + 2 > 32
        {"abcdefghij", 50, "abcde" + e},
        {"abc", 10, "a" + e},       // one character is never cut further
        {"W", 3, "W" + e},          // a one-character text that does not fit keeps its character
        {"", 1, ""},
    };
    for (const auto& c : kCases) {
        const std::string shown = FitText(c.text, c.width, FixedWidth);
        EXPECT_EQ(shown, c.shown) << '"' << c.text << "\" in " << c.width;
    }
    EXPECT_EQ(static_cast<unsigned char>(kEllipsis), 201) << "the ellipsis of Mac OS Roman";
}

}  // namespace
}  // namespace kivo
