// Reading a HostValue as an integer (the result of a host method).
#include "plugin/host/HostData.h"

namespace kivo {

std::int32_t ValueAsInteger(const std::uint8_t* hostValue) {
    const std::uint8_t* payload = hostValue + abi::hv::Payload;
    switch (static_cast<abi::ValueKind>(static_cast<std::int8_t>(hostValue[abi::hv::Kind]))) {
        case abi::ValueKind::Real: return TruncateToInt32(abi::GetDouble(payload));
        case abi::ValueKind::Boolean: return payload[0];
        case abi::ValueKind::LongInteger: return abi::Get32(payload);
        default: return 0;
    }
}

}  // namespace kivo
