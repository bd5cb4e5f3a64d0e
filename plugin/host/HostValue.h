// HostValue: the 260-byte typed value record that variable services, method
// calls and evaluated expressions exchange with the host. Owned by one call
// site; its fields are read and written with the HostAbi.h helpers.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "kivo/HostAbi.h"

namespace kivo {

struct HostValue {
    std::array<std::uint8_t, abi::kHostValueSize> bytes{};
    std::uint8_t* data() { return bytes.data(); }
    const std::uint8_t* data() const { return bytes.data(); }
    // The payload (the prepared-value layout starts here).
    std::uint8_t* payload() { return bytes.data() + abi::hv::Payload; }
    const std::uint8_t* payload() const { return bytes.data() + abi::hv::Payload; }
    std::int8_t kind() const { return static_cast<std::int8_t>(bytes[abi::hv::Kind]); }
    void setKind(std::int8_t kind) { bytes[abi::hv::Kind] = static_cast<std::uint8_t>(kind); }
    void setKind(abi::ValueKind kind) { setKind(static_cast<std::int8_t>(kind)); }
};

// Bytes of a payload (a HostValue from offset 2).
inline constexpr std::size_t kPayloadSize = abi::kHostValueSize - abi::hv::Payload;

// Truncation toward zero; a value beyond the 32-bit range (or not a number)
// gives the smallest 32-bit integer, as the processor's conversion does.
inline std::int32_t TruncateToInt32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

inline constexpr std::int8_t KindCode(abi::ValueKind kind) { return static_cast<std::int8_t>(kind); }

}  // namespace kivo
