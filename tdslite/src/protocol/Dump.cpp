// The per-connection TDS dump (see Dump.h).
#include "protocol/Dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <vector>

#include "protocol/TdsConstants.h"

namespace tdslite::protocol {

// Writes a connection's packets to a text file as timestamped hex rows and zeroes the password
// fields of login packets first. received() and sent() both end in write(), but received() sends
// login packets through MaskLoginPassword on a copy. A login message can span several packets, so
// loginOffset_ carries the position within the message from one packet to the next, and packets
// must be passed in arrival order. The mask turns message offsets into payload offsets: with
// messageOffset 504, message byte 510 is payload[6].
void MaskLoginPassword(std::span<std::uint8_t> payload, std::size_t messageOffset) {
    using namespace login;
    struct Range {
        std::size_t begin, end;
    };
    // The short password field (with its length byte) and the remote password field.
    const Range ranges[] = {{kPassword, kPassword + kNameLength + 1},
                            {kRemotePassword, kRemotePassword + kRemotePasswordLength + 1}};
    for (const auto& r : ranges) {
        for (std::size_t i = r.begin; i < r.end; ++i) {
            if (i >= messageOffset && i - messageOffset < payload.size()) payload[i - messageOffset] = 0;
        }
    }
}

PacketDump::PacketDump(const std::string& directory, std::uint64_t connectionId) {
    // The dump holds the connection's data: only the server's user may read it.
    const std::string path = directory + "/tdslite-conn-" + std::to_string(connectionId) + ".dump";
    // O_TRUNC empties a dump left under the same connection id.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        file_ = ::fdopen(fd, "w");
        // A successful fdopen takes over the descriptor and fclose closes it; after a failure it
        // still has to be closed here.
        if (!file_) ::close(fd);
    }
}

PacketDump::~PacketDump() {
    if (file_) std::fclose(file_);
}

void PacketDump::received(std::span<const std::uint8_t> packet) {
    if (!file_) return;
    if (packet.size() >= kPacketHeaderSize && packet[0] == static_cast<std::uint8_t>(PacketType::Login)) {
        // The caller's bytes are const and still needed with the real password, so the blanking
        // works on a copy.
        std::vector<std::uint8_t> copy(packet.begin(), packet.end());
        auto payload = std::span(copy).subspan(kPacketHeaderSize);
        MaskLoginPassword(payload, loginOffset_);
        loginOffset_ += payload.size();
        // The last packet ends the login message, so a following one counts from offset 0 again.
        if (packet[1] & kPacketStatusLast) loginOffset_ = 0;
        write("received (passwords blanked)", copy);
        return;
    }
    write("received", packet);
}

void PacketDump::sent(std::span<const std::uint8_t> packet) { write("sent", packet); }

void PacketDump::note(const std::string& text) {
    if (!file_) return;
    std::fprintf(file_, "# %s\n", text.c_str());
    std::fflush(file_);
}

void PacketDump::write(const char* direction, std::span<const std::uint8_t> packet) {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // The time is seconds since the epoch with three decimals: 1700000000123 ms prints as
    // 1700000000.123.
    std::fprintf(file_, "%lld.%03lld %s %zu bytes\n", static_cast<long long>(ms / 1000),
                 static_cast<long long>(ms % 1000), direction, packet.size());
    for (std::size_t row = 0; row < packet.size(); row += 16) {
        std::fprintf(file_, "  %04zx ", row);
        for (std::size_t i = row; i < row + 16; ++i) {
            // A short last row is padded with blanks so that its readable column lines up with the
            // rows above.
            if (i < packet.size())
                std::fprintf(file_, " %02x", packet[i]);
            else
                std::fputs("   ", file_);
        }
        std::fputs("  ", file_);
        for (std::size_t i = row; i < row + 16 && i < packet.size(); ++i)
            std::fputc(packet[i] >= 0x20 && packet[i] < 0x7f ? packet[i] : '.', file_);
        std::fputc('\n', file_);
    }
    // Flushed after each packet, so the file is current even if the process ends abruptly.
    std::fflush(file_);
}

}  // namespace tdslite::protocol
