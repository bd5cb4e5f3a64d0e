// The window driver on a real X display (tools/with-session): what a person
// does with the keyboard and the mouse on FLTK's windows reaches the model
// as a person's actions: Ctrl+V pastes the desktop's clipboard, dragging
// the size grip resizes the window through the program's loop, and a text
// area's selection is drawn highlighted. FLTK events are made here as the
// X server would deliver them.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ModelWindow.h"
#include "UiFixture.h"
#include "WindowDriver.h"
#include "toolbox/Dialogs.h"
#include "toolbox/Events.h"
#include "toolbox/Lists.h"
#include "toolbox/Scrap.h"
#include "toolbox/TextEdit.h"
#include "toolbox/UiDriver.h"
#include "toolbox/Windows.h"

// X11 last: its macros (None, Bool) would clash with the test framework.
#include <FL/x.H>

namespace {

class WindowDriver : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display (run under tools/with-session)";
        tb::ui::InstallDriver(tb::fltk::MakeWindowDriver());
        file = tb::OpenResFile(UI_TEST_RESOURCES, tb::Permission::Read);
        ASSERT_NE(file, tb::kNoResFile) << "cannot open " << UI_TEST_RESOURCES;
    }
    void TearDown() override {
        tb::ui::SetScriptHost(nullptr);
        tb::ui::Reset();
        if (file != tb::kNoResFile) tb::CloseResFile(file);
        tb::ui::UseHeadlessDriver();
    }

    // The FLTK window showing `window`, shown and drawn.
    static tb::fltk::ModelWindow* Shown(tb::WindowPtr window) {
        tb::ui::Flush();
        for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
            if (auto* mw = dynamic_cast<tb::fltk::ModelWindow*>(w); mw != nullptr && mw->model() == window) return mw;
        return nullptr;
    }

    tb::RefNum file = tb::kNoResFile;
};

// A key with Ctrl held, as FLTK reports it.
void PressCtrl(Fl_Window* window, char key) {
    static char text[2];
    text[0] = static_cast<char>(key & 0x1F);
    Fl::e_keysym = key;
    Fl::e_state = FL_CTRL;
    Fl::e_text = text;
    Fl::e_length = 1;
    Fl::handle(FL_KEYBOARD, window);
    Fl::e_state = 0;
}

// A mouse event at window coordinates (x, y) with the first button.
void Mouse(Fl_Window* window, int event, int x, int y) {
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = window->x() + x;
    Fl::e_y_root = window->y() + y;
    Fl::e_keysym = FL_Button + 1;
    Fl::e_state = event == FL_RELEASE ? 0 : FL_BUTTON1;
    Fl::handle(event, window);
}

TEST_F(WindowDriver, CtrlVPastesTheDesktopsClipboardIntoTheFocusedText) {
    tb::DialogPtr d = tb::GetNewDialog(500);
    tb::ShowWindow(d);
    tb::SelectDialogItemText(d, 6, 0, 32767);
    tb::PutScrapText("the older scrap");
    tb::fltk::ModelWindow* window = Shown(d);
    ASSERT_NE(window, nullptr);
    const std::string desktop = "from the desktop";
    Fl::copy(desktop.c_str(), static_cast<int>(desktop.size()), 1);  // another program copied it
    PressCtrl(window, 'v');
    Fl::check();
    StepScript script;  // nothing scripted: the loop ends once the key is taken
    tb::ui::SetScriptHost(&script);
    std::int16_t item = 0;
    tb::ModalDialog(nullptr, &item);
    EXPECT_EQ(item, 6) << "the paste changed item 6";
    EXPECT_EQ(tb::GetDialogItemText(d, 6), desktop);
    EXPECT_EQ(tb::GetScrapText(), desktop) << "the scrap follows the desktop's clipboard";
}

