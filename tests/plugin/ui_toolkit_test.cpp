// The dialog toolkit on the headless driver: the variant rule, centring,
// the standard filter's keys, item operations, the two alerts, the picture
// colour hook, and two-column list cells with fitting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/core/PluginContext.h"
#include "plugin/ui/CellText.h"
#include "plugin/ui/DialogToolkit.h"
#include "plugin/ui/ItemList.h"
#include "plugin/ui/ListCellDrawing.h"
#include "plugin/ui/PictureColourHook.h"
#include "plugin/ui/StandardFilter.h"
#include "plugin/ui/ToolkitAlerts.h"
#include "toolbox/Alerts.h"
#include "toolbox/Platform.h"
#include "ui_test_support.h"

namespace kivo {
namespace {

using uitest::ScriptedPerson;

// Dialog 13259 has a variant 13359; 13300 and 13302 have none. 13302:
// item 1 OK, 2 Cancel, 3 a check box, 4 an editable text, 5 a static
// text, 6 a user item.
constexpr const char* kDialogs = R"(
DIALOG 13259 "Plain"
  bounds 10 30 300 120
  item 1 button 200 80 80 24 "OK"
  item 2 button 100 80 80 24 "Cancel"
END
DIALOG 13302 "Items"
  bounds 10 30 300 120
  item 1 button 200 80 80 24 "OK"
  item 2 button 100 80 80 24 "Cancel"
  item 3 check 10 10 200 20 "Box"
  item 4 edit 10 40 100 24 "start"
  item 5 static 120 40 100 20 "Label"
  item 6 user 10 10 10 10
END
DIALOG 13359 "Variant"
  bounds 10 30 320 130
  item 1 button 200 80 80 24 "OK"
  item 2 button 100 80 80 24 "Cancel"
END
DIALOG 13300 "Tall"
  bounds 40 50 300 600
  item 1 button 200 80 80 24 "OK"
  item 2 button 100 80 80 24 "Cancel"
END
DIALOG 13301 "Lists"
  bounds 10 30 420 300
  item 1 button 300 260 80 24 "OK"
  item 2 button 200 260 80 24 "Cancel"
  item 3 user 10 10 400 200
END
)";

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        tb::ui::UseHeadlessDriver();
        tb::ui::SetScreen(1024, 768, 20);
        tb::ClearRecordedAlerts();
    }
    void TearDown() override { tb::ui::Reset(); }

    uitest::HostResourceFile host_;
    uitest::SourceResourceFile dialogs_{kDialogs};
};

TEST_F(ToolkitTest, VariantRuleOpensNumberPlus100WhenItExists) {
    const struct {
        std::int16_t asked, opened;
    } kCases[] = {{13259, 13359}, {13300, 13300}};
    for (const auto& c : kCases) {
        tb::DialogPtr dialog = OpenDialog(c.asked);
        ASSERT_NE(dialog, nullptr) << c.asked;
        EXPECT_EQ(tb::GetDialogNumber(dialog), c.opened);
        EXPECT_EQ(tb::GetDialogRequestedNumber(dialog), c.asked);
        EXPECT_FALSE(tb::IsWindowVisible(dialog)) << "invisible until the caller shows it";
        tb::DisposeDialog(dialog);
    }
    EXPECT_EQ(OpenDialog(13999), nullptr);
}

TEST_F(ToolkitTest, CentringUsesTheScreenBelowTheMenuBar) {
    tb::DialogPtr dialog = OpenDialog(13359);  // 320 by 130
    CentreDialog(dialog);
    tb::Rect place = tb::GetWindowContentRect(dialog);
    EXPECT_EQ(place.left, (1024 - 320) / 2);
    EXPECT_EQ(place.top, 20 + (768 - 20 - 130) / 3);
    tb::DisposeDialog(dialog);

    // Taller than the screen below the menu bar: the vertical place stays, the horizontal one is centred.
    tb::ui::SetScreen(800, 600, 20);
    dialog = OpenDialog(13300);  // 300 by 600 at (40, 50)
    CentreDialog(dialog);
    place = tb::GetWindowContentRect(dialog);
    EXPECT_EQ(place.top, 50);
    EXPECT_EQ(place.left, (800 - 300) / 2);
    tb::DisposeDialog(dialog);

    // Narrower screen than the dialog: the horizontal place stays.
    tb::ui::SetScreen(200, 600, 20);
    dialog = OpenDialog(13359);
    CentreDialog(dialog);
    place = tb::GetWindowContentRect(dialog);
    EXPECT_EQ(place.left, 10);
    EXPECT_EQ(place.top, 20 + (600 - 20 - 130) / 3);
    tb::DisposeDialog(dialog);

    // An alert on the whole screen, no menu bar deducted.
    tb::ui::SetScreen(1000, 700, 20);
    CentreAlert(kAlertInformation);
    const tb::Rect alert = tb::GetAlertBounds(kAlertInformation);
    EXPECT_EQ(alert.left, (1000 - alert.width()) / 2);
    EXPECT_EQ(alert.top, (700 - alert.height()) / 3);
}

