// The one road into the host: CallHost performs one numbered host service on
// a HostBlock owned by the caller. Every call site owns its block, so a host
// service that re-enters the plug-in never disturbs an outer call.
#pragma once

#include <array>
#include <cstdint>

#include "kivo/HostAbi.h"

namespace kivo {

struct PluginContext;

// A HostBlock owned by one call site (not cleared by CallHost; zero-filled here).
struct HostBlock {
    std::array<std::uint8_t, abi::kHostBlockSize> bytes{};
    std::uint8_t* data() { return bytes.data(); }
    std::int16_t error() const { return abi::Get16(bytes.data() + abi::hb::Error); }
};

// Remembers the current resource file and drawing port, calls the host entry
// with the negated service number (error word 2 when there is no entry), then
// restores the port and the resource file.
void CallHost(const PluginContext& context, abi::HostService service, HostBlock& block);

}  // namespace kivo
