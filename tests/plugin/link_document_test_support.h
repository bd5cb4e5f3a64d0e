// Helpers for the chunked-document tests: building document bytes by hand
// (little-endian headers, padding) and running streams over them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/link/ChunkMemoryStream.h"
#include "plugin/link/ChunkTypes.h"
#include "toolbox/Memory.h"

namespace kivo {
// So that a failed expectation names the result instead of dumping its bytes.
inline void PrintTo(ChunkResult r, std::ostream* os) {
    *os << ChunkResultName(r) << " (" << ToCode(r) << ")";
}
}  // namespace kivo

namespace chunktest {

using Bytes = std::vector<std::uint8_t>;

inline kivo::ChunkId Id(std::string_view four) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(four[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(four[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(four[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(four[3]));
}

inline void AppendLE32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline Bytes Str(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A length byte and the characters.
inline Bytes PStr(std::string_view s) {
    Bytes out;
    out.reserve(s.size() + 1);
    out.push_back(static_cast<std::uint8_t>(s.size()));
    for (const char c : s) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A raw header with any identifier and size, no data.
inline Bytes Header(std::uint32_t id, std::uint32_t size) {
    Bytes out;
    AppendLE32(out, id);
    AppendLE32(out, size);
    return out;
}

// A data chunk with its true size and the pad byte after odd data.
inline Bytes Chunk(std::string_view id, const Bytes& data) {
    Bytes out = Header(Id(id), static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) out.push_back(0);
    return out;
}

// A group chunk (FORM, LIST, CAT, PROP) holding already built chunks.
inline Bytes Group(std::string_view id, std::string_view type, std::initializer_list<Bytes> children) {
    Bytes body;
    AppendLE32(body, Id(type));
    for (const Bytes& c : children) body.insert(body.end(), c.begin(), c.end());
    Bytes out = Header(Id(id), static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A memory block holding `bytes`, released with the object, and a stream on it.
struct MemoryDoc {
    explicit MemoryDoc(const Bytes& bytes = {}) : block(tb::NewHandleFromBytes(bytes.data(), bytes.size())),
                                                   stream(block.get()) {}
    Bytes Contents() const {
        tb::HandleLock lock(block.get());
        return Bytes(lock.data(), lock.data() + tb::GetHandleSize(block.get()));
    }
    tb::OwnedHandle block;
    kivo::MemoryByteStream stream;
};

inline std::string Describe(kivo::ChunkResult r) {
    return std::string(kivo::ChunkResultName(r)) + " (" + std::to_string(kivo::ToCode(r)) + ")";
}

inline std::string Hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

}  // namespace chunktest
