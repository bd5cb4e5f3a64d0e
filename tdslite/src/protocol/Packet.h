// TDS packets: the 8-byte header (type, status, big-endian length, channel,
// packet number, window) and the assembly of a message from its packets,
// with limits so that a malformed or hostile stream fails cleanly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "protocol/TdsConstants.h"
#include "protocol/Wire.h"

namespace tdslite::protocol {

struct PacketHeader {
    std::uint8_t type = 0;
    std::uint8_t status = 0;
    std::uint16_t length = 0;     // including the header
    std::uint16_t channel = 0;
    std::uint8_t packetNumber = 0;
    std::uint8_t window = 0;

    bool last() const { return (status & kPacketStatusLast) != 0; }
    std::size_t payloadSize() const { return length - kPacketHeaderSize; }
};

void EncodePacketHeader(ByteWriter& out, const PacketHeader& header);

// Decodes a header; nothing when the length is shorter than the header.
std::optional<PacketHeader> DecodePacketHeader(std::span<const std::uint8_t> bytes);

// A whole message: the payloads of consecutive packets of one type, up to and
// including the packet with the last-packet bit.
struct WireMessage {
    std::uint8_t type = 0;
    Bytes payload;
};

// Collects packets into a message. Feed it headers and payloads in order;
// `complete()` says when the message has ended. Errors (a type change inside
// a message, a message over the limit) are reported by `add` returning false
// with `error()` set.
class MessageAssembler {
public:
    explicit MessageAssembler(std::size_t maxMessageSize) : max_(maxMessageSize) {}

    bool add(const PacketHeader& header, std::span<const std::uint8_t> payload);
    bool complete() const { return complete_; }
    const std::string& error() const { return error_; }
    // The error was the size limit (the stream itself is still in step).
    bool tooLarge() const { return tooLarge_; }
    // Hands the completed message over and starts a new one.
    WireMessage take();

private:
    std::size_t max_;
    WireMessage message_;
    bool started_ = false;
    bool complete_ = false;
    bool tooLarge_ = false;
    std::string error_;
};

}  // namespace tdslite::protocol
