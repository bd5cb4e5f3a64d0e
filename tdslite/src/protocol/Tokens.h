// One pure encoder per TDS 5.0 token the server sends: each appends exactly
// one token to a byte buffer, in the writer's byte order, and touches nothing
// else. The token sink strings them together; the tests check them byte for
// byte.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "Engine.h"
#include "protocol/TdsConstants.h"
#include "protocol/Wire.h"
#include "protocol/WireTypes.h"

namespace tdslite::protocol {

// The two masks of a CAPABILITY token, right-aligned (bit n counts from the
// last byte), and the lengths they travel with: the client's own, which some
// clients (jTDS) insist the answer repeats. Bytes of a longer mask beyond
// kCapabilityMaskSize go out as zeros.
struct Capabilities {
    std::array<std::uint8_t, kCapabilityMaskSize> request{};
    std::array<std::uint8_t, kCapabilityMaskSize> response{};
    std::uint8_t requestLength = kCapabilityMaskSize;
    std::uint8_t responseLength = kCapabilityMaskSize;

    bool has(RequestCapability bit) const;
    void set(RequestCapability bit);
};

// The capabilities the server answers with: what the client asked, limited to
// what tdslite supports; the client's response mask as it sent it; both in
// the lengths the client sent.
Capabilities ServerCapabilities(const Capabilities& client);

void EncodeLoginAck(ByteWriter& out, LoginAckStatus status);
void EncodeEnvChange(ByteWriter& out, EnvChangeType type, std::string_view newValue, std::string_view oldValue);
void EncodeCapability(ByteWriter& out, const Capabilities& caps);
void EncodeDone(ByteWriter& out, Token kind, std::uint16_t status, std::uint16_t transactionState,
                std::int32_t count);
void EncodeEed(ByteWriter& out, const Message& message, std::string_view serverName);
void EncodeReturnStatus(ByteWriter& out, std::int32_t status);
void EncodeOrderBy(ByteWriter& out, std::span<const std::uint8_t> columns);

// ROWFMT (wide = false) or ROWFMT2 (wide = true). `types[i]` is the wire
// type of `columns[i]`.
void EncodeRowFormat(ByteWriter& out, bool wide, std::span<const Column> columns,
                     std::span<const WireType> types);
void EncodeRow(ByteWriter& out, std::span<const WireType> types, std::span<const Value> values);

// COMPUTE: the names (ALTNAME), the format (ALTFMT) and a row (ALTROW).
void EncodeAltName(ByteWriter& out, std::uint16_t computeId, std::span<const ComputeColumn> columns);
void EncodeAltFormat(ByteWriter& out, std::uint16_t computeId, std::span<const ComputeColumn> columns,
                     std::span<const WireType> types, std::span<const std::uint8_t> byColumns);
void EncodeAltRow(ByteWriter& out, std::uint16_t computeId, std::span<const WireType> types,
                  std::span<const Value> values);

// DYNAMIC acknowledging a prepare or deallocate of statement `id`.
void EncodeDynamicAck(ByteWriter& out, std::string_view id);

// OPTIONCMD with command INFO: the current value of an option the client
// asked for with LIST.
void EncodeOptionInfo(ByteWriter& out, std::uint8_t option, std::span<const std::uint8_t> argument);

// Output parameters: PARAMFMT (or PARAMFMT2) then PARAMS.
void EncodeParamFormat(ByteWriter& out, bool wide, std::span<const Column> columns,
                       std::span<const WireType> types);
void EncodeParams(ByteWriter& out, std::span<const WireType> types, std::span<const Value> values);

}  // namespace tdslite::protocol