// Runs dialog `number` through the modal dialog pattern until item 1 or 2;
// answers the items the loop returned, in order.
std::vector<std::int16_t> RunUntilButton(std::int16_t number, const std::function<void(tb::DialogPtr)>& prepare = {}) {
    ModalDialogScope scope(number);
    EXPECT_TRUE(scope);
    if (prepare) prepare(scope.dialog());
    scope.Show();
    std::vector<std::int16_t> items;
    std::int16_t item = 0;
    while (item != kOkItem && item != kCancelItem) {
        item = scope.NextItem();
        items.push_back(item);
    }
    return items;
}

TEST_F(ToolkitTest, ReturnAndCtrlPeriodPressTheButtonsOnlyWhileEnabled) {
    {   // Return with OK enabled ends the dialog with item 1.
        ScriptedPerson person;
        person.Then([](tb::DialogPtr d) { tb::ui::QueueKey(d, '\r'); });
        EXPECT_EQ(RunUntilButton(13302).back(), kOkItem);
    }
    {   // Enter too.
        ScriptedPerson person;
        person.Then([](tb::DialogPtr d) { tb::ui::QueueKey(d, tb::kEnterChar); });
        EXPECT_EQ(RunUntilButton(13302).back(), kOkItem);
    }
    {   // Return with OK disabled does nothing; the dialog goes on until Cancel.
        ScriptedPerson person;
        bool stillOpen = false;
        person.Then([](tb::DialogPtr d) { tb::ui::QueueKey(d, '\r'); });
        person.Then([&](tb::DialogPtr d) {
            stillOpen = tb::IsWindow(d);
            tb::ui::QueueClick(d, kCancelItem);
        });
        const auto items = RunUntilButton(13302, [](tb::DialogPtr d) { EnableItem(d, kOkItem, kItemDisabled); });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(items.back(), kCancelItem);
        EXPECT_EQ(std::count(items.begin(), items.end(), kOkItem), 0);
    }
    {   // Ctrl+. (the command modifier) ends it with item 2.
        ScriptedPerson person;
        person.Then([](tb::DialogPtr d) { tb::ui::QueueKey(d, '.', tb::cmdKey); });
        EXPECT_EQ(RunUntilButton(13302).back(), kCancelItem);
    }
    {   // A plain "." is typed into the text; Ctrl+. with Cancel disabled is swallowed.
        ScriptedPerson person;
        std::string typed;
        person.Then([](tb::DialogPtr d) {
            tb::ui::QueueKey(d, '.', tb::cmdKey);
            tb::ui::QueueKey(d, '.');
        });
        person.Then([&](tb::DialogPtr d) {
            typed = GetItemText(d, 4);
            tb::ui::QueueClick(d, kOkItem);
        });
        const auto items = RunUntilButton(13302, [](tb::DialogPtr d) { EnableItem(d, kCancelItem, kItemDisabled); });
        EXPECT_EQ(items.back(), kOkItem);
        EXPECT_EQ(typed, ".") << "the typed period replaced the selected text";
    }
}

