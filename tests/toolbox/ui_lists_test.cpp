// Lists on the headless driver: a cell-drawing procedure's calls recorded
// per cell (prepare, draw, highlight), two texts per cell as the list rows
// show them, selection, clicks and double clicks, scrolling.
#include <string>
#include <utility>
#include <vector>

#include "UiFixture.h"
#include "toolbox/Dialogs.h"
#include "toolbox/Events.h"
#include "toolbox/Lists.h"
#include "toolbox/Quickdraw.h"
#include "ui/Model.h"

namespace {

constexpr std::int16_t kProc = 13256;
int gPrepared = 0, gClosed = 0;

// Draws the two length-prefixed texts of a cell, like the plug-in's lists.
void TwoColumns(std::int16_t message, bool selected, const tb::Rect& rect, tb::Cell cell, std::int16_t,
                std::int16_t length, tb::ListHandle list) {
    switch (message) {
        case tb::lInitMsg: ++gPrepared; return;
        case tb::lCloseMsg: ++gClosed; return;
        case tb::lHiliteMsg: tb::InvertRect(rect); return;
        case tb::lDrawMsg: break;
        default: return;
    }
    tb::EraseRect(rect);
    const std::string data = tb::LGetCellData(cell, list);
    if (length > 0) {
        const std::size_t n1 = static_cast<unsigned char>(data[0]);
        tb::MoveTo(static_cast<std::int16_t>(rect.left + 4), static_cast<std::int16_t>(rect.top + 10));
        tb::DrawString(data.substr(1, n1));
        tb::MoveTo(static_cast<std::int16_t>(rect.left + 60), static_cast<std::int16_t>(rect.top + 10));
        tb::DrawString(data.substr(2 + n1, static_cast<unsigned char>(data[1 + n1])));
    }
    if (selected) tb::InvertRect(rect);
}

std::string Cell2(const std::string& a, const std::string& b) {
    return std::string(1, static_cast<char>(a.size())) + a + std::string(1, static_cast<char>(b.size())) + b;
}

class UiLists : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        tb::RegisterListDefinition(kProc, TwoColumns);
        dialog = tb::GetNewDialog(500);
        tb::ShowWindow(dialog);
        tb::Rect box;
        tb::GetDialogItem(dialog, 9, nullptr, nullptr, &box);
        box.right = static_cast<std::int16_t>(box.right - 16);
        list = tb::LNew(box, 0, 1, tb::Point{11, 0}, kProc, dialog, true, false, false, true);
        ASSERT_NE(list, nullptr);
        tb::LSetSelFlags(tb::lOnlyOne, list);
        tb::LAddRow(6, 0, list);
        for (std::int16_t r = 0; r < 6; ++r) {
            const std::string data = Cell2("col" + std::to_string(r), "field" + std::to_string(r));
            tb::LSetCell(data.data(), static_cast<std::int16_t>(data.size()), tb::Cell{r, 0}, list);
        }
    }
    tb::DialogPtr dialog = nullptr;
    tb::ListHandle list = nullptr;
};

TEST_F(UiLists, RowsShowWhatEachCellDrew) {
    EXPECT_EQ(gPrepared, 1);
    EXPECT_EQ(tb::ui::ItemList(dialog, 9), list);
    const auto rows = tb::ui::ListRows(list);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[5].first, "col5");
    EXPECT_EQ(rows[5].second, "field5");
    EXPECT_EQ(rows[5].shownFirst, "col5") << "cells out of view are drawn too";
    EXPECT_EQ(rows[5].shownSecond, "field5");
    EXPECT_FALSE(rows[0].selected);
}

TEST_F(UiLists, SelectionInvertsAndDeselectingInvertsBack) {
    tb::LSetSelect(true, tb::Cell{2, 0}, list);
    auto inverts = [&](std::int16_t row) {
        int n = 0;
        for (const auto& op : list->cells[static_cast<std::size_t>(row)].drawing) n += op.kind == tb::ui::DrawOp::Kind::Invert;
        return n;
    };
    EXPECT_EQ(inverts(2), 1);
    tb::LSetSelect(true, tb::Cell{4, 0}, list);
    EXPECT_EQ(inverts(2), 2) << "one selection at a time: row 2 is inverted back";
    tb::Cell cell{0, 0};
    ASSERT_TRUE(tb::LGetSelect(true, &cell, list));
    EXPECT_EQ(cell.v, 4);
    EXPECT_TRUE(tb::ui::ListRows(list)[4].selected);
}

