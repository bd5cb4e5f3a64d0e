// What the debug window holds on the screen while it exists: the window,
// its styled text area and scroll bar, its menus, the resource file of the
// host remembered by its process, and the print record that outlives it.
#pragma once

#include <cstdint>
#include <memory>

#include "toolbox/Controls.h"
#include "toolbox/Menus.h"
#include "toolbox/Printing.h"
#include "toolbox/Resources.h"
#include "toolbox/TextEdit.h"
#include "toolbox/Windows.h"

namespace kivo {

class DebugTextObserver;

// Resource numbers of the debug window.
inline constexpr std::int16_t kDebugWindowTemplate = 13256;       // 'WIND' in the host's resource file
inline constexpr std::int16_t kDebugWindowSavedTemplate = 13257;  // 'WIND' in the settings file
inline constexpr std::int16_t kDebugMenuBar = 13256;
inline constexpr std::int16_t kDebugFirstMenu = 13256;
inline constexpr std::int16_t kDebugFileMenu = 13257;
inline constexpr std::int16_t kDebugOptionsMenu = 13258;
inline constexpr std::int16_t kSeverityDialog = 13270;
inline constexpr std::int16_t kAboutDialog = 13272;
inline constexpr std::int16_t kDebugVersion = 13256;              // 'vers'

struct DebugWindowState {
    tb::WindowPtr window = nullptr;           // null while the window does not exist
    tb::TEHandle textArea = nullptr;
    tb::ControlHandle scrollBar = nullptr;
    std::shared_ptr<DebugTextObserver> mirror;  // makes the text area follow the trace text
    std::int16_t lineHeight = 0;
    bool running = false;                     // the window's process goes on while set
    tb::RefNum hostResFile = tb::kNoResFile;  // current when the process started
    tb::MenuHandle firstMenu = tb::kNullHandle;
    tb::MenuHandle fileMenu = tb::kNullHandle;
    tb::MenuHandle optionsMenu = tb::kNullHandle;
    bool spareMark = false;                   // options menu item 10's check mark
    tb::THPrint printRecord = tb::kNullHandle;  // created on first use, kept while the plug-in is loaded
};

}  // namespace kivo
