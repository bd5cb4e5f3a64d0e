// File dialogs answered by the queue (filtered by file type), printing that
// keeps each document's text, the beep count, the clipboard, cursors,
// the button-face colour, and resource-compiled templates read back.
#include <filesystem>
#include <fstream>

#include "TempFolder.h"
#include "UiFixture.h"
#include "toolbox/Cursors.h"
#include "toolbox/Files.h"
#include "toolbox/Platform.h"
#include "toolbox/Printing.h"
#include "toolbox/Scrap.h"
#include "toolbox/StandardFile.h"
#include "toolbox/Ui.h"
#include "toolbox/Windows.h"

namespace {

using UiServices = UiTest;

TEST_F(UiServices, FileDialogsTakeTheQueuedAnswers) {
    tbtest::TempFolder folder;
    const std::string text = folder.path() + "/log.txt";
    const std::string other = folder.path() + "/data.bin";
    ASSERT_EQ(tb::CreateFile(text, tb::FourCC("TEXT"), tb::FourCC("ttxt")), tb::noErr);
    ASSERT_EQ(tb::CreateFile(other, tb::FourCC("BINA"), tb::FourCC("ttxt")), tb::noErr);
    const tb::ResType textOnly[] = {tb::FourCC("TEXT")};
    tb::StandardFileReply reply;

    tb::StandardGetFile("Open", textOnly, &reply);
    EXPECT_FALSE(reply.sfGood) << "no answer queued: cancelled headless";

    tb::ui::QueueFileAnswer(tb::ui::FileDialogKind::Open, other);
    tb::StandardGetFile("Open", textOnly, &reply);
    EXPECT_FALSE(reply.sfGood) << "a file of another type is not offered";

    tb::ui::QueueFileAnswer(tb::ui::FileDialogKind::Save, folder.path() + "/new.txt");
    tb::ui::QueueFileAnswer(tb::ui::FileDialogKind::Open, text);
    tb::StandardGetFile("Open", textOnly, &reply);
    EXPECT_TRUE(reply.sfGood) << "open answers are taken by open dialogs only";
    EXPECT_EQ(reply.name, "log.txt");
    EXPECT_EQ(reply.sfType, tb::FourCC("TEXT"));

    tb::StandardPutFile("Save the log as:", "", tb::FourCC("TEXT"), &reply);
    EXPECT_TRUE(reply.sfGood);
    EXPECT_EQ(reply.path, folder.path() + "/new.txt");
    EXPECT_FALSE(reply.sfReplacing);

    tb::ui::QueueFileAnswer(tb::ui::FileDialogKind::Save, std::nullopt);
    tb::StandardPutFile("Save", "x", 0, &reply);
    EXPECT_FALSE(reply.sfGood) << "a nil answer cancels";
}

TEST_F(UiServices, PrintingKeepsTheTextOfEachPage) {
    const std::size_t before = tb::PrintedTexts().size();
    tb::THPrint print = tb::NewPrintRecord();
    ASSERT_NE(print, tb::kNullHandle);
    EXPECT_TRUE(tb::PrStlDialog(print));
    ASSERT_TRUE(tb::PrJobDialog(print));
    EXPECT_GT(tb::PrintPageRect(print).height(), 600);
    tb::TPPrPort port = tb::PrOpenDoc(print);
    for (int page = 0; page < 2; ++page) {
        tb::PrOpenPage(port);
        for (int line = 0; line < 2; ++line) {
            tb::MoveTo(10, static_cast<std::int16_t>(20 + 12 * line));
            tb::DrawString("p" + std::to_string(page));
            tb::DrawString(" l" + std::to_string(line));
        }
        tb::PrClosePage(port);
    }
    tb::PrCloseDoc(port);
    EXPECT_EQ(tb::PrError(), 0);
    const auto printed = tb::PrintedTexts();
    ASSERT_EQ(printed.size(), before + 1);
    EXPECT_EQ(printed.back(), "p0 l0\np0 l1\n\fp1 l0\np1 l1\n");
    tb::DisposeHandle(print);
}

TEST_F(UiServices, BeepsClipboardCursorAndColours) {
    const std::int32_t beeps = tb::BeepCount();
    tb::SysBeep(1);
    tb::SysBeep(1);
    EXPECT_EQ(tb::BeepCount(), beeps + 2);
    tb::PutScrapText("copied");
    EXPECT_EQ(tb::GetScrapText(), "copied");
    tb::Handle h = tb::NewHandle(0);
    std::int32_t offset = -1;
    EXPECT_EQ(tb::GetScrap(h, tb::kScrapTextType, &offset), 6);
    EXPECT_EQ(tb::GetHandleSize(h), 6u);
    tb::DisposeHandle(h);
    tb::ZeroScrap();
    EXPECT_EQ(tb::GetScrap(tb::kNullHandle, tb::kScrapTextType, &offset), tb::noTypeErr);
    tb::SetCursor(tb::CursorKind::Watch);
    EXPECT_EQ(tb::GetCursorKind(), tb::CursorKind::Watch);
    tb::SetCursor(tb::CursorKind::Arrow);
    EXPECT_NE(tb::GetSysColor(tb::COLOR_BTNFACE), 0u);
}

// The scrap keeps carriage returns; the desktop's clipboard holds line feeds.
TEST(ScrapLineEnds, ConvertAtTheDesktopsBoundary) {
    struct Case {
        const char* scrap;
        const char* desktop;
    };
    const Case toDesktop[] = {{"one\rtwo\r", "one\ntwo\n"}, {"", ""}, {"no end", "no end"}, {"\r\r", "\n\n"}};
    for (const Case& c : toDesktop) EXPECT_EQ(tb::ScrapToDesktop(c.scrap), c.desktop) << c.scrap;
    const Case fromDesktop[] = {{"alpha\rbeta\r", "alpha\nbeta\n"},  {"alpha\rbeta", "alpha\r\nbeta"},
                                {"a\r\rb", "a\n\nb"},                {"a\rb", "a\rb"},
                                {"\r", "\r\n"},                        {"tail\r", "tail\r"}};
    for (const Case& c : fromDesktop) EXPECT_EQ(tb::ScrapFromDesktop(c.desktop), c.scrap) << c.desktop;
}

TEST_F(UiServices, WindowTemplatesRoundTrip) {
    tb::WindowTemplate t;
    ASSERT_TRUE(tb::GetWindowTemplate(620, &t));
    EXPECT_EQ(t.bounds, (tb::Rect{60, 40, 360, 440}));
    EXPECT_EQ(t.procID, tb::zoomDocProc);
    EXPECT_TRUE(t.goAway);
    EXPECT_EQ(t.title, "A document");
    const std::string bytes = tb::EncodeWindowTemplate(t);
    EXPECT_FALSE(bytes.empty());
    EXPECT_FALSE(tb::GetWindowTemplate(621, &t));
}

TEST_F(UiServices, VersionResourcesReadBack) {
    tb::VersionInfo version;
    ASSERT_TRUE(tb::GetVersionInfo(630, &version));
    EXPECT_EQ(version.fix, 3);
    EXPECT_EQ(version.shortText, "1.2.3");
    EXPECT_EQ(version.longText, "Version 1.2.3, a test");
    EXPECT_FALSE(tb::GetVersionInfo(631, &version));
}

TEST_F(UiServices, FindWindowKnowsTheFrameParts) {
    tb::WindowPtr w = tb::GetNewWindow(620, tb::kInFront);
    tb::ShowWindow(w);
    struct Case { tb::Point where; std::int16_t part; };
    const Case cases[] = {
        {{5, 300}, tb::inMenuBar},    {{100, 100}, tb::inContent},  {{50, 45}, tb::inGoAway},
        {{50, 200}, tb::inDrag},      {{50, 435}, tb::inZoomOut},   {{355, 435}, tb::inGrow},
        {{700, 900}, tb::inDesk},
    };
    for (const Case& c : cases) {
        tb::WindowPtr found = nullptr;
        EXPECT_EQ(tb::FindWindow(c.where, &found), c.part) << c.where.h << "," << c.where.v;
    }
    tb::ZoomWindow(w, tb::inZoomOut, true);
    EXPECT_GT(tb::GetWindowContentRect(w).width(), 900);
    tb::ZoomWindow(w, tb::inZoomIn, true);
    EXPECT_EQ(tb::GetWindowContentRect(w), (tb::Rect{60, 40, 360, 440}));
    tb::DisposeWindow(w);
}

// A person's hand on the frame arrives as a mouse down in the size box or
// the zoom box; GrowWindow answers the new size within the program's
// limits, ZoomWindow zooms and comes back.
TEST_F(UiServices, ResizingAndZoomingByHandReachTheProgramsLoop) {
    constexpr auto kMouseDowns = static_cast<tb::EventMask>(1u << tb::mouseDown);
    tb::WindowPtr w = tb::GetNewWindow(620, tb::kInFront);
    tb::ShowWindow(w);
    const tb::Rect limits{50, 50, 600, 800};  // minimum 50 by 50, at most 800 wide and 600 high
    struct Case { std::int16_t width, height; std::int32_t answer; };
    const Case cases[] = {
        {300, 200, (200 << 16) | 300}, {10, 20, (50 << 16) | 50}, {2000, 2000, (600 << 16) | 800},
        {400, 300, 0},  // the present size: nothing to do
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(tb::ui::ResizeWindowByHand(w, c.width, c.height));
        tb::EventRecord event;
        ASSERT_TRUE(tb::WaitNextEvent(kMouseDowns, &event, 0));
        tb::WindowPtr found = nullptr;
        ASSERT_EQ(tb::FindWindow(event.where, &found), tb::inGrow);
        EXPECT_EQ(found, w);
        EXPECT_EQ(tb::GrowWindow(w, event.where, limits), c.answer) << c.width << " by " << c.height;
    }
    EXPECT_EQ(tb::GrowWindow(w, tb::Point{}, limits), 0) << "a click without a person's new size";

    const tb::Rect before = tb::GetWindowContentRect(w);
    for (std::int16_t expected : {tb::inZoomOut, tb::inZoomIn}) {
        ASSERT_TRUE(tb::ui::ZoomWindowByHand(w));
        tb::EventRecord event;
        ASSERT_TRUE(tb::WaitNextEvent(kMouseDowns, &event, 0));
        const std::int16_t part = tb::FindWindow(event.where, nullptr);
        EXPECT_EQ(part, expected);
        tb::ZoomWindow(w, part, false);
    }
    EXPECT_EQ(tb::GetWindowContentRect(w), before) << "zoomed back";
    tb::DisposeWindow(w);
}

}  // namespace
