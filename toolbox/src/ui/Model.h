// The dialog manager's model: every window, dialog, alert, control, list,
// text area and the menu bar, the event queue, the drawing state of ports,
// the clipboard, the beep count and the printed texts. Written once above
// the drivers; the Toolbox calls of the public headers act on it, a driver
// shows it. One process runs at a time (the host's baton), so it needs no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolbox/Cursors.h"
#include "toolbox/Dialogs.h"
#include "toolbox/Lists.h"
#include "toolbox/Menus.h"
#include "toolbox/Printing.h"
#include "toolbox/StandardFile.h"
#include "toolbox/TextEdit.h"
#include "toolbox/Ui.h"
#include "toolbox/UiDriver.h"

namespace tb {

using ui::Driver;
using ui::DisplayList;
using ui::DrawOp;

// Drawing state of a port.
struct PortState {
    TextStyle text;
    Point pen;
    std::int16_t penWidth = 1, penHeight = 1;
    RGBColor fore{}, back{0xFFFF, 0xFFFF, 0xFFFF};
};

struct ControlRecord {
    WindowPtr owner = nullptr;
    Rect bounds;
    std::string title;
    std::int16_t value = 0, min = 0, max = 0, procID = 0, hilite = 0;
    std::int32_t viewSize = 0;      // scroll bars: how much of the whole is shown (0: not known)
    bool visible = true;
    std::int32_t refCon = 0;
    MenuHandle menu = kNullHandle;  // pop-ups
    std::int16_t item = 0;          // the dialog item it belongs to, 0 for none
};

struct DialogItem {
    DialogItemTemplate t;          // kind with itemDisable, box, text, ids
    ControlRecord* control = nullptr;
    std::int16_t selStart = 0, selEnd = 0;  // editable texts
    bool masked = false, hidden = false;
    UserItemProc proc = nullptr;
    DisplayList drawing;           // what the user item's procedure drew
    std::shared_ptr<const PixelMap> picture;  // picture items, as last drawn (after the dialog's hook)
};

// One cell of a list: its data, whether it is selected, and what its
// drawing procedure drew (in window coordinates, for the rectangle drawnAt).
struct ListCell {
    std::string data;
    bool selected = false;
    DisplayList drawing;
    Rect drawnAt;
};

struct ListRecord {
    WindowPtr window = nullptr;
    Rect view;
    std::int16_t rows = 0, columns = 0;
    Point cellSize;                // v height, h width
    std::int16_t procID = 0;
    ListDefProc proc = nullptr;
    std::vector<ListCell> cells;             // rows * columns, row-major
    std::int16_t topRow = 0, leftColumn = 0;
    bool drawIt = true, active = true;
    std::uint8_t selFlags = 0;
    Handle userHandle = kNullHandle;
    std::int32_t refCon = 0;
    ControlRecord* scrollBar = nullptr;
    Cell lastClick{-1, -1};
    std::uint32_t lastClickWhen = 0;
    Cell anchor{-1, -1};           // where a shift-click extends from: the cell last selected alone or toggled
    bool initialised = false;
};

struct TERecord;  // TextArea.h

enum class WindowKindTag : std::uint8_t { Document, Dialog, Alert };

struct WindowRecord {
    WindowKindTag tag = WindowKindTag::Document;
    std::string title;
    Rect content;                  // screen coordinates
    std::int16_t procID = documentProc;
    bool visible = false, goAway = false, hilited = false;
    std::int32_t refCon = 0;
    PortState port;
    DisplayList drawing;           // what the program drew outside items and lists
    bool needsUpdate = false;
    std::vector<std::unique_ptr<ControlRecord>> controls;
    std::vector<std::unique_ptr<ListRecord>> lists;
    std::vector<TERecord*> textAreas;
    Rect zoomedFrom;               // content before ZoomWindow(inZoomOut)
    bool zoomed = false;
    // dialogs and alerts
    std::int16_t templateId = 0, requestedId = 0, alertId = 0;
    std::vector<DialogItem> items;
    std::int16_t focusItem = 0;
    PictureHook pictureHook = nullptr;
    bool inModalLoop = false;
};

// One event waiting in the queue, with what a scripted or driver action attached.
struct QueuedEvent {
    EventRecord event;
    WindowPtr target = nullptr;               // the window it is meant for (nullptr: the front one)
    std::optional<std::int32_t> menuChoice;   // a mouse down in the menu bar: the choice (menu << 16 | item)
    std::optional<std::int16_t> popupChoice;  // a mouse down on a pop-up: the item chosen
    std::optional<std::int16_t> controlPart;  // a mouse down on a scroll bar: the part
    std::optional<std::int16_t> thumbValue;   //   and, in the thumb, the value where it was released
    std::optional<std::int16_t> focusItem;    // typing: the editable text to select wholly first
    std::optional<Rect> frame;                // a person resized or zoomed the window by hand: the
                                              //   content rectangle its window system gave it
    bool closeBox = false;                    // a click in the close box
    std::vector<Point> dragPath;              // a scripted mouse down: where the held mouse goes
                                              //   (screen), released at the last point
};

struct PrintPort {
    THPrint record = kNullHandle;
    PortState port;
    std::vector<DisplayList> pages;
    bool pageOpen = false;
};

struct MenuBarState {
    std::vector<std::int16_t> bar;            // menu ids in the bar
    std::vector<MenuHandle> popups;           // menus inserted with -1
    std::int16_t hilited = 0;
};

class Model {
public:
    static Model& Get();

