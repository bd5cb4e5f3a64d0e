// Styled text areas: lines and wrapping, a final carriage return, styles
// kept per run, keys and the clipboard, and the cost of appending at the end
// and deleting from the front (proportional to what changes, not the text),
// and a click that follows the held mouse.
#include <string>
#include <vector>

#include "UiFixture.h"
#include "toolbox/Events.h"
#include "toolbox/Scrap.h"
#include "toolbox/TextEdit.h"
#include "toolbox/Windows.h"
#include "ui/TextArea.h"

namespace {

class UiText : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = tb::NewWindow(tb::Rect{40, 40, 340, 440}, "Text", true, tb::documentProc, tb::kInFront, true, 0);
        tb::SetPort(window);
        tb::TextFont(tb::geneva);
        tb::TextSize(9);
        // Headless: size 9 is 6 pixels a character; 60 characters a line.
        te = tb::TEStyleNew(tb::Rect{0, 0, 300, 360}, tb::Rect{0, 0, 300, 360});
    }
    void TearDown() override {
        tb::TEDispose(te);
        UiTest::TearDown();
    }
    tb::WindowPtr window = nullptr;
    tb::TEHandle te = nullptr;
};

TEST_F(UiText, LinesEndAtCarriageReturnsAndWrapAtBlanks) {
    struct Case { const char* text; std::int32_t lines; };
    const Case cases[] = {
        {"", 0},
        {"one", 1},
        {"one\r", 1},         // a final carriage return starts no counted line
        {"one\rtwo", 2},
        {"one\r\ntwo\r\n", 3},  // the line feed after the last return begins a line
        {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm", 2},  // 64 characters wrap once
    };
    for (const Case& c : cases) {
        tb::TESetText(c.text, te);
        EXPECT_EQ(tb::TEGetLineCount(te), c.lines) << '"' << c.text << '"';
    }
    EXPECT_EQ(tb::TEGetLineStart(1, te), 60) << "the word that does not fit starts the next line";
    EXPECT_EQ(tb::TEGetLineHeight(te), 11);
}

TEST_F(UiText, StylesFollowTheInsertedText) {
    tb::TESetText("", te);
    tb::TextStyle plain = tb::TEGetStyleAt(0, te);
    tb::TextStyle bold = plain;
    bold.face = tb::bold;
    tb::TEStyleInsert("plain ", plain, te);
    tb::TEStyleInsert("bold", bold, te);
    tb::TEStyleInsert(" again", plain, te);
    EXPECT_EQ(tb::TEGetText(te), "plain bold again");
    EXPECT_EQ(tb::TEGetStyleAt(2, te).face, tb::normal);
    EXPECT_EQ(tb::TEGetStyleAt(7, te).face, tb::bold);
    EXPECT_EQ(tb::TEGetStyleAt(12, te).face, tb::normal);
    tb::TEDeleteRange(0, 8, te);
    EXPECT_EQ(tb::TEGetText(te), "ld again");
    EXPECT_EQ(tb::TEGetStyleAt(0, te).face, tb::bold);
    EXPECT_EQ(tb::TEGetStyleAt(3, te).face, tb::normal);
}

TEST_F(UiText, KeysSelectionAndClipboard) {
    tb::TESetText("hello world", te);
    tb::TESetSelect(0, 5, te);
    tb::TECut(te);
    EXPECT_EQ(tb::GetScrapText(), "hello");
    tb::TEKey('H', te);
    tb::TEKey('i', te);
    tb::TEKey(tb::kReturnChar, te);
    EXPECT_EQ(tb::TEGetText(te), "Hi\r world");
    tb::TEKey(tb::kBackspaceChar, te);
    tb::TESetSelect(100, 100, te);
    tb::TEPaste(te);
    EXPECT_EQ(tb::TEGetText(te), "Hi worldhello");
    EXPECT_EQ(tb::TEGetSelStart(te), 13);
}

TEST_F(UiText, AppendingAndDeletingFromTheFrontCostWhatChanges) {
    // Grows a trace-like text to `size` characters, then measures one append
    // and one front deletion of 100 characters each.
    auto cost = [&](std::size_t size) {
        tb::TESetText("", te);
        std::string line(40, 'x');
        line += "\r\n";
        while (static_cast<std::size_t>(tb::TEGetTextLength(te)) < size) {
            tb::TESetSelect(tb::TEGetTextLength(te), tb::TEGetTextLength(te), te);
            tb::TEInsert(line, te);
        }
        const std::uint64_t before = tb::testing::TextAreaWork(te);
        tb::TESetSelect(tb::TEGetTextLength(te), tb::TEGetTextLength(te), te);
        tb::TEInsert(std::string(98, 'y') + "\r\n", te);
        tb::TEDeleteRange(0, 100, te);
        return tb::testing::TextAreaWork(te) - before;
    };
    const std::uint64_t small = cost(3000);
    const std::uint64_t large = cost(30000);
    EXPECT_LT(large, 1000u) << "the work is in the hundreds of characters changed";
    EXPECT_LT(large, small * 2 + 50) << "a ten times longer text costs about the same";
}

TEST_F(UiText, FrontDeletionKeepsLinesRight) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += "line " + std::to_string(i) + "\r\n";
    tb::TESetText(text, te);
    EXPECT_EQ(tb::TEGetLineCount(te), 51) << "50 lines and the final line feed's";
    tb::TEDeleteRange(0, 3, te);  // in the middle of the first line
    EXPECT_EQ(tb::TEGetLineCount(te), 51);
    tb::TEDeleteRange(0, static_cast<std::int32_t>(std::string("e 0\r\nline 1\r\n").size()), te);
    EXPECT_EQ(tb::TEGetLineCount(te), 49);
    EXPECT_EQ(tb::TEGetText(te).substr(0, 7), "line 2\r");
    EXPECT_EQ(tb::TEGetLineStart(1, te), 7) << "the next line starts with the line feed";
    tb::TECalText(te);
    EXPECT_EQ(tb::TEGetLineCount(te), 49) << "the same as wrapping everything anew";
}