TEST_F(WindowDriver, DraggingTheSizeGripResizesThroughTheProgramsLoop) {
    tb::WindowPtr w = tb::GetNewWindow(620, tb::kInFront);
    tb::ShowWindow(w);
    tb::fltk::ModelWindow* window = Shown(w);
    ASSERT_NE(window, nullptr);
    const int width = window->w(), height = window->h();
    Mouse(window, FL_PUSH, width - 5, height - 5);
    Fl::e_is_click = 0;
    Mouse(window, FL_DRAG, width + 55, height + 35);
    Mouse(window, FL_RELEASE, width + 55, height + 35);
    EXPECT_EQ(window->w(), width + 60) << "the window follows the pointer";

    tb::EventRecord event;
    ASSERT_TRUE(tb::WaitNextEvent(static_cast<tb::EventMask>(1u << tb::mouseDown), &event, 0));
    tb::WindowPtr found = nullptr;
    ASSERT_EQ(tb::FindWindow(event.where, &found), tb::inGrow);
    EXPECT_EQ(found, w);
    const tb::Rect limits{50, 50, 4000, 4000};
    const std::int32_t size = tb::GrowWindow(w, event.where, limits);
    EXPECT_EQ(size & 0xFFFF, 400 + 60);
    EXPECT_EQ(size >> 16, 300 + 40);
    tb::SizeWindow(w, static_cast<std::int16_t>(size & 0xFFFF), static_cast<std::int16_t>(size >> 16), true);
    tb::ui::Flush();
    EXPECT_EQ(window->w(), 460);
    EXPECT_EQ(window->h(), 340) << "the window keeps the size the program gave it";

    // The window manager is still told the window can be resized.
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(fl_display, fl_xid(window), &hints, &supplied), 0);
    EXPECT_TRUE((hints.flags & PMinSize) != 0 && hints.min_width == 50) << "the smallest size";
    EXPECT_TRUE((hints.flags & PMaxSize) == 0 || hints.max_width > 460) << "no largest size at the present one";
}

// The pixels of a PNG file as RGB rows.
std::vector<std::uint8_t> ReadPng(const std::string& path, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return rgb;
}

TEST_F(WindowDriver, ATextAreasSelectionIsHighlighted) {
    tb::WindowPtr w = tb::NewWindow(tb::Rect{100, 100, 200, 400}, "Selection", true, tb::noGrowDocProc, tb::kInFront, false, 0);
    tb::SetPort(w);
    const tb::Rect area{10, 10, 90, 290};
    tb::TEHandle te = tb::TEStyleNew(area, area);
    tb::TESetText("plain words\rselected words\rplain again", te);
    tb::TESetSelect(12, 20, te);  // "selected" on the second line
    tb::TEActivate(te);
    ASSERT_NE(Shown(w), nullptr);
    const std::string path = "window_driver_selection.png";  // kept beside the test to look at
    ASSERT_TRUE(tb::ui::SaveScreenshot(w, path));
    int width = 0, height = 0;
    const std::vector<std::uint8_t> rgb = ReadPng(path, &width, &height);
    ASSERT_FALSE(rgb.empty());
    const tb::Point second = tb::TEGetPoint(14, te), third = tb::TEGetPoint(35, te);
    const auto highlighted = [&](tb::Point at) {  // the pixel a little above the base line: a blue tint
        const std::size_t i = (static_cast<std::size_t>(at.v - 2) * static_cast<std::size_t>(width) + static_cast<std::size_t>(at.h)) * 3;
        return rgb[i + 2] > 0xF0 && rgb[i] < 0xC0;
    };
    const auto dark = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return rgb[i] < 0x60 && rgb[i + 1] < 0x60 && rgb[i + 2] < 0x60;
    };
    int tinted = 0, tintedOutside = 0, inked = 0;
    for (int dx = 0; dx < 20; ++dx) {
        tinted += highlighted(tb::Point{second.v, static_cast<std::int16_t>(second.h + dx)}) ? 1 : 0;
        tintedOutside += highlighted(tb::Point{third.v, static_cast<std::int16_t>(third.h + dx)}) ? 1 : 0;
        for (int dy = 1; dy < 8; ++dy) inked += dark(second.h + dx, second.v - dy) ? 1 : 0;
    }
    EXPECT_GT(tinted, 5) << "the selected characters have a highlighted background";
    EXPECT_GT(inked, 10) << "the selected characters are drawn on it";
    EXPECT_EQ(tintedOutside, 0) << "the rest is not highlighted";
    tb::TEDispose(te);
}

