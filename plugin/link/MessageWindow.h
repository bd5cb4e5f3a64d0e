// The message window ("Msgs DBLib"): one small window, opened on demand,
// that shows one text at a time. Structure export reports its progress here;
// commands 81 to 83 let the host program use it. The window's drawing is
// the toolkit's; this file keeps what the window shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kivo {

struct PluginContext;

inline constexpr std::string_view kMessageWindowTitle = "Msgs DBLib";
inline constexpr std::int16_t kStrProgressMessages = 13257;

// Progress items of string list 13257.
enum class ProgressItem : std::int16_t {
    CreatingTable = 4,
    LookingForTable = 5,
    DroppingTable = 6,
    CreatingIndexes = 7,
};

struct MessageWindowState {
    bool enabled = true;  // messageWindowEnabled: whether progress messages are shown
    bool open = false;
    std::string text;     // what the window shows (host characters)
};

// The message window of the running plug-in.
MessageWindowState& MessageWindowOf(PluginContext& context);

// Shows `text` in the window, opening it when needed; only while enabled.
void ShowMessageWindowText(PluginContext& context, std::string_view text);

// Item `item` of list 13257 followed by `text`, when the window is enabled.
void ShowProgressMessage(PluginContext& context, ProgressItem item, std::string_view text = {});

// Closes the window if it is open; the enabled switch keeps its value.
void CloseMessageWindow(PluginContext& context);

// Initialisation: closed, enabled, nothing shown.
void ResetMessageWindowState(PluginContext& context);

}  // namespace kivo
