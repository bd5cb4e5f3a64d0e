// Packets over a transport: a channel that reads one packet at a time and
// writes framed packets (feeding the dump both ways), and an output stream
// that cuts a reply's token stream into packets of the negotiated size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/Dump.h"
#include "protocol/Packet.h"
#include "protocol/Transport.h"
#include "protocol/Wire.h"

namespace tdslite::protocol {

class PacketChannel {
public:
    PacketChannel(Transport& transport, PacketDump* dump) : transport_(transport), dump_(dump) {}

    // Reads one packet into `payload`; nothing at the end of the stream or
    // when the header is malformed.
    std::optional<PacketHeader> readPacket(Bytes& payload);
    // Writes already framed packets.
    bool write(std::span<const std::uint8_t> packets);
    bool readable() { return transport_.readable(); }
    PacketDump* dump() { return dump_; }

private:
    Transport& transport_;
    PacketDump* dump_;
    Bytes buffer_;
};

// Collects a reply's tokens and sends them as packets of type Reply. Tokens
// are appended through `writer()` and closed with `endToken()`; full packets
// go out as they fill (buffered into larger writes), and `finish()` sends the
// rest with the last-packet bit. On attention, `discardUnsent()` drops every
// token not yet started on the wire.
class OutputStream {
public:
    OutputStream(PacketChannel& channel, ByteOrder order, std::size_t packetSize);

    void setPacketSize(std::size_t packetSize) { packetSize_ = packetSize; }
    ByteWriter writer() { return ByteWriter(pending_, order_); }
    void endToken();
    // Appends one token: `encode(ByteWriter&)` writes it.
    template <class Encode>
    void put(Encode&& encode) {
        ByteWriter w(pending_, order_);
        encode(w);
        endToken();
    }
    // Sends the message's last packet and everything buffered; false when the
    // peer is gone (also afterwards: see failed()).
    bool finish();
    void discardUnsent();
    bool failed() const { return failed_; }
    // True once since the last call if packets went out: a hint to look for
    // an attention packet.
    bool takeSentFlag();

private:
    void frame(std::size_t payloadBytes, bool last);
    void flushFrames();

    PacketChannel& channel_;
    ByteOrder order_;
    std::size_t packetSize_;
    Bytes pending_;                      // token bytes not yet framed
    std::vector<std::size_t> tokenEnds_; // ends of the tokens in pending_
    Bytes frames_;                       // framed packets not yet written
    std::uint8_t packetNumber_ = 1;
    bool headIsPartial_ = false;         // pending_ starts inside a token already partly framed
    bool failed_ = false;
    bool sent_ = false;
};

}  // namespace tdslite::protocol