TEST_F(WindowDriver, AClickInAnEditableTextIsWhereThePointerIsWithTheKeysHeld) {
    tb::DialogPtr d = tb::GetNewDialog(500);
    tb::ShowWindow(d);
    tb::fltk::ModelWindow* window = Shown(d);
    ASSERT_NE(window, nullptr);
    std::int16_t kind = 0;
    tb::ControlHandle control = nullptr;
    tb::Rect box{};
    tb::GetDialogItem(d, 6, &kind, &control, &box);
    tb::FlushEvents(tb::everyEvent);
    // Near the text's top left corner, not its centre, with shift and option
    // held (a dialog has no menu bar: window and content coordinates agree).
    const int x = box.left + 3, y = box.top + 3;
    Fl::e_state = FL_SHIFT | FL_ALT;
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = window->x() + x;
    Fl::e_y_root = window->y() + y;
    Fl::e_keysym = FL_Button + 1;
    Fl::handle(FL_PUSH, window);
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, window);
    tb::EventRecord event{};
    ASSERT_TRUE(tb::WaitNextEvent(tb::everyEvent, &event, 0));
    EXPECT_EQ(event.what, tb::mouseDown);
    EXPECT_EQ(event.modifiers & (tb::shiftKey | tb::optionKey | tb::cmdKey), tb::shiftKey | tb::optionKey);
    tb::SetPort(d);
    tb::GlobalToLocal(&event.where);
    EXPECT_EQ(event.where.h, x) << "the pointer's place, not the item's centre";
    EXPECT_EQ(event.where.v, y);
}

// A click and then a shift-click on the rows of a list that allows several
// selected rows, as a person makes them on the window: the run between the
// two rows is selected and drawn selected (window_driver_list_run.png).
TEST_F(WindowDriver, AShiftClickInAListSelectsTheRunFromTheLastClick) {
    tb::DialogPtr d = tb::GetNewDialog(500);
    tb::ShowWindow(d);
    tb::Rect box{};
    tb::GetDialogItem(d, 9, nullptr, nullptr, &box);
    box.right = static_cast<std::int16_t>(box.right - 16);
    constexpr std::int16_t kRowHeight = 11;
    tb::ListHandle list = tb::LNew(box, 0, 1, tb::Point{kRowHeight, 0}, 0, d, true, false, false, true);
    ASSERT_NE(list, nullptr);
    tb::LSetSelFlags(0, list);
    tb::LAddRow(4, 0, list);
    for (std::int16_t r = 0; r < 4; ++r) {
        const std::string text = "row " + std::to_string(r + 1);
        tb::LSetCell(text.data(), static_cast<std::int16_t>(text.size()), tb::Cell{r, 0}, list);
    }
    tb::fltk::ModelWindow* window = Shown(d);
    ASSERT_NE(window, nullptr);
    tb::FlushEvents(tb::everyEvent);
    const auto click = [&](std::int16_t row, int state) {
        const int x = box.left + 5, y = box.top + row * kRowHeight + 4;
        Fl::e_state = state;
        Fl::e_x = x;
        Fl::e_y = y;
        Fl::e_x_root = window->x() + x;
        Fl::e_y_root = window->y() + y;
        Fl::e_keysym = FL_Button + 1;
        Fl::handle(FL_PUSH, window);
        Fl::e_state = 0;
        Fl::handle(FL_RELEASE, window);
        tb::EventRecord event{};
        ASSERT_TRUE(tb::WaitNextEvent(static_cast<tb::EventMask>(1u << tb::mouseDown), &event, 0));
        tb::SetPort(d);
        tb::GlobalToLocal(&event.where);
        tb::LClick(event.where, event.modifiers, list);
        tb::FlushEvents(tb::everyEvent);
    };
    click(0, 0);
    click(2, FL_SHIFT);
    std::string selected;
    for (std::int16_t r = 0; r < 4; ++r) {
        tb::Cell cell{r, 0};
        selected += tb::LGetSelect(false, &cell, list) ? '1' : '0';
    }
    EXPECT_EQ(selected, "1110") << "rows 1 to 3 selected";
    ASSERT_NE(Shown(d), nullptr);
    const std::string path = "window_driver_list_run.png";  // kept beside the test to look at
    ASSERT_TRUE(tb::ui::SaveScreenshot(d, path));
    int width = 0, height = 0;
    const std::vector<std::uint8_t> rgb = ReadPng(path, &width, &height);
    ASSERT_FALSE(rgb.empty());
    const auto dark = [&](std::int16_t row) {  // an inverted (selected) row is dark at its right end
        const int x = box.right - 6, y = box.top + row * kRowHeight + kRowHeight / 2;
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return rgb[i] < 0x80 && rgb[i + 1] < 0x80 && rgb[i + 2] < 0x80;
    };
    EXPECT_TRUE(dark(0) && dark(1) && dark(2)) << "the run is drawn selected";
    EXPECT_FALSE(dark(3)) << "the row after it is not";
    tb::LDispose(list);
}

}  // namespace
