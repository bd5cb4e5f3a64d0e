// Byte-level reading and writing for TDS: a writer that appends integers in
// the byte order the client chose at login (TDS 5.0 lets the client pick) and
// a bounds-checked reader whose failure is sticky, so a parser reads a whole
// structure and checks once that nothing ran past the end.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tdslite::protocol {

enum class ByteOrder : std::uint8_t { Little, Big };

using Bytes = std::vector<std::uint8_t>;

// Appends to a byte vector it does not own. Multi-byte integers go out in
// `order`; packet headers use the explicit big-endian calls.
class ByteWriter {
public:
    explicit ByteWriter(Bytes& out, ByteOrder order = ByteOrder::Little) : out_(out), order_(order) {}

    ByteOrder order() const { return order_; }
    std::size_t size() const { return out_.size(); }
    Bytes& buffer() { return out_; }

    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v) { order_ == ByteOrder::Little ? u16le(v) : u16be(v); }
    void u32(std::uint32_t v) { order_ == ByteOrder::Little ? u32le(v) : u32be(v); }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    void f64(double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        if (order_ == ByteOrder::Little) {
            u32le(static_cast<std::uint32_t>(bits));
            u32le(static_cast<std::uint32_t>(bits >> 32));
        } else {
            u32be(static_cast<std::uint32_t>(bits >> 32));
            u32be(static_cast<std::uint32_t>(bits));
        }
    }

    void u16le(std::uint16_t v) {
        out_.push_back(static_cast<std::uint8_t>(v));
        out_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u16be(std::uint16_t v) {
        out_.push_back(static_cast<std::uint8_t>(v >> 8));
        out_.push_back(static_cast<std::uint8_t>(v));
    }
    void u32le(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u32be(std::uint32_t v) {
        for (int i = 3; i >= 0; --i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), p, p + n);
    }
    void bytes(std::string_view s) { bytes(s.data(), s.size()); }
    void bytes(std::span<const std::uint8_t> s) { bytes(s.data(), s.size()); }
    void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }

    // A string preceded by its length in one byte; longer text is cut at 255.
    void bstring(std::string_view s) {
        const std::size_t n = s.size() > 255 ? 255 : s.size();
        u8(static_cast<std::uint8_t>(n));
        bytes(s.substr(0, n));
    }

    // Length fields written before their content is known: reserve, then patch.
    std::size_t reserve16() {
        const std::size_t at = out_.size();
        out_.insert(out_.end(), 2, 0);
        return at;
    }
    std::size_t reserve32() {
        const std::size_t at = out_.size();
        out_.insert(out_.end(), 4, 0);
        return at;
    }
    void patch16(std::size_t at, std::uint16_t v) {
        if (order_ == ByteOrder::Little) {
            out_[at] = static_cast<std::uint8_t>(v);
            out_[at + 1] = static_cast<std::uint8_t>(v >> 8);
        } else {
            out_[at] = static_cast<std::uint8_t>(v >> 8);
            out_[at + 1] = static_cast<std::uint8_t>(v);
        }
    }
    void patch32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            const int shift = order_ == ByteOrder::Little ? 8 * i : 8 * (3 - i);
            out_[at + i] = static_cast<std::uint8_t>(v >> shift);
        }
    }

private:
    Bytes& out_;
    ByteOrder order_;
};

// Reads from a span it does not own. Any read past the end sets failed() and
// returns zeros; later reads keep failing.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data, ByteOrder order = ByteOrder::Little)
        : data_(data), order_(order) {}

    bool failed() const { return failed_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return failed_ ? 0 : data_.size() - pos_; }
    ByteOrder order() const { return order_; }

    std::uint8_t u8() {
        if (!need(1)) return 0;
        return data_[pos_++];
    }
    std::uint16_t u16() {
        if (!need(2)) return 0;
        const std::uint16_t a = data_[pos_], b = data_[pos_ + 1];
        pos_ += 2;
        return order_ == ByteOrder::Little ? static_cast<std::uint16_t>(a | (b << 8))
                                           : static_cast<std::uint16_t>((a << 8) | b);
    }
    std::uint32_t u32() {
        if (!need(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t byte = data_[pos_ + i];
            v |= order_ == ByteOrder::Little ? byte << (8 * i) : byte << (8 * (3 - i));
        }
        pos_ += 4;
        return v;
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    float f32() { return std::bit_cast<float>(u32()); }
    double f64() {
        const std::uint64_t first = u32(), second = u32();
        const std::uint64_t bits = order_ == ByteOrder::Little ? (second << 32) | first : (first << 32) | second;
        return std::bit_cast<double>(bits);
    }

    std::span<const std::uint8_t> take(std::size_t n) {
        if (!need(n)) return {};
        auto s = data_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    std::string string(std::size_t n) {
        auto s = take(n);
        return std::string(reinterpret_cast<const char*>(s.data()), s.size());
    }
    // A string preceded by its one-byte length.
    std::string bstring() { return string(u8()); }
    void skip(std::size_t n) { take(n); }
    void fail() { failed_ = true; }

private:
    bool need(std::size_t n) {
        if (failed_ || data_.size() - pos_ < n) {
            failed_ = true;
            return false;
        }
        return true;
    }

    std::span<const std::uint8_t> data_;
    ByteOrder order_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace tdslite::protocol
