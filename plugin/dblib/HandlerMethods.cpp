// Setting the handler methods; hosts from 0x0500 on are asked for the
// method's number, and an unknown name is refused with message 1066.
#include "plugin/dblib/HandlerMethods.h"

#include <string>

#include "plugin/core/CommandCall.h"
#include "plugin/core/CoreMessages.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/CallHost.h"

namespace kivo {

namespace {

// HostGetMethodNumber: 0 when the host has no method of that name.
std::int16_t HostGetMethodNumber(const PluginContext& context, const std::string& name) {
    HostBlock block;
    SetBlockName(block, name);
    CallHost(context, abi::HostService::GetMethodNumber, block);
    return abi::Get16(block.data() + abi::hb::Result);
}

void SetHandlerMethod(CommandCall& call, HandlerMethod& method) {
    PluginContext& context = call.context();
    const std::string name(call.stringArg(0));
    if (context.hostVersion < abi::kHostVersionMethodNumbers || name.empty()) {
        method = {name, 0};
        return;
    }
    const std::int16_t number = HostGetMethodNumber(context, name);
    if (number == 0) {
        ReportPluginMessage(context, kMsgUnknownMethod, kSeverityError);
        return;
    }
    method = {name, number};
}

}  // namespace

void SetErrorMethodCommand(CommandCall& call) { SetHandlerMethod(call, call.context().errorHandlerMethod); }

void SetMessageMethodCommand(CommandCall& call) { SetHandlerMethod(call, call.context().messageHandlerMethod); }

}  // namespace kivo
