// Host process services through CallHost.
#include "plugin/host/HostProcesses.h"

#include "kivo/HostAbi.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/CallHost.h"
#include "toolbox/Memory.h"

namespace kivo {

namespace {

// The value HostStartProcess is given at offset 276 alongside the marker at 280.
constexpr std::int32_t kStartProcessStackValue = 1;
// HostCheckStop's selector at 272.
constexpr std::int32_t kCheckStopSelector = 1;

}  // namespace

std::int32_t HostStartProcess(const PluginContext& context, ProcessProcedure procedure, std::string_view name) {
    // The procedure's address travels as a reference of the memory layer,
    // kept for as long as the plug-in is loaded (the host may read it late).
    static ProcessProcedure known = nullptr;
    static tb::AddressRef procedureRef = 0;
    if (procedure != known) {
        known = procedure;
        procedureRef = tb::RefFromAddress(reinterpret_cast<void*>(procedure));
    }
    HostBlock block;
    abi::Put32(block.data() + abi::hb::Pointer, procedureRef);
    abi::Put32(block.data() + abi::hb::Result2, kStartProcessStackValue);
    abi::Put32(block.data() + abi::hb::Indexed, abi::kStartProcessMarker);
    PutStr(block.data() + abi::hb::Alpha, name, abi::kMaxAlphaLength);
    CallHost(context, abi::HostService::StartProcess, block);
    return block.error() == 0 ? abi::Get32(block.data() + abi::hb::Result) : 0;
}

void HostYield(const PluginContext& context) {
    HostBlock block;
    CallHost(context, abi::HostService::Yield, block);
}

bool HostCheckStop(const PluginContext& context) {
    HostBlock block;
    abi::Put32(block.data() + abi::hb::Result, kCheckStopSelector);
    CallHost(context, abi::HostService::CheckStop, block);
    return block.error() == 0 && abi::Get32(block.data() + abi::hb::Result2) == abi::kCheckStopStop;
}

void HostEndProcess(const PluginContext& context) {
    HostBlock block;
    CallHost(context, abi::HostService::EndProcess, block);
}

}  // namespace kivo