// Every edit re-wraps only near the change; the lines must come out as a
// wrapping of the whole text would put them, whatever the edit.
TEST_F(UiText, LinesAfterEveryEditMatchAWholeRewrap) {
    auto lineStarts = [&] {
        std::vector<std::int32_t> starts;
        for (std::int32_t line = 0; line < tb::TEGetLineCount(te); ++line) starts.push_back(tb::TEGetLineStart(line, te));
        return starts;
    };
    const std::string words[] = {"a ", "word ", "longerword ", "\r", "\r\n", std::string(70, 'w'), "  "};
    tb::TextStyle bold;
    bold.font = tb::geneva;
    bold.size = 12;
    bold.face = 1;
    std::uint32_t seed = 12345;
    auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 1000; ++step) {
        const auto length = static_cast<std::uint32_t>(tb::TEGetTextLength(te));
        const std::uint32_t kind = next(4);
        if (kind == 3 && length > 0) {
            const auto from = static_cast<std::int32_t>(next(3) == 0 ? 0 : next(length));
            tb::TEDeleteRange(from, from + static_cast<std::int32_t>(next(40) + 1), te);
        } else {
            const auto at = static_cast<std::int32_t>(kind == 0 || length == 0 ? length : next(length + 1));
            tb::TESetSelect(at, at, te);
            const std::string& word = words[next(std::size(words))];
            if (next(2) == 0) tb::TEInsert(word, te);
            else tb::TEStyleInsert(word, bold, te);
        }
        if (step % 5 != 4) continue;  // a few edits in a row build on each other's lines
        const std::vector<std::int32_t> edited = lineStarts();
        tb::TECalText(te);
        ASSERT_EQ(edited, lineStarts()) << "after edit " << step;
    }
}

TEST_F(UiText, ScrollingToTheEnd) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line\r";
    tb::TESetText(text, te);
    EXPECT_FALSE(tb::ui::ScrolledToEnd(window));
    const std::int32_t overflow = tb::TEGetLineCount(te) * tb::TEGetLineHeight(te) - 300;
    tb::TEPinScroll(0, static_cast<std::int16_t>(-overflow - 500), te);
    EXPECT_EQ(tb::TEGetDestRect(te).top, -overflow) << "pinned at the end";
    EXPECT_TRUE(tb::ui::ScrolledToEnd(window));
    EXPECT_EQ(tb::ui::WindowText(window), text);
}

// Takes the next mouse down from the queue, as a program's event loop would.
void TakeMouseDown() {
    tb::EventRecord event;
    while (tb::WaitNextEvent(tb::everyEvent, &event, 0) && event.what != tb::mouseDown) {}
    ASSERT_EQ(event.what, tb::mouseDown);
}

int gLoops = 0;

TEST_F(UiText, AClickFollowsTheHeldMouseAndCallsTheClickLoopEachStep) {
    tb::TESetText("one\rtwo\rthree\rfour", te);
    const auto lh = tb::TEGetLineHeight(te);
    gLoops = 0;
    tb::TESetClickLoop([](tb::TEHandle) { return ++gLoops > 0; }, te);
    // Pressed on "one", held over "three", released after "fo" (6 pixels a character).
    tb::ui::QueueDrag(window, {tb::Point{1, 1}, tb::Point{static_cast<std::int16_t>(2 * lh + 1), 1},
                               tb::Point{static_cast<std::int16_t>(3 * lh + 1), 13}});
    TakeMouseDown();
    tb::TEClick(tb::Point{1, 1}, false, te);
    EXPECT_EQ(gLoops, 2) << "once for each point after the press";
    EXPECT_EQ(tb::TEGetSelStart(te), 0);
    EXPECT_EQ(tb::TEGetSelEnd(te), 16) << "up to the release point";

    // A click loop answering false ends the drag where it was pressed.
    tb::TESetClickLoop([](tb::TEHandle) { return false; }, te);
    tb::ui::QueueDrag(window, {tb::Point{1, 7}, tb::Point{static_cast<std::int16_t>(3 * lh + 1), 13}});
    TakeMouseDown();
    tb::TEClick(tb::Point{1, 7}, false, te);
    EXPECT_EQ(tb::TEGetSelStart(te), 1);
    EXPECT_EQ(tb::TEGetSelEnd(te), 1);

    // Without a drag (a plain click) nothing is tracked.
    tb::TESetClickLoop(nullptr, te);
    tb::TEClick(tb::Point{static_cast<std::int16_t>(lh + 1), 1}, false, te);
    EXPECT_EQ(tb::TEGetSelStart(te), 4);
    EXPECT_EQ(tb::TEGetSelEnd(te), 4);
}

}  // namespace
