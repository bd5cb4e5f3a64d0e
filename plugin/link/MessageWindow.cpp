// The message window's state: the enabled switch, whether it is open and
// the one text it shows.
#include "plugin/link/MessageWindow.h"

#include "plugin/core/PluginContext.h"

#include "toolbox/Resources.h"

namespace kivo {

MessageWindowState& MessageWindowOf(PluginContext& context) { return context.messageWindow; }

void ShowMessageWindowText(PluginContext& context, std::string_view text) {
    MessageWindowState& window = MessageWindowOf(context);
    if (!window.enabled) return;
    window.open = true;
    window.text = std::string(text);  // the latest text replaces the previous one
}

void ShowProgressMessage(PluginContext& context, ProgressItem item, std::string_view text) {
    if (!MessageWindowOf(context).enabled) return;
    ShowMessageWindowText(context, tb::GetIndString(kStrProgressMessages, static_cast<std::int16_t>(item)) +
                                       std::string(text));
}

void CloseMessageWindow(PluginContext& context) {
    MessageWindowState& window = MessageWindowOf(context);
    window.open = false;
    window.text.clear();
}

void ResetMessageWindowState(PluginContext& context) { MessageWindowOf(context) = MessageWindowState{}; }

}  // namespace kivo
