// Named text sources: what a window registers is what a reader gets, live,
// and nothing once the window removes it.
#include "toolbox/TextSources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextSourcesTest, ReaderSeesTheSourcesCurrentTextUntilItIsRemoved) {
    std::string text = "first";
    tb::SetTextSource("window", [&text] { return text; });
    EXPECT_EQ(tb::ReadTextSource("window"), "first");
    text = "second";
    EXPECT_EQ(tb::ReadTextSource("window"), "second") << "the source is read at each call, not copied";
    tb::SetTextSource("window", {});
    EXPECT_EQ(tb::ReadTextSource("window"), "") << "a removed source reads as empty";
}

TEST(TextSourcesTest, UnknownNameReadsEmpty) {
    EXPECT_EQ(tb::ReadTextSource("no such window"), "");
}

}  // namespace
