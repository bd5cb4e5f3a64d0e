// Writing and parsing the resource file format described in ResourceFormat.h,
// with explicit little-endian helpers.
#include "ResourceFormat.h"

#include <algorithm>
#include <cstring>

namespace tb::detail {
namespace {

void PutU16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void PutU32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// Sequential little-endian reader that fails (and stays failed) at the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == bytes_.size(); }

    std::uint32_t U(std::size_t width) {
        if (!Have(width)) return 0;
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < width; ++i) {
            v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[pos_ + i])) << (8 * i);
        }
        pos_ += width;
        return v;
    }
    std::string_view Bytes(std::size_t n) {
        if (!Have(n)) return {};
        std::string_view out = bytes_.substr(pos_, n);
        pos_ += n;
        return out;
    }

private:
    bool Have(std::size_t n) {
        if (!ok_ || bytes_.size() - pos_ < n) ok_ = false;
        return ok_;
    }
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace

std::string SerializeResources(const std::vector<ResourceEntry>& entries) {
    std::string out(kResFileMagic, sizeof kResFileMagic);
    PutU16(out, kResFileVersion);
    PutU16(out, 0);
    PutU32(out, static_cast<std::uint32_t>(entries.size()));
    for (const ResourceEntry& e : entries) {
        PutU32(out, e.type);
        PutU16(out, static_cast<std::uint16_t>(e.id));
        const std::size_t nameLength = std::min(e.name.size(), kMaxResNameLength);
        out += static_cast<char>(nameLength);
        out.append(e.name, 0, nameLength);
        PutU32(out, static_cast<std::uint32_t>(e.data.size()));
        out += e.data;
    }
    return out;
}

std::optional<std::vector<ResourceEntry>> ParseResources(std::string_view bytes) {
    Reader in(bytes);
    const std::string_view magic = in.Bytes(sizeof kResFileMagic);
    if (!in.ok() || std::memcmp(magic.data(), kResFileMagic, sizeof kResFileMagic) != 0) return std::nullopt;
    if (in.U(2) != kResFileVersion) return std::nullopt;
    in.U(2);
    const std::uint32_t count = in.U(4);
    std::vector<ResourceEntry> entries;
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        ResourceEntry e;
        e.type = in.U(4);
        e.id = static_cast<std::int16_t>(in.U(2));
        e.name = std::string(in.Bytes(in.U(1)));
        e.data = std::string(in.Bytes(in.U(4)));
        if (in.ok()) entries.push_back(std::move(e));
    }
    if (!in.ok() || !in.atEnd()) return std::nullopt;
    return entries;
}

}  // namespace tb::detail
