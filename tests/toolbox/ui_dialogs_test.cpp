// The dialog manager on the headless driver: dialogs from templates, items,
// the modal loop with its filter and the events it sees, pop-ups, typing,
// unscripted dialogs, alerts with parameter texts, and menus.
#include <string>
#include <vector>

#include "UiFixture.h"
#include "toolbox/Dialogs.h"
#include "toolbox/Menus.h"
#include "toolbox/Quickdraw.h"
#include "toolbox/Scrap.h"
#include "ui/Model.h"

namespace {

struct SeenEvent {
    tb::EventKind what;
    tb::Point where;
    std::uint16_t modifiers;
    char key;
};
std::vector<SeenEvent> gSeen;

bool RecordingFilter(tb::DialogPtr, tb::EventRecord* event, std::int16_t*) {
    if (event->what == tb::activateEvt) return false;
    gSeen.push_back({event->what, event->where, event->modifiers, static_cast<char>(event->message & tb::charCodeMask)});
    return false;
}

// Runs the modal loop until item 1 or 2 (at most 50 passes).
std::vector<std::int16_t> RunUntilDone(tb::ModalFilterProc filter = nullptr) {
    std::vector<std::int16_t> hits;
    for (int pass = 0; pass < 50; ++pass) {
        std::int16_t item = 0;
        tb::ModalDialog(filter, &item);
        hits.push_back(item);
        if (item == 1 || item == 2) break;
    }
    return hits;
}

using UiDialogs = UiTest;

TEST_F(UiDialogs, ItemsComeFromTheTemplate) {
    tb::DialogPtr d = tb::GetNewDialog(500, tb::kInFront, 400);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(tb::GetDialogNumber(d), 500);
    EXPECT_EQ(tb::GetDialogRequestedNumber(d), 400) << "the number the program was asked for";
    EXPECT_EQ(tb::CountDITL(d), 11);
    EXPECT_FALSE(tb::IsWindowVisible(d)) << "invisible until shown";
    struct Case { std::int16_t item; std::int16_t kind; const char* text; };
    const Case cases[] = {
        {1, tb::ctrlItem | tb::btnCtrl, "OK"}, {3, tb::statText, "Server:"}, {4, tb::ctrlItem | tb::resCtrl, ""},
        {5, tb::editText, "first"}, {7, tb::ctrlItem | tb::chkCtrl, "Remember"}, {9, tb::userItem, ""},
        {10, tb::picItem, ""}, {11, tb::statText | tb::itemDisable, "Disabled"},
    };
    for (const Case& c : cases) {
        std::int16_t kind = 0;
        tb::ControlHandle control = nullptr;
        tb::Rect box;
        tb::GetDialogItem(d, c.item, &kind, &control, &box);
        EXPECT_EQ(kind, c.kind) << "item " << c.item;
        EXPECT_EQ(tb::GetDialogItemText(d, c.item), c.text) << "item " << c.item;
        EXPECT_EQ(control != nullptr, (c.kind & tb::ctrlItem) != 0 && c.kind < tb::statText) << "item " << c.item;
    }
    tb::Rect box;
    tb::GetDialogItem(d, 1, nullptr, nullptr, &box);
    EXPECT_EQ(box, (tb::Rect{160, 210, 180, 290}));
    tb::ControlHandle popup = tb::GetDialogItemControl(d, 4);
    EXPECT_EQ(tb::GetControlProcID(popup), tb::popupMenuProc);
    EXPECT_EQ(tb::GetMenuItemText(tb::GetControlPopupMenu(popup), 3), "gamma");
    EXPECT_EQ(tb::GetControlPopupMenu(popup), tb::GetMenu(600)) << "a program filling menu 600 fills the pop-up";
    tb::SetControlValue(tb::GetDialogItemControl(d, 7), 5);
    EXPECT_EQ(tb::GetControlValue(tb::GetDialogItemControl(d, 7)), 1) << "a check box's value stays within 0..1";
    EXPECT_EQ(tb::GetDialogItemControl(d, 3), nullptr);
    tb::DisposeDialog(d);
    EXPECT_FALSE(tb::IsDialog(d));
}

TEST_F(UiDialogs, FilterSeesUpdateThenMouseDownAndUpWithPlaceAndModifiers) {
    tb::DialogPtr d = tb::GetNewDialog(500);
    tb::ShowWindow(d);
    StepScript script;
    script.steps = {[](tb::DialogPtr dialog) { tb::ui::QueueClick(dialog, 7, tb::shiftKey); },
                    [](tb::DialogPtr dialog) { tb::ui::QueueKey(dialog, '.', tb::cmdKey); },
                    [](tb::DialogPtr dialog) { tb::ui::QueueClick(dialog, 1); }};
    tb::ui::SetScriptHost(&script);
    gSeen.clear();
    const auto hits = RunUntilDone(RecordingFilter);
    EXPECT_EQ(hits, (std::vector<std::int16_t>{7, 1}));
    ASSERT_GE(gSeen.size(), 5u);
    EXPECT_EQ(gSeen[0].what, tb::updateEvt) << "the dialog is drawn before anything else";
    EXPECT_EQ(gSeen[1].what, tb::mouseDown);
    // Item 7 is at 10,90 size 150x18 in a dialog whose content starts at 100,80.
    EXPECT_EQ(gSeen[1].where, (tb::Point{80 + 99, 100 + 85}));
    EXPECT_EQ(gSeen[1].modifiers, tb::shiftKey);
    EXPECT_EQ(gSeen[2].what, tb::mouseUp);
    EXPECT_EQ(gSeen[3].what, tb::keyDown);
    EXPECT_EQ(gSeen[3].key, '.');
    EXPECT_EQ(gSeen[3].modifiers, tb::cmdKey);
    tb::DisposeDialog(d);
}

TEST_F(UiDialogs, DisabledItemsGiveNoHitAndAFinishedScriptCancels) {
    tb::DialogPtr d = tb::GetNewDialog(500);
    tb::ShowWindow(d);
    tb::HiliteControl(tb::GetDialogItemControl(d, 1), tb::kControlInactive);
    StepScript script;
    script.steps = {[](tb::DialogPtr dialog) { tb::ui::QueueClick(dialog, 1); },
                    [](tb::DialogPtr dialog) { tb::ui::QueueClick(dialog, 11); }};
    tb::ui::SetScriptHost(&script);
    EXPECT_EQ(RunUntilDone(), (std::vector<std::int16_t>{2})) << "clicks on disabled items do nothing; then cancel";
    tb::DisposeDialog(d);
    EXPECT_EQ(script.closed, 1);
}

TEST_F(UiDialogs, UnscriptedDialogsAreCancelledHeadless) {
    tb::DialogPtr d = tb::GetNewDialog(500);
    tb::ShowWindow(d);
    EXPECT_EQ(RunUntilDone(), (std::vector<std::int16_t>{2}));
    tb::DisposeDialog(d);
}

TEST_F(UiDialogs, PopupChoicesAndTyping) {
    tb::DialogPtr d = tb::GetNewDialog(500);
    tb::ShowWindow(d);
    StepScript script;
    script.steps = {[](tb::DialogPtr dialog) { tb::ui::QueuePopupChoice(dialog, 4, 3); },
                    [](tb::DialogPtr dialog) { tb::ui::QueuePopupChoice(dialog, 4, 2); },
                    [](tb::DialogPtr dialog) { tb::ui::QueueTyping(dialog, 6, "sa\bx"); },
                    [](tb::DialogPtr dialog) { tb::ui::QueueTyping(dialog, 5, "new"); },
                    [](tb::DialogPtr dialog) { tb::ui::QueueKey(dialog, tb::kReturnChar); }};
    tb::ui::SetScriptHost(&script);
    const auto hits = RunUntilDone();
    EXPECT_EQ(hits, (std::vector<std::int16_t>{4, 4, 6, 6, 6, 6, 5, 5, 5, 1})) << "Return without a filter is item 1";
    EXPECT_EQ(tb::GetControlValue(tb::GetDialogItemControl(d, 4)), 3) << "the disabled item 2 cannot be chosen";
    EXPECT_EQ(tb::GetDialogItemText(d, 6), "sx");
    EXPECT_EQ(tb::GetDialogItemText(d, 5), "new") << "typing replaces the whole text";
    tb::DisposeDialog(d);
}

// Tab goes through the editable texts and the check box in item order
// (Shift+Tab back), and Space clicks the check box that has the keyboard.
TEST_F(UiDialogs, TabReachesEditableTextsAndTheCheckBoxAndSpaceClicksIt) {
    tb::DialogPtr d = tb::GetNewDialog(500);
    tb::ShowWindow(d);
    std::vector<std::int16_t> focus;
    StepScript script;
    const auto tab = [&focus](std::uint16_t modifiers) {
        return [&focus, modifiers](tb::DialogPtr dialog) {
            focus.push_back(tb::GetDialogKeyboardFocusItem(dialog));
            tb::ui::QueueKey(dialog, tb::kTabChar, modifiers);
        };
    };
    script.steps = {tab(0), tab(0), tab(0), tab(tb::shiftKey),
                    [&focus](tb::DialogPtr dialog) {
                        focus.push_back(tb::GetDialogKeyboardFocusItem(dialog));
                        tb::ui::QueueKey(dialog, ' ');
                    },
                    [](tb::DialogPtr dialog) { tb::ui::QueueKey(dialog, tb::kReturnChar); }};
    tb::ui::SetScriptHost(&script);
    const auto hits = RunUntilDone();
    EXPECT_EQ(focus, (std::vector<std::int16_t>{5, 6, 7, 5, 7})) << "5 -> 6 -> the check box 7 -> back round to 5; Shift+Tab: 7";
    EXPECT_EQ(hits, (std::vector<std::int16_t>{7, 1})) << "Space on the check box is a click on it; no text changed";
    EXPECT_EQ(tb::GetDialogItemText(d, 5), "first") << "the space went to the check box, not into a text";
    tb::DisposeDialog(d);
}

TEST_F(UiDialogs, MaskedTextKeepsItsCharacters) {
    tb::DialogPtr d = tb::GetNewDialog(500);
    tb::SetDialogItemMasked(d, 6, true);
    tb::SetDialogItemText(d, 6, "secret");
    EXPECT_TRUE(tb::IsDialogItemMasked(d, 6));
    EXPECT_EQ(tb::GetDialogItemText(d, 6), "secret");
    EXPECT_TRUE(tb::ui::DescribeItem(d, 6).masked);
    tb::DisposeDialog(d);
}

// Command-X, -C, -V and -A in an editable text: the clipboard in and out, a
// paste cut to one line and to the text's 255 characters, and a masked text
// that never reaches the clipboard.
TEST_F(UiDialogs, EditingCommandsUseTheClipboardButNeverCopyAMaskedText) {
    const std::string long250(250, 'l');
    struct Case {
        const char* what;
        bool masked;
        std::string text;
        std::int16_t selStart, selEnd;
        std::string keys;  // each with the command modifier
        std::string text_after, clipboard_after;
        int beeps;
        std::vector<std::int16_t> hits;
    };
    const Case cases[] = {
        {"copy", false, "secret", 0, 32767, "c", "secret", "secret", 0, {2}},
        {"cut", false, "secret", 1, 3, "x", "sret", "ec", 0, {6, 2}},
        {"paste over the selection, first line only", false, "secret", 0, 32767, "v", "one two", "one two\rthree", 0, {6, 2}},
        {"paste at the caret", false, "secret", 3, 3, "v", "secone tworet", "one two\rthree", 0, {6, 2}},
        {"select all, then copy", false, "secret", 2, 2, "ac", "secret", "secret", 0, {2}},
        {"paste up to 255 characters", false, long250, 250, 250, "v", long250 + "one t", "one two\rthree", 0, {6, 2}},
        {"masked: copy beeps", true, "secret", 0, 32767, "c", "secret", "one two\rthree", 1, {2}},
        {"masked: cut beeps, keeps the text", true, "secret", 0, 32767, "x", "secret", "one two\rthree", 1, {2}},
        {"masked: paste works", true, "secret", 0, 32767, "v", "one two", "one two\rthree", 0, {6, 2}},
    };
    for (const Case& c : cases) {
        tb::PutScrapText("one two\rthree");
        tb::DialogPtr d = tb::GetNewDialog(500);
        tb::ShowWindow(d);
        tb::SetDialogItemMasked(d, 6, c.masked);
        tb::SetDialogItemText(d, 6, c.text);
        tb::SelectDialogItemText(d, 6, c.selStart, c.selEnd);
        const std::int32_t beeps = tb::BeepCount();
        StepScript script;
        script.steps = {[&c](tb::DialogPtr dialog) {
            for (char key : c.keys) tb::ui::QueueKey(dialog, key, tb::cmdKey);
        }};
        tb::ui::SetScriptHost(&script);
        EXPECT_EQ(RunUntilDone(), c.hits) << c.what;
        EXPECT_EQ(tb::GetDialogItemText(d, 6), c.text_after) << c.what;
        EXPECT_EQ(tb::GetScrapText(), c.clipboard_after) << c.what;
        EXPECT_EQ(tb::BeepCount() - beeps, c.beeps) << c.what;
        tb::ui::SetScriptHost(nullptr);
        tb::DisposeDialog(d);
    }
}

tb::RGBColor gFace{1, 2, 3};
void PaintMagenta(tb::DialogPtr, tb::PixelMap& pixels) {
    for (auto& c : pixels.colourTable)
        if (c.red == 0xFFFF && c.blue == 0xFFFF) c = gFace;
}

void DrawFrame(tb::DialogPtr dialog, std::int16_t item) {
    tb::Rect box;
    tb::GetDialogItem(dialog, item, nullptr, nullptr, &box);
    tb::PenSize(3, 3);
    tb::FrameRoundRect(box, 16, 16);
    tb::MoveTo(box.left, static_cast<std::int16_t>(box.top + 12));
    tb::DrawString("drawn");
}

TEST_F(UiDialogs, UserItemsAndPicturesAreDrawnAtUpdate) {
    tb::DialogPtr d = tb::GetNewDialog(500);
    tb::SetUserItemProc(d, 9, DrawFrame);
    tb::SetDialogPictureHook(d, PaintMagenta);
    tb::ShowWindow(d);
    std::int16_t item = 0;
    StepScript script;  // nothing: the first pass is the update, then cancel
    tb::ui::SetScriptHost(&script);
    tb::ModalDialog(nullptr, &item);
    const auto& drawing = d->items[8].drawing;
    ASSERT_EQ(drawing.size(), 2u);
    EXPECT_EQ(drawing[0].kind, tb::ui::DrawOp::Kind::FrameRound);
    EXPECT_EQ(drawing[0].penWidth, 3);
    EXPECT_EQ(drawing[1].text, "drawn");
    ASSERT_NE(d->items[9].picture, nullptr);
    EXPECT_EQ(d->items[9].picture->colourTable.size(), 2u);
    bool hooked = false;
    for (const auto& c : d->items[9].picture->colourTable) hooked = hooked || c == gFace;
    EXPECT_TRUE(hooked) << "the dialog's picture hook changed the magenta colour";
    tb::DisposeDialog(d);
}

TEST_F(UiDialogs, AlertsPutTheParametersInPlaceAndAreRecorded) {
    tb::ParamText("one", "two", "", "four");
    StepScript script;
    std::string shown;
    script.steps = {[&](tb::DialogPtr dialog) {
        EXPECT_TRUE(tb::ui::IsAlert(dialog));
        EXPECT_EQ(tb::ui::AlertNumber(dialog), 501);
        shown = tb::GetDialogItemText(dialog, 3);
        tb::ui::QueueClick(dialog, 2);
    }};
    tb::ui::SetScriptHost(&script);
    EXPECT_EQ(tb::Alert(501), 2);
    EXPECT_EQ(shown, "one and two, then four");
    tb::ui::SetScriptHost(nullptr);
    EXPECT_EQ(tb::Alert(502), 1) << "an unscripted alert takes its first button";
    EXPECT_EQ(tb::Alert(9999), 1) << "a missing alert template answers with the first button";
    ASSERT_EQ(tb::RecordedAlerts().size(), 3u);
    EXPECT_EQ(tb::RecordedAlerts()[0].params[3], "four");
    EXPECT_TRUE(tb::ui::OpenWindows().empty());
}

// Escape and Command-period (the window's close button sends it) answer an
// alert with its second button, or with its only one.
TEST_F(UiDialogs, EscapeAndCommandPeriodAnswerAnAlert) {
    struct Case {
        std::int16_t alert;
        char key;
        std::uint16_t modifiers;
        std::int16_t answer;
    };
    const Case cases[] = {{501, tb::kEscapeChar, 0, 2}, {501, '.', tb::cmdKey, 2}, {502, tb::kEscapeChar, 0, 1},
                          {502, '.', tb::cmdKey, 1}};
    for (const Case& c : cases) {
        StepScript script;
        script.steps = {[&c](tb::DialogPtr dialog) { tb::ui::QueueKey(dialog, c.key, c.modifiers); }};
        tb::ui::SetScriptHost(&script);
        EXPECT_EQ(tb::Alert(c.alert), c.answer) << "alert " << c.alert << ", key " << static_cast<int>(c.key);
        tb::ui::SetScriptHost(nullptr);
    }
}

TEST_F(UiDialogs, AlertBoundsCanBeMovedForTheRun) {
    EXPECT_EQ(tb::GetAlertBounds(501), (tb::Rect{0, 0, 100, 300}));
    tb::SetAlertBounds(501, tb::Rect{50, 60, 150, 360});
    EXPECT_EQ(tb::GetAlertBounds(501), (tb::Rect{50, 60, 150, 360}));
}

TEST_F(UiDialogs, MenusKeepStatesMarksAndKeys) {
    tb::Handle bar = tb::GetNewMBar(610);
    ASSERT_NE(bar, tb::kNullHandle);
    tb::SetMenuBar(bar);
    tb::MenuHandle fileMenu = tb::GetMenuHandle(601);
    tb::MenuHandle options = tb::GetMenuHandle(602);
    ASSERT_NE(fileMenu, tb::kNullHandle);
    EXPECT_EQ(tb::CountMenuItems(fileMenu), 3);
    EXPECT_FALSE(tb::IsMenuItemEnabled(fileMenu, 2)) << "a separator is disabled";
    EXPECT_EQ(tb::GetItemMark(options, 1), tb::checkMark);
    tb::CheckMenuItem(options, 1, false);
    tb::CheckMenuItem(options, 2, true);
    EXPECT_EQ(tb::GetItemMark(options, 1), tb::noMark);
    EXPECT_EQ(tb::GetItemMark(options, 2), tb::checkMark);
    EXPECT_EQ(tb::MenuKey('w'), (601 << 16) | 3);
    tb::DisableMenuItem(fileMenu, 3);
    EXPECT_EQ(tb::MenuKey('W'), 0) << "a disabled item cannot be chosen by its key";
    tb::DisableMenuItem(options, 0);
    EXPECT_FALSE(tb::IsMenuItemEnabled(options, 2)) << "a disabled menu disables its items";
    tb::DisposeHandle(bar);
}

TEST_F(UiDialogs, MenuChoicesReachTheWindowsLoop) {
    tb::Handle bar = tb::GetNewMBar(610);
    tb::SetMenuBar(bar);
    tb::WindowPtr w = tb::GetNewWindow(620, tb::kInFront);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(tb::GetWTitle(w), "A document");
    tb::ShowWindow(w);
    tb::ui::QueueMenuChoice(w, 602, 2);
    tb::ui::QueueMenuChoice(w, 601, 2);  // the separator
    tb::ui::QueueClose(w);
    std::vector<std::int32_t> choices;
    bool closeAsked = false;
    for (int pass = 0; pass < 20; ++pass) {
        tb::EventRecord event;
        if (!tb::WaitNextEvent(tb::everyEvent, &event, 60)) break;
        tb::WindowPtr where = nullptr;
        if (event.what == tb::updateEvt) {
            tb::BeginUpdate(reinterpret_cast<tb::WindowPtr>(event.message));
            tb::EndUpdate(reinterpret_cast<tb::WindowPtr>(event.message));
        }
        if (event.what != tb::mouseDown) continue;
        const std::int16_t part = tb::FindWindow(event.where, &where);
        if (part == tb::inMenuBar) choices.push_back(tb::MenuSelect(event.where));
        if (part == tb::inGoAway) closeAsked = where == w && tb::TrackGoAway(w, event.where);
    }
    EXPECT_EQ(choices, (std::vector<std::int32_t>{(602 << 16) | 2, 0}));
    EXPECT_TRUE(closeAsked);
    tb::DisposeWindow(w);
    tb::DisposeHandle(bar);
}

TEST_F(UiDialogs, ScreenIsWhatTheScriptSays) {
    EXPECT_EQ(tb::ScreenBounds(), (tb::Rect{0, 0, 768, 1024}));
    EXPECT_EQ(tb::GetMBarHeight(), 20);
    tb::ui::SetScreen(640, 480, 0);
    EXPECT_EQ(tb::ScreenBounds(), (tb::Rect{0, 0, 480, 640}));
    EXPECT_EQ(tb::GetMBarHeight(), 0);
    tb::ui::SetScreen(1024, 768, 20);
}

}  // namespace
