// Toolbox windows: document windows from 'WIND' templates or made directly,
// their title, place, order, visibility and updates, and where a point lies
// (FindWindow part codes). Dialogs and alerts are windows too (Dialogs.h).
// A window is also a drawing port: SetPort(window).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolbox/Events.h"
#include "toolbox/Quickdraw.h"

namespace tb {

struct WindowRecord;  // owned by the dialog manager; reached only through these calls
using WindowPtr = WindowRecord*;
inline const WindowPtr kInFront = reinterpret_cast<WindowPtr>(-1);  // "behind" argument: in front of all

// Window definitions (procID of a template).
inline constexpr std::int16_t documentProc = 0;
inline constexpr std::int16_t dBoxProc = 1;
inline constexpr std::int16_t plainDBox = 2;
inline constexpr std::int16_t altDBoxProc = 3;
inline constexpr std::int16_t noGrowDocProc = 4;
inline constexpr std::int16_t movableDBoxProc = 5;
inline constexpr std::int16_t zoomDocProc = 8;

// Window kinds (GetWindowKind).
inline constexpr std::int16_t dialogKind = 2;
inline constexpr std::int16_t userKind = 8;

// FindWindow part codes.
inline constexpr std::int16_t inDesk = 0;
inline constexpr std::int16_t inMenuBar = 1;
inline constexpr std::int16_t inSysWindow = 2;
inline constexpr std::int16_t inContent = 3;
inline constexpr std::int16_t inDrag = 4;
inline constexpr std::int16_t inGrow = 5;
inline constexpr std::int16_t inGoAway = 6;
inline constexpr std::int16_t inZoomIn = 7;
inline constexpr std::int16_t inZoomOut = 8;

// A window template ('WIND'): content rectangle in screen coordinates, definition, title.
struct WindowTemplate {
    Rect bounds;
    std::int16_t procID = documentProc;
    bool visible = false;
    bool goAway = true;
    std::int32_t refCon = 0;
    std::string title;
};
// Reads 'WIND' `id` through the resource chain; false when missing or malformed.
bool GetWindowTemplate(std::int16_t id, WindowTemplate* out);
// The bytes of a 'WIND' resource for the template (to add it to a resource file).
std::string EncodeWindowTemplate(const WindowTemplate& t);

// Creation. `bounds` is the content rectangle in screen coordinates. nullptr when memory is short.
WindowPtr NewWindow(const Rect& bounds, std::string_view title, bool visible, std::int16_t procID,
                    WindowPtr behind, bool goAwayFlag, std::int32_t refCon);
WindowPtr GetNewWindow(std::int16_t id, WindowPtr behind);  // nullptr when the template is missing
void DisposeWindow(WindowPtr window);                       // also its controls, lists and text areas
bool IsWindow(WindowPtr window);                            // still open

void ShowWindow(WindowPtr window);
void HideWindow(WindowPtr window);
bool IsWindowVisible(WindowPtr window);
void SelectWindow(WindowPtr window);                        // to the front, activated
void BringToFront(WindowPtr window);                        // to the front, not activated
WindowPtr FrontWindow();                                    // the front visible window, nullptr when none

void SetWTitle(WindowPtr window, std::string_view title);
std::string GetWTitle(WindowPtr window);
std::int16_t GetWindowKind(WindowPtr window);               // dialogKind or userKind
void SetWRefCon(WindowPtr window, std::int32_t refCon);
std::int32_t GetWRefCon(WindowPtr window);

// Place and size. The content rectangle in screen coordinates; the port
// rectangle in the window's own coordinates (top left 0, 0).
Rect GetWindowContentRect(WindowPtr window);
Rect GetWindowPortRect(WindowPtr window);
void MoveWindow(WindowPtr window, std::int16_t h, std::int16_t v, bool front);  // content's top left
void SizeWindow(WindowPtr window, std::int16_t width, std::int16_t height, bool update);

// Where a screen point lies: a part code, and the window (nullptr in the menu bar or desk).
std::int16_t FindWindow(Point where, WindowPtr* window);
// Tracking of the title-bar parts after a mouse down there: true when the
// button was released inside (scripted clicks always are).
bool TrackGoAway(WindowPtr window, Point where);
bool TrackBox(WindowPtr window, Point where, std::int16_t part);
void ZoomWindow(WindowPtr window, std::int16_t part, bool front);  // inZoomOut: to the screen; inZoomIn: back
void DragWindow(WindowPtr window, Point where, const Rect& limits);
// The new size after a drag in the resize box: height in the high word,
// width in the low word; 0 when unchanged. `sizeLimits`: left/top the
// minimum width/height, right/bottom the maximum.
std::int32_t GrowWindow(WindowPtr window, Point where, const Rect& sizeLimits);
void DrawGrowIcon(WindowPtr window);

// Updates: an update event comes for a window with an invalid part; the
// program draws between BeginUpdate and EndUpdate. What it drew before the
// update is forgotten at BeginUpdate.
void InvalWindowRect(WindowPtr window, const Rect& r);
void BeginUpdate(WindowPtr window);
void EndUpdate(WindowPtr window);

}  // namespace tb
