// Commands 81 to 83: switch progress messages on or off, show a text
// whatever the switch says, close the window.
#include "plugin/link/MessageWindowCommands.h"

#include "plugin/core/CommandCall.h"
#include "plugin/link/MessageWindow.h"

namespace kivo {

namespace {
inline constexpr int kFlagArgument = 0;
inline constexpr int kTextArgument = 0;
}  // namespace

void MessageWindowOnCommand(CommandCall& call) {
    MessageWindowOf(call.context()).enabled = call.flagArg(kFlagArgument);
}

void MessageWindowTextCommand(CommandCall& call) {
    MessageWindowState& window = MessageWindowOf(call.context());
    const bool saved = window.enabled;
    window.enabled = true;
    ShowMessageWindowText(call.context(), call.stringArg(kTextArgument));
    window.enabled = saved;
}

void MessageWindowCloseCommand(CommandCall& call) { CloseMessageWindow(call.context()); }

}  // namespace kivo
