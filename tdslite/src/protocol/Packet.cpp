// TDS packet headers and message assembly (see Packet.h).
#include "protocol/Packet.h"

namespace tdslite::protocol {

// Converts packet headers to and from their wire form and joins packet payloads into messages.
// Header integers are big-endian whatever order the client chose for its data. The assembler takes
// the type from a message's first packet, appends payloads until one carries the last-packet bit,
// and then accepts nothing more until take() resets it.
void EncodePacketHeader(ByteWriter& out, const PacketHeader& h) {
    out.u8(h.type);
    out.u8(h.status);
    out.u16be(h.length);
    out.u16be(h.channel);
    out.u8(h.packetNumber);
    out.u8(h.window);
}

std::optional<PacketHeader> DecodePacketHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kPacketHeaderSize) return std::nullopt;
    ByteReader in(bytes, ByteOrder::Big);
    PacketHeader h;
    h.type = in.u8();
    h.status = in.u8();
    h.length = in.u16();
    h.channel = in.u16();
    h.packetNumber = in.u8();
    h.window = in.u8();
    // payloadSize() subtracts the header size, so a length of 5 would wrap around to a huge value;
    // 8 is valid and means an empty payload.
    if (h.length < kPacketHeaderSize) return std::nullopt;
    return h;
}

bool MessageAssembler::add(const PacketHeader& header, std::span<const std::uint8_t> payload) {
    if (complete_) {
        error_ = "packet after the end of a message";
        return false;
    }
    if (!started_) {
        message_.type = header.type;
        started_ = true;
    } else if (header.type != message_.type) {
        error_ = "packet type changed inside a message";
        return false;
    }
    // Tested before the insert, so the buffer never grows past the limit: with a limit of 4096 and
    // 4000 bytes held, another 504 are refused.
    if (message_.payload.size() + payload.size() > max_) {
        error_ = "message exceeds " + std::to_string(max_) + " bytes";
        tooLarge_ = true;
        return false;
    }
    message_.payload.insert(message_.payload.end(), payload.begin(), payload.end());
    complete_ = header.last();
    return true;
}

WireMessage MessageAssembler::take() {
    WireMessage m = std::move(message_);
    // A moved-from message has no guaranteed content, so it is reset explicitly before the next
    // one is collected.
    message_ = {};
    started_ = false;
    complete_ = false;
    tooLarge_ = false;
    error_.clear();
    return m;
}

}  // namespace tdslite::protocol
