// ReportPluginMessage: the message route when a message method is set or no
// method at all, otherwise the error route to the error method.
#include "plugin/core/PluginMessage.h"

#include "plugin/core/CoreMessages.h"
#include "plugin/core/PluginContext.h"
#include "plugin/dblib/DbHandlers.h"
#include "toolbox/Memory.h"
#include "toolbox/Resources.h"

namespace kivo {

namespace {

constexpr int kPluginMessageState = -1;
constexpr int kNoOsError = -1;

// The memory error when set, else the resource error when set, else -1.
int ToolboxError() {
    if (const int memory = tb::MemError(); memory != 0) return memory;
    if (const int resource = tb::ResError(); resource != 0) return resource;
    return kNoOsError;
}

}  // namespace

void ReportPluginMessage(PluginContext& context, int number, int severity) {
    if (context.messageHandlerMethod.isSet() || !context.errorHandlerMethod.isSet()) {
        std::string text = tb::GetIndString(kStrPluginMessages, static_cast<std::int16_t>(number - 1000));
        HandleServerMessage(context, nullptr, number, kPluginMessageState, severity, std::move(text));
        return;
    }
    HandleClientError(context, nullptr, severity, number, ToolboxError());
}

}  // namespace kivo
