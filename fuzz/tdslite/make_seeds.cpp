// Writes the fuzzer's seed corpus into the folder given: a whole client
// session and its parts (login alone, big-endian login, a batch, an RPC,
// bulk data, bulk-copy rows alone and after "insert bulk", an attention).
#include <cstdio>
#include <string>

#include "ProtocolSamples.h"
#include "protocol/TdsConstants.h"

using namespace tdslite::protocol;

namespace {

void Write(const std::string& dir, const char* name, const Bytes& bytes) {
    const std::string path = dir + "/" + name;
    // Binary mode keeps newline bytes inside the payloads unchanged on every platform. The folder
    // must already exist, since fopen does not create it; a seed that cannot be opened is skipped
    // and the others are still written.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

Bytes Join(const Bytes& a, const Bytes& b) {
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const auto login = static_cast<std::uint8_t>(PacketType::Login);
    const auto normal = static_cast<std::uint8_t>(PacketType::Normal);
    // Put in front of most seeds, because a connection takes requests only after a login.
    const Bytes loginPackets = samples::Packets(login, samples::LoginPayload());
    samples::LoginFields big;
    // Only the login payload changes its byte order; the packet headers around it stay as they
    // are.
    big.order = ByteOrder::Big;
    Write(dir, "session", samples::Session());
    Write(dir, "login", loginPackets);
    Write(dir, "login-big-endian", samples::Packets(login, samples::LoginPayload(big)));
    Write(dir, "batch", Join(loginPackets, samples::Packets(normal, samples::LanguagePayload("rows 5\nselect 1"))));
    Write(dir, "rpc", Join(loginPackets, samples::Packets(normal, samples::RpcPayload("echo", 7, "text"))));
    // The word writetext makes the harness's session expect bulk data, so the packet after it is
    // read as such.
    Write(dir, "bulk", Join(Join(loginPackets, samples::Packets(normal, samples::LanguagePayload("writetext x"))),
                            samples::Packets(static_cast<std::uint8_t>(PacketType::Bulk), samples::BulkPayload("data"))));
    // Has neither login nor packet headers: these are the bare rows that the harness passes
    // straight to ParseBulkRows.
    Write(dir, "bulk-rows", samples::BulkRowsPayload());
    // Here the same rows arrive through a connection: "insert bulk" makes the session offer
    // BulkTable, the table the rows are laid out for.
    Write(dir, "insert-bulk", Join(Join(loginPackets, samples::Packets(normal, samples::LanguagePayload("insert bulk t"))),
                                   samples::Packets(static_cast<std::uint8_t>(PacketType::Bulk), samples::BulkRowsPayload())));
    // The empty payload becomes a single packet with only a header.
    Write(dir, "attention", Join(loginPackets, samples::Packets(static_cast<std::uint8_t>(PacketType::Attention), {})));
    return 0;
}
