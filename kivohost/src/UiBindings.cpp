// host.ui functions, dialog objects (d:...) and window objects (w:...).
#include "UiBindings.h"

#include <lua.hpp>

#include <optional>
#include <string>
#include <vector>

#include "FieldAtPoint.h"
#include "Host.h"
#include "LuaSupport.h"
#include "LuaValues.h"
#include "UiScriptHost.h"
#include "toolbox/Alerts.h"
#include "toolbox/Dialogs.h"
#include "toolbox/Printing.h"
#include "toolbox/Scrap.h"
#include "toolbox/Text.h"
#include "toolbox/Ui.h"

namespace kivohost {
namespace {

// These names are the registry keys of the two metatables. WindowField also compares the pointer
// itself to word its message, so callers must pass these constants and not an equal string.
constexpr const char* kDialogMeta = "kivohost.dialog";
constexpr const char* kWindowMeta = "kivohost.window";
// How often w:menu and w:close pass the baton before giving up on the window's loop.
constexpr int kMostYieldsForWindow = 1000;

Host& H() { return TheHost(); }

// The userdata holds just a window pointer, which can outlive the window it points to. This checks
// the kind of object and no more; DialogArg and WindowArg then check that the window is still
// open.
tb::WindowPtr WindowField(lua_State* L, int index, const char* meta) {
    if (luaL_testudata(L, index, meta) == nullptr) throw LuaError(std::string("expected a ") + (meta == kDialogMeta ? "dialog" : "window") + " object");
    return *static_cast<tb::WindowPtr*>(lua_touserdata(L, index));
}

// Every dialog method fetches its object through here, so a script that kept d after the dialog
// closed gets an error instead of reaching a dead pointer. It throws LuaError and so has to be
// called inside LuaGuard.
tb::DialogPtr DialogArg(lua_State* L) {
    tb::DialogPtr d = WindowField(L, 1, kDialogMeta);
    if (!tb::IsDialog(d)) throw LuaError("the dialog is closed");
    return d;
}

// Items count from 1. The range is tested on the wide value before the cast, because 65537 would
// turn into item 1 in 16 bits.
std::int16_t ItemArg(lua_State* L, tb::DialogPtr d, int index) {
    const long long item = ArgInteger(L, index, "item number");
    if (item < 1 || item > tb::CountDITL(d)) throw LuaError("the dialog has no item " + std::to_string(item));
    return static_cast<std::int16_t>(item);
}

// After queuing an action: let the plug-in handle it (inside a handler's coroutine).
int YieldIfRunning(lua_State* L) {
    // lua_yield does not return here; when the coroutine is resumed, the script goes on after its
    // d:... call. Outside a coroutine a yield would be an error, so the action just stays queued
    // and the call returns at once.
    if (lua_isyieldable(L)) return lua_yield(L, 0);
    return 0;
}

// Turns the rectangle's edges into left, top, width and height; the 4 is the number of Lua
// results, which callers return as it is.
int PushRect(lua_State* L, const tb::Rect& r) {
    lua_pushinteger(L, r.left);
    lua_pushinteger(L, r.top);
    lua_pushinteger(L, r.width());
    lua_pushinteger(L, r.height());
    return 4;
}

// Takes every argument from index to the last as a modifier name, so modifiers must come last in a
// call. None gives 0 and a repeated name changes nothing. For example d:click(3, "cmd", "shift")
// gives cmdKey | shiftKey.
std::uint16_t ModifiersArg(lua_State* L, int index) {
    std::uint16_t modifiers = 0;
    for (int i = index; i <= lua_gettop(L); ++i) {
        const std::string m = ArgString(L, i, "modifier");
        if (m == "cmd" || m == "ctrl") modifiers |= tb::cmdKey;
        else if (m == "shift") modifiers |= tb::shiftKey;
        else if (m == "option" || m == "alt") modifiers |= tb::optionKey;
        else throw LuaError("unknown modifier '" + m + "' (cmd, shift, option)");
    }
    return modifiers;
}

// ---- dialog objects -------------------------------------------------------------
int DNumber(lua_State* L) {
    return LuaGuard(L, [&] {
        lua_pushinteger(L, tb::GetDialogNumber(DialogArg(L)));
        return 1;
    });
}

// The pattern of the d: actions: check and queue inside LuaGuard, then yield outside it. The yield
// leaves the function without returning, so the guard and the C++ locals of its lambda must be
// finished first.
int DClick(lua_State* L) {
    LuaGuard(L, [&] {
        tb::DialogPtr d = DialogArg(L);
        tb::ui::QueueClick(d, ItemArg(L, d, 2), ModifiersArg(L, 3));
        return 0;
    });
    return YieldIfRunning(L);
}

int DKey(lua_State* L) {
    LuaGuard(L, [&] {
        tb::DialogPtr d = DialogArg(L);
        // The length is tested after the conversion, so that it counts characters and not UTF-8
        // bytes: "é" is two bytes in UTF-8 but one in Mac Roman and is accepted.
        const std::string key = tb::Utf8ToMacRoman(ArgString(L, 2, "key"));
        if (key.size() != 1) throw LuaError("d:key wants one character");
        tb::ui::QueueKey(d, key[0], ModifiersArg(L, 3));
        return 0;
    });
    return YieldIfRunning(L);
}

int DType(lua_State* L) {
    LuaGuard(L, [&] {
        tb::DialogPtr d = DialogArg(L);
        tb::ui::QueueTyping(d, ItemArg(L, d, 2), HostText(L, 3));
        return 0;
    });
    return YieldIfRunning(L);
}

// The choice is checked against the item's current menu before anything is queued. Menu positions
// count from 1 and are passed on unchanged, and an item whose menu is empty refuses every index.
int DPopup(lua_State* L) {
    LuaGuard(L, [&] {
        tb::DialogPtr d = DialogArg(L);
        const std::int16_t item = ItemArg(L, d, 2);
        const tb::ui::ItemInfo info = tb::ui::DescribeItem(d, item);
        const long long index = ArgInteger(L, 3, "menu item");
        if (index < 1 || index > static_cast<long long>(info.menu.size()))
            throw LuaError("item " + std::to_string(item) + " has no pop-up item " + std::to_string(index));
        tb::ui::QueuePopupChoice(d, item, static_cast<std::int16_t>(index));
        return 0;
    });
    return YieldIfRunning(L);
}

// Scripts count rows from 1 and the list from 0, hence row - 1. The fourth argument asks for a
// double click and modifiers start at the fifth, so a modifier needs the fourth to be given:
// d:select(4, 2, false, "shift") clicks row index 1 of item 4 with shift.
int DSelect(lua_State* L) {
    LuaGuard(L, [&] {
        tb::DialogPtr d = DialogArg(L);
        const std::int16_t item = ItemArg(L, d, 2);
        const long long row = ArgInteger(L, 3, "row");
        const bool twice = lua_toboolean(L, 4);
        if (!tb::ui::QueueListClick(d, item, static_cast<std::int16_t>(row - 1), twice, ModifiersArg(L, 5)))
            throw LuaError("item " + std::to_string(item) + " has no list row " + std::to_string(row));
        return 0;
    });
    return YieldIfRunning(L);
}

// d:drag({{x, y}, ...} [, modifier...]): pressed at the first point, held through the others, released at the last.
int DDrag(lua_State* L) {
    // The whole path is read and checked before QueueDrag is called, so a bad point in the middle
    // leaves no half-made drag in the queue.
    LuaGuard(L, [&] {
        tb::DialogPtr d = DialogArg(L);
        if (lua_type(L, 2) != LUA_TTABLE) throw LuaError("d:drag wants a list of {x, y} points");
        std::vector<tb::Point> path;
        const lua_Integer count = luaL_len(L, 2);
        for (lua_Integer i = 1; i <= count; ++i) {
            lua_rawgeti(L, 2, i);
            const bool pair = lua_type(L, -1) == LUA_TTABLE;
            lua_Integer xy[2] = {0, 0};
            // The test of pair keeps an entry that is no table from being indexed; it is reported
            // after the loop.
            for (int k = 0; pair && k < 2; ++k) {
                lua_rawgeti(L, -1, k + 1);
                int isNumber = 0;
                // lua_tointegerx also takes a float with a whole value, such as 12.0; 12.5 or a
                // missing coordinate clears isNumber. The range is that of the 16-bit coordinates
                // in tb::Point, so the casts below lose nothing.
                xy[k] = lua_tointegerx(L, -1, &isNumber);
                lua_pop(L, 1);
                if (!isNumber || xy[k] < -32768 || xy[k] > 32767) throw LuaError("d:drag: point " + std::to_string(i) + " is not {x, y}");
            }
            lua_pop(L, 1);
            if (!pair) throw LuaError("d:drag: point " + std::to_string(i) + " is not {x, y}");
            // Scripts write x first, tb::Point takes the vertical coordinate first: {10, 40}
            // becomes Point{40, 10}.
            path.push_back(tb::Point{static_cast<std::int16_t>(xy[1]), static_cast<std::int16_t>(xy[0])});
        }
        if (path.empty()) throw LuaError("d:drag wants at least one point");
        tb::ui::QueueDrag(d, path, ModifiersArg(L, 3));
        return 0;
    });
    return YieldIfRunning(L);
}

// The common part of the item queries: it resolves the dialog and the item, then hands a fresh
// description to push, which puts the answer on the stack and returns how many values it pushed.
// Queries queue nothing, so they do not yield.
template <typename Push>
int ItemQuery(lua_State* L, Push push) {
    return LuaGuard(L, [&] {
        tb::DialogPtr d = DialogArg(L);
        return push(tb::ui::DescribeItem(d, ItemArg(L, d, 2)));
    });
}

int DText(lua_State* L) {
    return ItemQuery(L, [L](const tb::ui::ItemInfo& i) { PushHostText(L, i.text); return 1; });
}
int DValue(lua_State* L) {
    return ItemQuery(L, [L](const tb::ui::ItemInfo& i) { lua_pushinteger(L, i.value); return 1; });
}
int DEnabled(lua_State* L) {
    return ItemQuery(L, [L](const tb::ui::ItemInfo& i) { lua_pushboolean(L, i.enabled); return 1; });
}
int DMasked(lua_State* L) {
    return ItemQuery(L, [L](const tb::ui::ItemInfo& i) { lua_pushboolean(L, i.masked); return 1; });
}
// Returns four values, not a table: left, top, width, height.
int DBounds(lua_State* L) {
    return ItemQuery(L, [L](const tb::ui::ItemInfo& i) { return PushRect(L, i.box); });
}
// The list is numbered from 1 in the order of info.menu, so a position found here is the index
// d:popup takes.
int DMenu(lua_State* L) {
    return ItemQuery(L, [L](const tb::ui::ItemInfo& i) {
        lua_createtable(L, static_cast<int>(i.menu.size()), 0);
        for (std::size_t n = 0; n < i.menu.size(); ++n) {
            PushHostText(L, i.menu[n]);
            lua_rawseti(L, -2, static_cast<lua_Integer>(n + 1));
        }
        return 1;
    });
}

// Reads the list itself and not the item's description, so an item without a list is an error and
// not an empty table. Each row becomes a table of five fields, and its position counts from 1 as
// in d:select.
int DRows(lua_State* L) {
    return LuaGuard(L, [&] {
        tb::DialogPtr d = DialogArg(L);
        const std::int16_t item = ItemArg(L, d, 2);
        tb::ListHandle list = tb::ui::ItemList(d, item);
        if (list == nullptr) throw LuaError("item " + std::to_string(item) + " holds no list");
        const auto rows = tb::ui::ListRows(list);
        lua_createtable(L, static_cast<int>(rows.size()), 0);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            lua_createtable(L, 0, 5);
            PushHostText(L, rows[r].first);
            lua_setfield(L, -2, "first");
            PushHostText(L, rows[r].second);
            lua_setfield(L, -2, "second");
            PushHostText(L, rows[r].shownFirst);
            lua_setfield(L, -2, "shown_first");
            PushHostText(L, rows[r].shownSecond);
            lua_setfield(L, -2, "shown_second");
            lua_pushboolean(L, rows[r].selected);
            lua_setfield(L, -2, "selected");
            lua_rawseti(L, -2, static_cast<lua_Integer>(r + 1));
        }
        return 1;
    });
}

int DPlace(lua_State* L) {
    return LuaGuard(L, [&] { return PushRect(L, tb::GetWindowContentRect(DialogArg(L))); });
}

// Serves d:shot and w:shot; the object is argument 1, so the path is argument 2. The path is
// checked even when headless, where nil is returned instead of an error so that the same script
// runs without a display. A picture that cannot be saved is an error.
int ShotOf(lua_State* L, tb::WindowPtr w) {
    const std::string path = ArgString(L, 2, "PNG path");
    if (tb::ui::IsHeadless()) {
        lua_pushnil(L);
        return 1;
    }
    if (!tb::ui::SaveScreenshot(w, path)) throw LuaError("cannot save a picture of the window to " + path);
    lua_pushboolean(L, true);
    return 1;
}

int DShot(lua_State* L) {
    return LuaGuard(L, [&] { return ShotOf(L, DialogArg(L)); });
}

// ---- window objects -------------------------------------------------------------
tb::WindowPtr WindowArg(lua_State* L) {
    tb::WindowPtr w = WindowField(L, 1, kWindowMeta);
    if (!tb::IsWindow(w)) throw LuaError("the window is closed");
    return w;
}

// Passes the baton until the window's own loop has taken what was queued for it.
void LetTheWindowRun(tb::WindowPtr w) {
    // Every yield may let the window close, so IsWindow is tested before each look at its queue. A
    // window that has gone ends the wait as a success, which is what w:close needs.
    for (int i = 0; i < kMostYieldsForWindow && tb::IsWindow(w) && tb::ui::HasQueuedEvents(w); ++i)
        H().processes->Yield();
    // The loop can end for three reasons, and only the last is a failure: the window closed, its
    // queue emptied, or the yields ran out with events still waiting. In the last case the action
    // stays queued.
    if (tb::IsWindow(w) && tb::ui::HasQueuedEvents(w))
        throw LuaError("the window's event loop did not take the action (is its process running?)");
}

// Unlike the d: actions, which yield the script's coroutine, the w: actions pass the baton between
// host processes and return once the window's queue is empty.
int WMenu(lua_State* L) {
    return LuaGuard(L, [&] {
        tb::WindowPtr w = WindowArg(L);
        tb::ui::QueueMenuChoice(w, static_cast<std::int16_t>(ArgInteger(L, 2, "menu number")),
                                static_cast<std::int16_t>(ArgInteger(L, 3, "menu item")));
        LetTheWindowRun(w);
        return 0;
    });
}

// The window may be gone when this returns; a later call on the same w then fails with "the window
// is closed".
int WClose(lua_State* L) {
    return LuaGuard(L, [&] {
        tb::WindowPtr w = WindowArg(L);
        tb::ui::QueueClose(w);
        LetTheWindowRun(w);
        return 0;
    });
}

int WText(lua_State* L) {
    return LuaGuard(L, [&] {
        PushHostText(L, tb::ui::WindowText(WindowArg(L)));
        return 1;
    });
}

int WPlace(lua_State* L) {
    return LuaGuard(L, [&] { return PushRect(L, tb::GetWindowContentRect(WindowArg(L))); });
}

// A person's hand on the window's frame; the window's loop takes a resize or a zoom.
std::int16_t CoordinateArg(lua_State* L, int index, const char* what) {
    // Negative values are allowed, since a window may be placed left of or above the origin;
    // w:resize adds its own lower limit.
    const long long v = ArgInteger(L, index, what);
    if (v < -32768 || v > 32767) throw LuaError(std::string(what) + " out of range");
    return static_cast<std::int16_t>(v);
}

// There is no wait here, unlike in w:resize and w:zoom, which leave work for the window's loop.
int WMove(lua_State* L) {
    return LuaGuard(L, [&] {
        tb::WindowPtr w = WindowArg(L);
        tb::ui::MoveWindowByHand(w, CoordinateArg(L, 2, "left"), CoordinateArg(L, 3, "top"));
        return 0;
    });
}

int WResize(lua_State* L) {
    return LuaGuard(L, [&] {
        tb::WindowPtr w = WindowArg(L);
        const std::int16_t width = CoordinateArg(L, 2, "width"), height = CoordinateArg(L, 3, "height");
        // CoordinateArg lets 0 and negative numbers through, so sizes need this second check.
        if (width < 1 || height < 1) throw LuaError("w:resize wants a width and a height of at least 1");
        if (!tb::ui::ResizeWindowByHand(w, width, height)) throw LuaError("the window has no size box");
        LetTheWindowRun(w);
        return 0;
    });
}

int WZoom(lua_State* L) {
    return LuaGuard(L, [&] {
        tb::WindowPtr w = WindowArg(L);
        if (!tb::ui::ZoomWindowByHand(w)) throw LuaError("the window has no zoom box");
        LetTheWindowRun(w);
        return 0;
    });
}

int WShot(lua_State* L) {
    return LuaGuard(L, [&] { return ShotOf(L, WindowArg(L)); });
}

int WScrolledToEnd(lua_State* L) {
    return LuaGuard(L, [&] {
        lua_pushboolean(L, tb::ui::ScrolledToEnd(WindowArg(L)));
        return 1;
    });
}

// The items of a menu of the menu bar as a person sees them: {text=, enabled=, checked=}.
int WMenuItems(lua_State* L) {
    return LuaGuard(L, [&] {
        // Called for its check alone: the menu is looked up in the menu bar by number and does not
        // depend on the window.
        WindowArg(L);
        const tb::MenuHandle menu = tb::GetMenuHandle(static_cast<std::int16_t>(ArgInteger(L, 2, "menu number")));
        if (menu == tb::kNullHandle) throw LuaError("no such menu in the menu bar");
        const std::int16_t count = tb::CountMenuItems(menu);
        lua_createtable(L, count, 0);
        // Menu items count from 1, so the Lua index is the item number itself and can be passed to
        // w:menu.
        for (std::int16_t item = 1; item <= count; ++item) {
            lua_createtable(L, 0, 3);
            PushHostText(L, tb::GetMenuItemText(menu, item));
            lua_setfield(L, -2, "text");
            lua_pushboolean(L, tb::IsMenuItemEnabled(menu, item));
            lua_setfield(L, -2, "enabled");
            // Only the check mark counts as checked; an item with another mark gives false.
            lua_pushboolean(L, tb::GetItemMark(menu, item) == tb::checkMark);
            lua_setfield(L, -2, "checked");
            lua_rawseti(L, -2, item);
        }
        return 1;
    });
}

// The Lua object does not own the window: its metatable has no __gc, so collecting it closes
// nothing. There is no __eq either, so two objects for one window compare as different. MakeMeta
// must have registered meta before.
void PushObject(lua_State* L, tb::WindowPtr w, const char* meta) {
    *static_cast<tb::WindowPtr*>(lua_newuserdatauv(L, sizeof(tb::WindowPtr), 0)) = w;
    luaL_setmetatable(L, meta);
}

// Registers a metatable under name, with the methods in a table of their own as __index so that
// d:click finds them. The stack is left as it was found.
void MakeMeta(lua_State* L, const char* name, const luaL_Reg* methods) {
    luaL_newmetatable(L, name);
    lua_newtable(L);
    luaL_setfuncs(L, methods, 0);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

// ---- host.ui --------------------------------------------------------------------
UiScriptHost& Script() { return *H().uiScript; }

// Handlers are keyed by text: the number 128 becomes "128". The string "128" is refused, since
// "alert" is the only string accepted.
std::string WhichArg(lua_State* L) {
    if (lua_type(L, 1) == LUA_TNUMBER) return std::to_string(ArgInteger(L, 1, "dialog number"));
    const std::string which = ArgString(L, 1, "dialog");
    if (which != "alert") throw LuaError("host.ui.on wants a dialog or alert number or \"alert\"");
    return which;
}

// host.ui.on and host.ui.always differ just in the flag. The function is handed to Add by its
// stack index, 2, so it must still be there when Add runs.
int AddHandler(lua_State* L, bool always) {
    return LuaGuard(L, [&] {
        const std::string which = WhichArg(L);
        if (lua_type(L, 2) != LUA_TFUNCTION) throw LuaError("host.ui.on wants a function");
        Script().Add(L, which, 2, always);
        return 0;
    });
}
int On(lua_State* L) { return AddHandler(L, false); }
int Always(lua_State* L) { return AddHandler(L, true); }
int Clear(lua_State* L) {
    Script().Clear(L);
    return 0;
}

int Beeps(lua_State* L) {
    lua_pushinteger(L, tb::BeepCount());
    return 1;
}

int Clipboard(lua_State* L) {
    PushHostText(L, tb::GetScrapText());
    return 1;
}

int SetClipboard(lua_State* L) {
    return LuaGuard(L, [&] {
        tb::PutScrapText(HostText(L, 1));
        return 0;
    });
}

// The kind is checked first, because the choice below treats whatever is not "open" as a save. A
// missing or nil path is queued as no path at all, which stays distinct from an empty string.
int FileAnswer(lua_State* L) {
    return LuaGuard(L, [&] {
        const std::string kind = ArgString(L, 1, "file dialog kind");
        if (kind != "open" && kind != "save") throw LuaError("host.ui.file_answer wants \"open\" or \"save\"");
        std::optional<std::string> path;
        if (!lua_isnoneornil(L, 2)) path = ArgString(L, 2, "path");
        tb::ui::QueueFileAnswer(kind == "open" ? tb::ui::FileDialogKind::Open : tb::ui::FileDialogKind::Save, path);
        return 0;
    });
}

// The menu bar is 20 high unless given, and must be lower than the screen: screen(640, 480) is
// accepted, screen(640, 20) is refused because 20 >= 20.
int Screen(lua_State* L) {
    return LuaGuard(L, [&] {
        const long long w = ArgInteger(L, 1, "width"), h = ArgInteger(L, 2, "height");
        const long long bar = lua_isnoneornil(L, 3) ? 20 : ArgInteger(L, 3, "menu bar height");
        if (w < 1 || h < 1 || w > 32767 || h > 32767 || bar < 0 || bar >= h) throw LuaError("host.ui.screen: sizes out of range");
        tb::ui::SetScreen(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), static_cast<std::int16_t>(bar));
        return 0;
    });
}

// Hidden windows are skipped, so n counts the entries written and the list has no holes;
// windows.size() merely reserves room.
int Windows(lua_State* L) {
    const auto windows = tb::ui::OpenWindows();
    lua_createtable(L, static_cast<int>(windows.size()), 0);
    int n = 0;
    for (tb::WindowPtr w : windows) {
        if (!tb::IsWindowVisible(w)) continue;
        lua_createtable(L, 0, 2);
        PushHostText(L, tb::GetWTitle(w));
        lua_setfield(L, -2, "title");
        lua_pushstring(L, tb::ui::WindowKindName(w).c_str());
        lua_setfield(L, -2, "kind");
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

// Takes the first open window whose title matches exactly, and nil when there is none. Unlike
// host.ui.windows it does not skip hidden windows, so it can return one that is not in that list.
int Window(lua_State* L) {
    return LuaGuard(L, [&] {
        const std::string title = HostText(L, 1);
        for (tb::WindowPtr w : tb::ui::OpenWindows())
            if (tb::GetWTitle(w) == title) {
                PushObject(L, w, kWindowMeta);
                return 1;
            }
        lua_pushnil(L);
        return 1;
    });
}

int Printed(lua_State* L) {
    const auto texts = tb::PrintedTexts();
    lua_createtable(L, static_cast<int>(texts.size()), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        PushHostText(L, texts[i]);
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

}  // namespace

// RegisterUiLibrary must have run on this state first, or the object gets no methods.
void PushDialogObject(lua_State* L, tb::DialogPtr dialog) { PushObject(L, dialog, kDialogMeta); }

void RegisterUiLibrary(lua_State* L, Host&) {
    static const luaL_Reg kDialogMethods[] = {
        {"number", DNumber}, {"click", DClick}, {"key", DKey}, {"type", DType}, {"popup", DPopup},
        {"select", DSelect}, {"drag", DDrag}, {"text", DText}, {"value", DValue}, {"enabled", DEnabled}, {"masked", DMasked},
        {"menu", DMenu}, {"rows", DRows}, {"bounds", DBounds}, {"place", DPlace}, {"shot", DShot},
        {nullptr, nullptr},
    };
    static const luaL_Reg kWindowMethods[] = {
        {"text", WText}, {"menu", WMenu}, {"close", WClose}, {"place", WPlace}, {"shot", WShot},
        {"scrolled_to_end", WScrolledToEnd}, {"menu_items", WMenuItems}, {"move", WMove}, {"resize", WResize},
        {"zoom", WZoom}, {nullptr, nullptr},
    };
    static const luaL_Reg kFunctions[] = {
        {"on", On}, {"always", Always}, {"clear", Clear}, {"beeps", Beeps}, {"clipboard", Clipboard},
        {"set_clipboard", SetClipboard}, {"file_answer", FileAnswer}, {"screen", Screen}, {"windows", Windows},
        {"window", Window}, {"printed", Printed}, {"field_at_point", SetFieldAtPoint}, {nullptr, nullptr},
    };
    // The metatables are made before host.ui is filled, so they exist by the time a script can
    // call host.ui.window.
    MakeMeta(L, kDialogMeta, kDialogMethods);
    MakeMeta(L, kWindowMeta, kWindowMethods);
    // The global host must already be a table; ui is added to it as a field.
    lua_getglobal(L, "host");
    // luaL_newlib takes the size of the new table from the array, so kFunctions must stay an array
    // and not become a pointer.
    luaL_newlib(L, kFunctions);
    lua_setfield(L, -2, "ui");
    lua_pop(L, 1);
}

}  // namespace kivohost
