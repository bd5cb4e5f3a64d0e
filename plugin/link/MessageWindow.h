// The message window ("Msgs DBLib"): one small window, opened on demand,
// that shows one text at a time. Structure export reports its progress here;
// commands 81 to 83 let the host program use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolbox/TextEdit.h"
#include "toolbox/Windows.h"

namespace kivo {

struct PluginContext;

inline constexpr std::string_view kMessageWindowTitle = "Msgs DBLib";
inline constexpr std::int16_t kStrProgressMessages = 13257;
inline constexpr std::int16_t kMessageWindowTemplate = 13274;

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
    tb::WindowPtr window = nullptr;  // while open
    tb::TEHandle textArea = nullptr;
};

// The message window of the running plug-in.
MessageWindowState& MessageWindowOf(PluginContext& context);

// Shows `text` in the window, opening it when needed (below the menu bar,
// 35 pixels high, at most 512 wide, in front); only while enabled.
void ShowMessageWindowText(PluginContext& context, std::string_view text);

// Item `item` of list 13257 followed by `text`, when the window is enabled.
void ShowProgressMessage(PluginContext& context, ProgressItem item, std::string_view text = {});

// Closes the window if it is open; the enabled switch keeps its value.
void CloseMessageWindow(PluginContext& context);

// Initialisation: closed, enabled, nothing shown.
void ResetMessageWindowState(PluginContext& context);

}  // namespace kivo
