// CallHost: the one road into the host. The plug-in's resource file and
// drawing port survive whatever host code a service runs.
#include "plugin/host/CallHost.h"

#include "plugin/core/PluginContext.h"
#include "toolbox/Alerts.h"
#include "toolbox/Resources.h"

namespace kivo {

namespace {

// Keeps the current resource file and drawing port and makes them current
// again when the call is over (when the host changed them).
class SavedToolboxState {
public:
    SavedToolboxState() : resFile_(tb::CurResFile()), port_(tb::GetPort()) {}
    ~SavedToolboxState() {
        if (tb::GetPort() != port_) tb::SetPort(port_);
        if (tb::CurResFile() != resFile_) tb::UseResFile(resFile_);
    }
    SavedToolboxState(const SavedToolboxState&) = delete;
    SavedToolboxState& operator=(const SavedToolboxState&) = delete;

private:
    tb::RefNum resFile_;
    tb::GrafPtr port_;
};

}  // namespace

void CallHost(const PluginContext& context, abi::HostService service, HostBlock& block) {
    SavedToolboxState saved;
    if (context.hostEntry == nullptr) {
        abi::Put16(block.data() + abi::hb::Error, abi::kNoHostEntryError);
        return;
    }
    const std::int32_t number = static_cast<std::int16_t>(service);
    context.hostEntry(-number, block.data());
}

}  // namespace kivo
