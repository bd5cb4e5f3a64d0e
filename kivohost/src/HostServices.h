// The host entry handed to the plug-in at initialisation: it performs one
// numbered host service on the caller's HostBlock and always sets the error word.
#pragma once

#include <cstdint>

namespace kivohost {

struct Host;

// The entry itself (the plug-in passes the negated service number).
void HostEntryPoint(std::int32_t negatedService, std::uint8_t* block);
// One service by number; returns the error word (0 = success).
std::int16_t PerformService(Host& host, std::int32_t service, std::uint8_t* block);


}  // namespace kivohost
