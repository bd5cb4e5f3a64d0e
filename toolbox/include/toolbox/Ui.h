// The user-interface layer seen from the host and from tests: which driver
// shows the dialogs and windows (headless model or real windows), the screen
// it reports, and the scripted person: looking at dialogs, lists and windows
// and queuing clicks, keys, typing, pop-up and menu choices and file-dialog
// answers as a person would. The plug-in never calls these.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolbox/Dialogs.h"
#include "toolbox/Lists.h"
#include "toolbox/Windows.h"

namespace tb::ui {

class Driver;  // toolbox/UiDriver.h

// The driver in use; headless until another is installed. Installing
// replaces the previous one (no window may be open).
void InstallDriver(std::unique_ptr<Driver> driver);
void UseHeadlessDriver();
std::string DriverName();  // "headless" or "window"
bool IsHeadless();

// The screen the drivers report (ScreenBounds, GetMBarHeight); by default
// 1024 by 768 with a 20-pixel menu bar headless, the display's own in windows.
void SetScreen(std::int16_t width, std::int16_t height, std::int16_t menuBarHeight);

// ---- the scripted person ------------------------------------------------------
// What the modal loop asks when no event is waiting for its dialog.
enum class StepResult {
    Queued,      // the script queued an event (or more): process it
    Cancel,      // end the dialog now with item 2 (an alert: its first button)
    Unscripted,  // nobody drives this dialog: a person (window) or cancel (headless)
};
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    virtual StepResult DialogStep(DialogPtr dialog, bool isAlert) = 0;
    virtual void DialogClosed(DialogPtr dialog) = 0;
};
void SetScriptHost(ScriptHost* host);  // nullptr: none

// Dialogs and windows now open, front first.
std::vector<WindowPtr> OpenWindows();
bool IsAlert(DialogPtr dialog);
std::int16_t AlertNumber(DialogPtr dialog);  // the alert id of an alert dialog

struct ItemInfo {
    std::int16_t kind = 0;       // without itemDisable
    bool exists = false;
    bool enabled = false;        // a control's highlight is not 255; other items: no itemDisable
    bool visible = true;
    bool masked = false;
    std::string text;            // texts; a control's title; a user item: its text area's text
    std::int16_t value = 0, min = 0, max = 0;
    std::vector<std::string> menu;  // a pop-up's item texts
    Rect box;
};
ItemInfo DescribeItem(DialogPtr dialog, std::int16_t item);

struct ListRow {
    std::string first, second;              // the cell's data read as two length-prefixed texts
    std::string shownFirst, shownSecond;    // the first two texts the cell's procedure drew
    bool selected = false;
};
// The list drawn in user item `item` (the first list whose view lies in the item); nullptr when none.
ListHandle ItemList(DialogPtr dialog, std::int16_t item);
std::vector<ListRow> ListRows(ListHandle list);

// Actions, queued for the dialog's modal loop in the order given.
void QueueClick(DialogPtr dialog, std::int16_t item, std::uint16_t modifiers = 0);
void QueueKey(DialogPtr dialog, char key, std::uint16_t modifiers = 0);
// Gives the editable text the focus with its whole text selected, then
// queues each character as a key (a user item gets the keys only).
void QueueTyping(DialogPtr dialog, std::int16_t item, std::string_view text);
void QueuePopupChoice(DialogPtr dialog, std::int16_t item, std::int16_t index);
// Scrolls row `row` (from 0) into view and clicks it (twice for a double
// click), with the modifier keys held (shift extends a selection).
bool QueueListClick(DialogPtr dialog, std::int16_t item, std::int16_t row, bool doubleClick,
                    std::uint16_t modifiers = 0);

// Presses the mouse at path[0] (the dialog's coordinates), moves it through
// the other points with the button held (each one pass of the loop that
// tracks the click) and releases it at the last.
void QueueDrag(DialogPtr dialog, const std::vector<Point>& path, std::uint16_t modifiers = 0);

// Windows: a menu choice, a click in the close box; taken by the window's event loop.
void QueueMenuChoice(WindowPtr window, std::int16_t menuId, std::int16_t item);
void QueueClose(WindowPtr window);
bool HasQueuedEvents(WindowPtr window);
// A person's hand on a window's frame: moving its content's top left to
// (left, top); resizing it to width by height (false when it has no size
// box); its zoom box (false when it has none). The program's loop then
// takes the size and zoom as events (GrowWindow, ZoomWindow).
void MoveWindowByHand(WindowPtr window, std::int16_t left, std::int16_t top);
bool ResizeWindowByHand(WindowPtr window, std::int16_t width, std::int16_t height);
bool ZoomWindowByHand(WindowPtr window);
std::string WindowText(WindowPtr window);          // the texts of its text areas
bool ScrolledToEnd(WindowPtr window);              // its text area shows the last line
std::string WindowKindName(WindowPtr window);      // "document", "dialog" or "alert"

// File dialogs: the next answers, oldest first; an empty optional cancels.
enum class FileDialogKind { Open, Save };
void QueueFileAnswer(FileDialogKind kind, std::optional<std::string> path);
void ClearFileAnswers();

// A PNG of the window as shown (window driver); false headless or on failure.
bool SaveScreenshot(WindowPtr window, const std::string& path);

// Lets the driver show what changed (window driver: processes pending window events without waiting).
void Flush();

// Closes every window and forgets queued events (the host's shutdown, tests).
void Reset();

}  // namespace tb::ui