TEST_F(ToolkitTest, ItemOperations) {
    tb::DialogPtr d = OpenDialog(13302);
    ASSERT_NE(d, nullptr);
    SetItemNumber(d, 4, -17);
    EXPECT_EQ(GetItemText(d, 4), "-17");
    std::int16_t start = -1, end = -1;
    tb::GetDialogItemSelection(d, 4, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3) << "the whole text is selected";
    EXPECT_EQ(GetItemNumber(d, 4), -17);
    for (const auto& [text, number] : std::vector<std::pair<std::string, int>>{{"+25", 25}, {"abc", 0}, {"", 0}, {"12x", 12}}) {
        SetItemText(d, 4, text);
        EXPECT_EQ(GetItemNumber(d, 4), number) << '"' << text << '"';
    }
    SetItemNumber(d, 3, 1);
    EXPECT_EQ(GetItemNumber(d, 3), 1) << "a control's value";
    EXPECT_NE(GetItemControl(d, 3), nullptr);
    EXPECT_EQ(GetItemControl(d, 5), nullptr);
    EXPECT_EQ(GetItemControl(d, 6), nullptr);

    // EnableItem on a static text changes nothing.
    const tb::ui::ItemInfo before = tb::ui::DescribeItem(d, 5);
    EnableItem(d, 5, kItemDisabled);
    EXPECT_EQ(tb::ui::DescribeItem(d, 5).enabled, before.enabled);
    EXPECT_FALSE(IsItemEnabled(d, 5)) << "only a control can be enabled";

    EXPECT_TRUE(IsItemEnabled(d, kOkItem));
    EXPECT_TRUE(FlashButton(d, kOkItem));
    EXPECT_EQ(tb::GetControlHilite(GetItemControl(d, kOkItem)), kItemEnabled) << "unhighlighted after the flash";
    EnableItem(d, kOkItem, kItemDisabled);
    EXPECT_FALSE(IsItemEnabled(d, kOkItem));
    EXPECT_FALSE(FlashButton(d, kOkItem));

    const tb::Rect box{5, 6, 25, 106};
    SetItemBox(d, 6, box);
    EXPECT_EQ(GetItemBox(d, 6), box);
    tb::DisposeDialog(d);
}

TEST_F(ToolkitTest, AlertsShowTheirListItemsAndAnswer) {
    ShowMessageAlert(1);
    std::vector<tb::RecordedAlert> alerts = tb::RecordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].id, kAlertInformation);
    EXPECT_EQ(alerts[0].params[0], tb::GetIndString(kStrInformationTexts, 1));
    EXPECT_FALSE(alerts[0].params[0].empty());

    tb::SetAlertAnswerer([](const tb::RecordedAlert&) -> std::int16_t { return 2; });
    EXPECT_FALSE(AskConfirmation(2));
    tb::SetAlertAnswerer([](const tb::RecordedAlert&) -> std::int16_t { return 1; });
    EXPECT_TRUE(AskConfirmation(2));
    tb::SetAlertAnswerer({});
    alerts = tb::RecordedAlerts();
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[1].id, kAlertQuestion);
    EXPECT_EQ(alerts[1].params[0], tb::GetIndString(kStrQuestions, 2));
}

TEST(PictureColourHook, MagentaTakesTheButtonFace) {
    const std::uint32_t bgr = tb::GetSysColor(tb::COLOR_BTNFACE);
    const std::uint8_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;

    tb::PixelMap direct;
    direct.depth = 32;
    direct.width = 3;
    direct.height = 1;
    direct.pixels32 = {0x00FF00FF, 0x00FFFFFF, 0x00FF00FF};
    PictureColourHook(nullptr, direct);
    const std::uint32_t face = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    EXPECT_EQ(direct.pixels32, (std::vector<std::uint32_t>{face, 0x00FFFFFF, face}));

    // Indexed: white stays white, the first magenta entry (only) takes the face, c * 257 per component.
    tb::PixelMap indexed;
    indexed.depth = 8;
    indexed.colourTable = {{0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0, 0xFFFF}, {0xFFFF, 0, 0xFFFF}, {0, 0, 0}};
    PictureColourHook(nullptr, indexed);
    EXPECT_EQ(indexed.colourTable[0], (tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(indexed.colourTable[1], (tb::RGBColor{static_cast<std::uint16_t>(r * 257), static_cast<std::uint16_t>(g * 257),
                                                    static_cast<std::uint16_t>(b * 257)}));
    EXPECT_EQ(indexed.colourTable[2], (tb::RGBColor{0xFFFF, 0, 0xFFFF}));

    tb::PixelMap sixteen = indexed;
    sixteen.depth = 16;
    sixteen.colourTable[1] = {0xFFFF, 0, 0xFFFF};
    PictureColourHook(nullptr, sixteen);
    EXPECT_EQ(sixteen.colourTable[1], (tb::RGBColor{0xFFFF, 0, 0xFFFF})) << "16-bit pictures are left alone";
}

// Lists of two-column cells in user item 3 of dialog 13301.
class CellDrawingTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        dialog_ = OpenDialog(13301);
        ASSERT_NE(dialog_, nullptr);
        list_ = CreateItemList(dialog_, 3, DrawList, kTwoColumnCellDrawing);
        ASSERT_NE(list_, nullptr);
        tb::ShowWindow(dialog_);
    }
    void TearDown() override {
        tb::DisposeDialog(dialog_);
        ToolkitTest::TearDown();
    }
    static void DrawList(tb::DialogPtr dialog, std::int16_t item) {
        if (tb::ListHandle list = tb::ui::ItemList(dialog, item)) tb::LUpdate(list);
    }
    void AddRow(const std::string& first, const std::string& second) {
        const std::int16_t row = tb::LAddRow(1, tb::LRowCount(list_), list_);
        const std::string data = first.empty() && second.empty() ? std::string() : JoinCellData(first, second);
        tb::LSetCell(data.data(), static_cast<std::int16_t>(data.size()), tb::Cell{row, 0}, list_);
    }
    std::vector<tb::ui::ListRow> Rows() {
        tb::LUpdate(list_);
        return tb::ui::ListRows(list_);
    }

    tb::DialogPtr dialog_ = nullptr;
    tb::ListHandle list_ = nullptr;
};

