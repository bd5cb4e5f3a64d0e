// Checking the handle the query dialogs are given.
#include "plugin/ui/QueryConnection.h"

#include "plugin/core/CoreMessages.h"
#include "plugin/core/HandleChecks.h"
#include "plugin/core/PluginMessage.h"

namespace kivo {

bool CheckLoginOrConnection(PluginContext& context, tb::Handle handle) {
    if (CheckLogin(context, handle, false) || CheckConnection(context, handle, false) != nullptr) return true;
    ReportPluginMessage(context, kMsgBadConnectionHandle, kSeverityError);
    return false;
}

}  // namespace kivo
