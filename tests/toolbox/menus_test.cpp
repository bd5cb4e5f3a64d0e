// Menus behind handles: items appended, read, replaced and deleted; texts
// taken literally and cut to 255 characters; non-menu handles and failed
// growth leave everything unchanged.
#include <gtest/gtest.h>

#include <string>

#include "toolbox/Menus.h"

namespace {

// Runs the menu calls against one menu that is made fresh for each test and held in the fixture.
// SetUp makes it, the test body changes it by handle and by item number, counted from 1, and
// Items() flattens the texts into one string, so that a single comparison covers count, order and
// content. TearDown switches allocation failures off before it disposes of the menu, so a test
// that stops early can't pass that setting on to the next one.
class MenusTest : public ::testing::Test {
protected:
    void SetUp() override { menu = tb::NewMenu(13265, "Databases"); }
    void TearDown() override {
        tb::testing::FailNthAllocation(0);
        tb::DisposeMenu(menu);
    }
    // A bar follows each text, so blank items still show: "a", "" and "c" give "a||c|".
    std::string Items() const {
        std::string all;
        for (std::int16_t i = 1; i <= tb::CountMenuItems(menu); ++i) all += tb::GetMenuItemText(menu, i) + "|";
        return all;
    }
    tb::MenuHandle menu = tb::kNullHandle;
};

TEST_F(MenusTest, ANewMenuHasItsIdTitleAndNoItems) {
    ASSERT_NE(menu, tb::kNullHandle) << "NewMenu must return a handle";
    EXPECT_TRUE(tb::IsMenu(menu));
    EXPECT_EQ(tb::GetMenuID(menu), 13265);
    EXPECT_EQ(tb::GetMenuTitle(menu), "Databases");
    EXPECT_EQ(tb::CountMenuItems(menu), 0);
}

TEST_F(MenusTest, ItemsAreAppendedInOrderAndTakenLiterally) {
    for (const char* text : {"master", "sales;(x", "", "O'Brien db"})
        ASSERT_TRUE(tb::AppendMenuItem(menu, text)) << "appending " << text;
    EXPECT_EQ(tb::CountMenuItems(menu), 4);
    EXPECT_EQ(Items(), "master|sales;(x||O'Brien db|") << "metacharacters and blanks stay as given";
}

TEST_F(MenusTest, ItemsAreReplacedAndDeleted) {
    for (const char* text : {"a", "b", "c"}) tb::AppendMenuItem(menu, text);
    tb::SetMenuItemText(menu, 2, "longer text");
    EXPECT_EQ(Items(), "a|longer text|c|");
    tb::DeleteMenuItem(menu, 1);
    EXPECT_EQ(Items(), "longer text|c|") << "later items move up";
    // Two items are left here, so 3 is one past the end, and the 0 below lies before the first
    // item.
    tb::DeleteMenuItem(menu, 3);
    tb::SetMenuItemText(menu, 0, "x");
    EXPECT_EQ(Items(), "longer text|c|") << "items out of range are left alone";
    EXPECT_EQ(tb::GetMenuItemText(menu, 5), "");
    while (tb::CountMenuItems(menu) > 0) tb::DeleteMenuItem(menu, tb::CountMenuItems(menu));
    EXPECT_EQ(tb::CountMenuItems(menu), 0) << "removing items last first empties the menu";
}

TEST_F(MenusTest, TextsAreCutTo255Characters) {
    tb::AppendMenuItem(menu, std::string(300, 'x'));
    EXPECT_EQ(tb::GetMenuItemText(menu, 1).size(), 255u);
}

TEST_F(MenusTest, AFailedGrowthLeavesTheMenuUnchanged) {
    tb::AppendMenuItem(menu, "first");
    // Armed only after "first" is in place, so the failure hits the growth for the 200 new
    // characters.
    tb::testing::FailNthAllocation(1);
    EXPECT_FALSE(tb::AppendMenuItem(menu, std::string(200, 'y'))) << "the append must report the failure";
    tb::testing::FailNthAllocation(0);
    EXPECT_EQ(Items(), "first|");
}

TEST_F(MenusTest, HandlesThatAreNotMenusAreRefused) {
    const tb::Handle plain = tb::NewHandle(64);
    EXPECT_FALSE(tb::IsMenu(plain));
    EXPECT_FALSE(tb::AppendMenuItem(plain, "x"));
    EXPECT_EQ(tb::CountMenuItems(plain), 0);
    // The block stays the test's own after this call and is released by DisposeHandle below.
    tb::DisposeMenu(plain);
    EXPECT_TRUE(tb::IsValidHandle(plain)) << "DisposeMenu must not release a block that is not a menu";
    tb::DisposeHandle(plain);
    EXPECT_FALSE(tb::AppendMenuItem(tb::kNullHandle, "x"));

    const tb::MenuHandle gone = tb::NewMenu(1, "t");
    tb::DisposeMenu(gone);
    EXPECT_FALSE(tb::IsMenu(gone)) << "a disposed menu no longer resolves";
    EXPECT_EQ(tb::GetMenuItemText(gone, 1), "");
}

}  // namespace
