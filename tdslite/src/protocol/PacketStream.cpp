// Packet channel and output stream (see PacketStream.h).
#include "protocol/PacketStream.h"

#include <algorithm>

namespace tdslite::protocol {
namespace {
// Framed packets are written in batches of about this size.
constexpr std::size_t kWriteBatch = 64 * 1024;
}  // namespace

// Reads the header first, because its length says how many payload bytes follow. The empty result
// covers a failed read as well as a malformed header.
std::optional<PacketHeader> PacketChannel::readPacket(Bytes& payload) {
    std::uint8_t head[kPacketHeaderSize];
    if (!transport_.readExact(head)) return std::nullopt;
    const auto header = DecodePacketHeader(head);
    if (!header) {
        if (dump_) {
            dump_->received(head);
            dump_->note("malformed packet header");
        }
        return std::nullopt;
    }
    payload.resize(header->payloadSize());
    if (!transport_.readExact(payload)) return std::nullopt;
    if (dump_) {
        // The dump wants header and payload as one packet, so they are joined again in buffer_.
        buffer_.assign(head, head + kPacketHeaderSize);
        buffer_.insert(buffer_.end(), payload.begin(), payload.end());
        dump_->received(buffer_);
    }
    return header;
}

bool PacketChannel::write(std::span<const std::uint8_t> packets) {
    if (dump_) {
        std::size_t at = 0;
        // The batch holds several packets back to back, and each header's length leads to the
        // next. A header that does not fit ends only the dumping; the whole batch is still
        // written.
        while (at + kPacketHeaderSize <= packets.size()) {
            const auto header = DecodePacketHeader(packets.subspan(at));
            if (!header || at + header->length > packets.size()) break;
            dump_->sent(packets.subspan(at, header->length));
            at += header->length;
        }
    }
    return transport_.writeAll(packets);
}

OutputStream::OutputStream(PacketChannel& channel, ByteOrder order, std::size_t packetSize)
    : channel_(channel), order_(order), packetSize_(packetSize) {}

void OutputStream::endToken() {
    // Offsets count from the start of pending_; frame() needs them to tell whether a packet ends
    // between two tokens.
    tokenEnds_.push_back(pending_.size());
    // With 512-byte packets the payload is 504: 504 pending bytes stay, while 505 send one full
    // packet and leave 1.
    const std::size_t payload = packetSize_ - kPacketHeaderSize;
    // Keep at least one byte back so that the last packet is never empty.
    while (pending_.size() > payload) frame(payload, false);
    if (frames_.size() >= kWriteBatch) flushFrames();
}

void OutputStream::frame(std::size_t payloadBytes, bool last) {
    ByteWriter out(frames_, ByteOrder::Big);
    PacketHeader h;
    h.type = static_cast<std::uint8_t>(PacketType::Reply);
    h.status = last ? kPacketStatusLast : 0;
    h.length = static_cast<std::uint16_t>(payloadBytes + kPacketHeaderSize);
    // The header field is one byte, so the number wraps to 0 after 255.
    h.packetNumber = packetNumber_++;
    EncodePacketHeader(out, h);
    frames_.insert(frames_.end(), pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(payloadBytes));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(payloadBytes));
    // Token ends now count from the new start of pending_.
    auto firstKept = std::upper_bound(tokenEnds_.begin(), tokenEnds_.end(), payloadBytes);
    // With ends {300, 504, 700} and 504 bytes framed, the cut falls on a token end and {196}
    // remains. With {300, 700} the second token is split, and its remaining 196 bytes head
    // pending_.
    const bool cutAtBoundary = firstKept != tokenEnds_.begin() && *(firstKept - 1) == payloadBytes;
    tokenEnds_.erase(tokenEnds_.begin(), firstKept);
    headIsPartial_ = !cutAtBoundary && !pending_.empty();
    for (auto& e : tokenEnds_) e -= payloadBytes;
}

void OutputStream::flushFrames() {
    if (frames_.empty()) return;
    // After one failed write, later frames are dropped unsent, so a reply to a vanished client
    // does not pile up in memory.
    if (!failed_ && !channel_.write(frames_)) failed_ = true;
    frames_.clear();
    sent_ = true;
}

bool OutputStream::finish() {
    const std::size_t payload = packetSize_ - kPacketHeaderSize;
    while (pending_.size() > payload) frame(payload, false);
    // Runs even with nothing pending: the client waits for the last-packet bit, which then travels
    // in a packet with only a header.
    frame(pending_.size(), true);
    flushFrames();
    tokenEnds_.clear();
    headIsPartial_ = false;
    // The next reply on this stream numbers its packets from 1 again.
    packetNumber_ = 1;
    return !failed_;
}

void OutputStream::discardUnsent() {
    // When the last framed packet cut a token, the client has its start:
    // keep the rest of that token and drop every later one.
    const std::size_t keep = headIsPartial_ && !tokenEnds_.empty() ? tokenEnds_.front() : 0;
    // With 700 bytes pending, ends {196, 700} and a split head, the first 196 stay. Packets
    // already in frames_ are not touched and still go out.
    pending_.resize(keep);
    tokenEnds_.clear();
    if (keep > 0) tokenEnds_.push_back(keep);
    headIsPartial_ = false;
}

// Reading clears the flag, so each call reports only flushes since the previous one; packets
// framed but not yet flushed do not count.
bool OutputStream::takeSentFlag() {
    const bool s = sent_;
    sent_ = false;
    return s;
}

}  // namespace tdslite::protocol
