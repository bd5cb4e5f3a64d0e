// Version and real-size queries through CallHost.
#include "plugin/core/HostQueries.h"

#include "kivo/HostAbi.h"
#include "plugin/host/CallHost.h"

namespace kivo {

namespace {
constexpr std::int16_t kTenByteReal = 10;
}

std::int16_t HostGetVersion(const PluginContext& context) {
    HostBlock block;
    CallHost(context, abi::HostService::GetVersion, block);
    return abi::Get16(block.data() + abi::hb::Result2);
}

bool HostRealIs10Bytes(const PluginContext& context) {
    HostBlock block;
    abi::Put32(block.data() + abi::hb::Long, abi::kInfoReal);
    CallHost(context, abi::HostService::GetInfo, block);
    return block.error() != 0 || abi::Get16(block.data() + abi::hb::Integer) == kTenByteReal;
}

}  // namespace kivo
