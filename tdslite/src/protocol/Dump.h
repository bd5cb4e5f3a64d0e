// A TDS dump for debugging: every packet of one connection, both ways, in
// hex with a readable column, written to DIR/tdslite-conn-<id>.dump when the
// server runs with --dump DIR (or TDSLITE_DUMP=DIR). The password fields of
// a login record are blanked before they reach the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace tdslite::protocol {

class PacketDump {
public:
    // Opens the connection's dump file; nothing is written if it cannot.
    PacketDump(const std::string& directory, std::uint64_t connectionId);
    ~PacketDump();
    PacketDump(const PacketDump&) = delete;
    PacketDump& operator=(const PacketDump&) = delete;

    // `packet` is a whole packet, header included.
    void received(std::span<const std::uint8_t> packet);
    void sent(std::span<const std::uint8_t> packet);
    void note(const std::string& text);

private:
    void write(const char* direction, std::span<const std::uint8_t> packet);

    std::FILE* file_ = nullptr;
    std::size_t loginOffset_ = 0;   // position inside a login message, for masking
};

// Blanks the password bytes of a login packet whose payload starts at
// `messageOffset` within the login message.
void MaskLoginPassword(std::span<std::uint8_t> payload, std::size_t messageOffset);

}  // namespace tdslite::protocol