TEST_F(UiLists, ClicksSelectAndASecondClickSoonAfterIsADoubleClick) {
    StepScript script;
    script.steps = {[](tb::DialogPtr d) { tb::ui::QueueListClick(d, 9, 5, false); },
                    [](tb::DialogPtr d) { tb::ui::QueueListClick(d, 9, 5, false); },
                    [](tb::DialogPtr d) { tb::ui::QueueListClick(d, 9, 1, true); }};
    tb::ui::SetScriptHost(&script);
    std::vector<bool> doubles;
    for (int pass = 0; pass < 20; ++pass) {
        std::int16_t item = 0;
        tb::ModalDialog(nullptr, &item);
        if (item == 2) break;
        if (item != 9) continue;
        tb::Point where = tb::LastDialogEvent().where;
        tb::SetPort(dialog);
        tb::GlobalToLocal(&where);
        doubles.push_back(tb::LClick(where, tb::LastDialogEvent().modifiers, list));
    }
    EXPECT_EQ(doubles, (std::vector<bool>{false, false, false, true})) << "two separate clicks on row 5 are no double click";
    EXPECT_EQ(tb::LLastClick(list).v, 1);
    EXPECT_TRUE(tb::ui::ListRows(list)[1].selected);
    EXPECT_GT(tb::GetListVisibleCells(list).top, 0) << "row 5 was scrolled into view first";
}

// In a list that allows several selected cells, a click selects one row, a
// command-click toggles one, and a shift-click selects the run from the
// anchor (the row last clicked alone, or the first selected) to the row.
TEST_F(UiLists, ShiftClickExtendsARunAndCommandClickTogglesARow) {
    tb::LSetSelFlags(0, list);
    tb::Rect box;
    tb::GetDialogItem(dialog, 9, nullptr, nullptr, &box);
    const auto click = [&](std::int16_t row, std::uint16_t modifiers) {
        tb::LClick(tb::Point{static_cast<std::int16_t>(box.top + row * 11 + 4), static_cast<std::int16_t>(box.left + 5)},
                   modifiers, list);
    };
    const auto selected = [&] {
        std::string rows;
        for (std::size_t r = 0; r < tb::ui::ListRows(list).size(); ++r)
            if (tb::ui::ListRows(list)[r].selected) rows += std::to_string(r);
        return rows;
    };
    const struct {
        const char* what;
        std::vector<std::pair<std::int16_t, std::uint16_t>> clicks;  // row, modifiers
        std::string rows;
    } cases[] = {
        {"a click selects one row", {{1, 0}, {3, 0}}, "3"},
        {"shift-click extends down", {{1, 0}, {3, tb::shiftKey}}, "123"},
        {"shift-click extends up", {{3, 0}, {1, tb::shiftKey}}, "123"},
        {"a second shift-click moves the end, not the anchor", {{1, 0}, {3, tb::shiftKey}, {0, tb::shiftKey}}, "01"},
        {"command-click toggles one row", {{1, 0}, {3, tb::cmdKey}}, "13"},
        {"command-click again deselects it", {{1, 0}, {3, tb::cmdKey}, {3, tb::cmdKey}}, "1"},
        {"shift-click after a command-click runs from it", {{0, 0}, {1, tb::cmdKey}, {3, tb::shiftKey}}, "123"},
        {"shift with nothing selected selects the row", {{2, tb::cmdKey}, {2, tb::cmdKey}, {3, tb::shiftKey}}, "3"},
    };
    for (const auto& c : cases) {
        for (std::int16_t r = 0; r < 6; ++r) tb::LSetSelect(false, tb::Cell{r, 0}, list);
        for (const auto& [row, modifiers] : c.clicks) click(row, modifiers);
        EXPECT_EQ(selected(), c.rows) << c.what;
    }
}

TEST_F(UiLists, DeletingRowsAndDisposingCallTheProcedure) {
    tb::LDelRow(0, 0, list);
    EXPECT_EQ(tb::LRowCount(list), 0);
    EXPECT_TRUE(tb::ui::ListRows(list).empty());
    const int closedBefore = gClosed;
    tb::LDispose(list);
    EXPECT_EQ(gClosed, closedBefore + 1);
    EXPECT_EQ(tb::ui::ItemList(dialog, 9), nullptr);
}

}  // namespace