TEST_F(CellDrawingTest, ListFillsTheUserItemLessItsScrollBar) {
    const tb::Rect view = tb::GetListViewBounds(list_);
    EXPECT_EQ(view.left, 10);
    EXPECT_EQ(view.right, 10 + 400 - kScrollBarWidth);
    EXPECT_EQ(tb::LRowCount(list_), 0);
    const std::optional<CellDrawSettings> settings = GetCellDrawSettings(list_);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->secondColumnX, 150);
    EXPECT_EQ(settings->firstFace, 0);
    EXPECT_EQ(settings->secondFace, 1);
    EXPECT_EQ(tb::ui::ItemList(dialog_, 3), list_);
}

TEST_F(CellDrawingTest, CellsShowBothTextsCutAtTabsAndFitted) {
    const std::string e(1, kEllipsis);
    AddRow("price\tmoney", "[Items]Price\tReal");
    AddRow("a_very_long_column_name_indeed", "x");
    AddRow("", "");
    const std::vector<tb::ui::ListRow> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].shownFirst, "price");
    EXPECT_EQ(rows[0].shownSecond, "[Items]Price");
    EXPECT_EQ(rows[0].first, "price\tmoney");
    // Size 11 headless: 7 pixels a character; 150 - 2 - 21 ("...") leaves 127: 18 characters.
    EXPECT_EQ(rows[1].shownFirst, "a_very_long_column" + e);
    EXPECT_EQ(rows[1].shownSecond, "x");
    EXPECT_EQ(rows[2].shownFirst, "") << "an empty cell shows nothing";
    EXPECT_EQ(rows[2].shownSecond, "");

    CellDrawSettings narrow = *GetCellDrawSettings(list_);
    narrow.secondColumnX = 5;
    SetCellDrawSettings(list_, narrow);
    AddRow("W", "Q");
    const std::vector<tb::ui::ListRow> again = Rows();
    EXPECT_EQ(again[3].shownFirst, "W" + e) << "one character is never cut further";
    EXPECT_EQ(again[3].shownSecond, "Q" + e);
}

TEST_F(CellDrawingTest, SelectionFollowsTheClickAndFirstSelectedCellFindsIt) {
    AddRow("one", "1");
    AddRow("two", "2");
    EXPECT_FALSE(FirstSelectedCell(list_));
    tb::LSetSelect(true, tb::Cell{1, 0}, list_);
    EXPECT_TRUE(Rows()[1].selected);
    ASSERT_TRUE(FirstSelectedCell(list_));
    EXPECT_EQ(FirstSelectedCell(list_)->v, 1);
    tb::LSetSelect(false, tb::Cell{1, 0}, list_);
    EXPECT_FALSE(Rows()[1].selected);
    EXPECT_FALSE(FirstSelectedCell(list_));
}

}  // namespace
}  // namespace kivo
