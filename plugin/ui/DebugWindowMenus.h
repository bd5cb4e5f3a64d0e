// The debug window's menu bar and its three menus: installing and releasing
// them, their enabled states and check marks, and the command of each item.
#pragma once

#include <cstdint>

namespace kivo {

struct PluginContext;
struct TraceState;
struct DebugWindowState;

// Items of the file menu (13257) and the options menu (13258).
namespace debugmenu {
inline constexpr std::int16_t kAbout = 1;
inline constexpr std::int16_t kStartLog = 1;
inline constexpr std::int16_t kStopLog = 2;
inline constexpr std::int16_t kClear = 3;
inline constexpr std::int16_t kPageSetUp = 5;
inline constexpr std::int16_t kPrint = 6;
inline constexpr std::int16_t kClose = 8;
inline constexpr std::int16_t kArguments = 1;
inline constexpr std::int16_t kResults = 2;
inline constexpr std::int16_t kErrors = 3;
inline constexpr std::int16_t kMessages = 4;
inline constexpr std::int16_t kStatusNumber = 5;
inline constexpr std::int16_t kSeverity = 6;
inline constexpr std::int16_t kAllOff = 7;
inline constexpr std::int16_t kAllOn = 8;
inline constexpr std::int16_t kSpareMark = 10;
}  // namespace debugmenu

// Installs menu bar 13256 when it exists and takes menus 13256 to 13258;
// the platform's accessories are added to the first menu.
void InstallDebugMenus(DebugWindowState& screen);
// Releases the three menus and the menu bar.
void ReleaseDebugMenus(DebugWindowState& screen);

// Enabled states and check marks from the log file, the text and the switches.
void UpdateDebugMenus(const PluginContext& context, TraceState& trace);

// Start Log and Stop Log from whether the log is open (also when logging
// stops by itself, on a write error); nothing while the window has no menus.
void UpdateLogMenuItems(TraceState& trace);

// Runs the command of a menu choice (menu id in the high word, item in the
// low word; 0 does nothing) and unhighlights the menu title.
void RunDebugMenuChoice(PluginContext& context, TraceState& trace, std::int32_t choice);

}  // namespace kivo