    Driver& driver() { return *driver_; }
    void Install(std::unique_ptr<Driver> driver);

    // Windows, front first.
    std::vector<WindowPtr> windows;
    bool IsLive(const void* window) const;
    WindowPtr Front() const;                  // the front visible window
    void Remove(WindowPtr window);
    void Changed(WindowPtr window);           // tells the driver

    // Ports. The current port is the model's only state outside the object:
    // every host call reads it (twice), so GetPort costs one load.
    static inline constinit std::atomic<GrafPtr> currentPort{nullptr};
    PortState* Port();                        // the current port's state; a scratch state for others
    DisplayList* recording = nullptr;         // while a user item or list cell draws
    DisplayList* Target();                    // where drawing goes now; nullptr: nowhere
    WindowPtr PortWindow() const;             // the current port as a live window
    PrintPort* PortPrinter() const;
    PortState scratch;
    std::vector<PrintPort*> printPorts;

    // Events.
    std::deque<QueuedEvent> queue;
    QueuedEvent current;                      // the event being handled (ModalDialog, WaitNextEvent)
    void MakeCurrent(const QueuedEvent& q);   // current = q; a mouse down brings its drag path
    bool buttonDown = false;                  // a person holds the mouse button (window driver)
    Point mouse;                              // where the held mouse is (screen) while a click is tracked
    std::deque<Point> dragPath;               // the rest of the current press's scripted drag

    // Menus.
    MenuBarState menuBar;
    std::map<std::int16_t, MenuHandle> loadedMenus;

    // Everything else.
    std::string scrap;
    std::int32_t beeps = 0;
    CursorKind cursor = CursorKind::Arrow;
    std::optional<Rect> screen;
    std::optional<std::int16_t> menuBarHeight;
    std::vector<std::string> printed;
    std::deque<std::pair<ui::FileDialogKind, std::optional<std::string>>> fileAnswers;
    ui::ScriptHost* script = nullptr;
    std::map<std::int16_t, Rect> alertBounds;
    std::map<std::int16_t, ListDefProc> listDefinitions;
    std::uint32_t scriptedClock = 0;          // time of the last scripted click (no accidental double clicks)

private:
    Model();
    std::unique_ptr<Driver> driver_;
};

inline Model& M() { return Model::Get(); }

// Helpers shared by the model's files.
QueuedEvent UpdateEventFor(WindowPtr window);  // the update event of a window that needs one
WindowRecord* AsWindow(WindowPtr window);   // nullptr unless live
DialogItem* ItemOf(DialogPtr dialog, std::int16_t item);
Point LocalToScreen(WindowPtr window, Point local);
Point ScreenToLocal(WindowPtr window, Point global);
Rect ItemScreenCentre(WindowPtr window, const Rect& localBox);  // a 1-pixel rect at the centre
void DrawListCellNow(ListRecord& list, std::int16_t row, std::int16_t column);
void DrawUserItem(WindowPtr dialog, std::int16_t item);
void RedrawAllCells(ListRecord& list);
Rect CellRect(const ListRecord& list, std::int16_t row, std::int16_t column);
void DetachTextAreas(WindowRecord& window);
void RedrawDialogItems(DialogPtr dialog);
std::int16_t PopupItemCount(const ControlRecord& control);
void SyncListScrollBar(ListRecord& list);
bool HasGrowBox(const WindowRecord& window);
bool HasZoomBox(const WindowRecord& window);
// A person's hand on a window's frame: a mouse down in its size box or its
// zoom box, carrying the rectangle the window system gave the content
// (the zoom box: none when the model chooses the zoomed place itself).
void QueueGrowByHand(WindowPtr window, const Rect& frame);
void QueueZoomByHand(WindowPtr window, std::optional<Rect> frame);
bool HasQueuedFrameEvent(WindowPtr window);

}  // namespace tb
