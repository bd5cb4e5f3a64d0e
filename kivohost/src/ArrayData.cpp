// Array data layouts: element placement per kind, with the string arrays'
// size word, boolean bits and the two host real sizes.
#include "ArrayData.h"

#include <algorithm>
#include <cstring>

namespace kivohost {

namespace abi = kivo::abi;

// Relies on the array kinds lying side by side in ValueKind from RealArray to BooleanArray; an
// array kind numbered outside that run would not be recognised.
bool IsArrayKind(ValueKind kind) {
    auto k = static_cast<int>(kind);
    return k >= static_cast<int>(ValueKind::RealArray) && k <= static_cast<int>(ValueKind::BooleanArray);
}

// Goes through memcpy because an element may lie at an odd address. The swap is its own inverse,
// so reading and writing reals share it.
void SwapDoubleBytes(std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    word = __builtin_bswap64(word);
    std::memcpy(p, &word, sizeof word);
}

std::size_t ArrayDataSize(ValueKind kind, std::size_t elementSize, std::size_t count, bool realIs10Bytes) {
    switch (kind) {
        // Elements run from 0 to count, hence count + 1 of them after the size word.
        case ValueKind::StringArray: return abi::kStringArrayHeader + (count + 1) * elementSize;
        // One bit per element, element 0 included: count 7 is 8 bits and fits in 1 byte, count 8
        // needs a 2nd.
        case ValueKind::BooleanArray: return count / 8 + 1;
        default: return (count + 1) * abi::ArrayElementSize(kind, realIs10Bytes);
    }
}

ArrayElements::ArrayElements(ValueKind kind, std::uint8_t* data, std::size_t size, bool realIs10Bytes)
    : kind_(kind), data_(data), size_(size), realIs10Bytes_(realIs10Bytes) {
    // A string array carries its element size in its first word; data too short for that word gets
    // size 0, which makes capacity() report 0.
    if (kind == ValueKind::StringArray)
        elementSize_ = size >= abi::kStringArrayHeader ? static_cast<std::size_t>(abi::GetU16(data)) : 0;
    else
        elementSize_ = abi::ArrayElementSize(kind, realIs10Bytes);
}

std::size_t ArrayElements::capacity() const {
    if (data_ == nullptr) return 0;
    // Counts whole bytes, so it can exceed the elements asked for: count 8 takes 2 bytes and
    // reports 16.
    if (kind_ == ValueKind::BooleanArray) return size_ * 8;
    if (kind_ == ValueKind::StringArray)
        return elementSize_ == 0 || size_ < abi::kStringArrayHeader ? 0 : (size_ - abi::kStringArrayHeader) / elementSize_;
    return elementSize_ == 0 ? 0 : size_ / elementSize_;
}

// Does no range check, so callers keep i below capacity(). Boolean elements have no byte address
// of their own and are reached through data_ directly.
std::uint8_t* ArrayElements::at(std::size_t i) const {
    return data_ + (kind_ == ValueKind::StringArray ? abi::kStringArrayHeader : 0) + i * elementSize_;
}

// Works on a local copy, so the swap leaves the array's own bytes as they were. In the 10-byte
// layout the first 8 bytes are already a native double.
double ArrayElements::real(std::size_t i) const {
    std::uint8_t bytes[8];
    std::memcpy(bytes, at(i), 8);
    if (!realIs10Bytes_) SwapDoubleBytes(bytes);
    return abi::GetDouble(bytes);
}

void ArrayElements::setReal(std::size_t i, double value) {
    std::uint8_t* p = at(i);
    // Clears the whole element first, so the 2 bytes after the double in a 10-byte real do not
    // keep old contents.
    std::memset(p, 0, elementSize_);
    abi::PutDouble(p, value);
    if (!realIs10Bytes_) SwapDoubleBytes(p);
}

std::int32_t ArrayElements::integer(std::size_t i) const {
    return kind_ == ValueKind::IntegerArray ? abi::Get16(at(i)) : abi::Get32(at(i));
}

void ArrayElements::setInteger(std::size_t i, std::int32_t value) {
    if (kind_ == ValueKind::IntegerArray)
        abi::Put16(at(i), value);
    else
        abi::Put32(at(i), value);
}

HostDate ArrayElements::date(std::size_t i) const {
    const std::uint8_t* p = at(i);
    return HostDate{abi::Get16(p), abi::Get16(p + 2), abi::Get16(p + 4)};
}

void ArrayElements::setDate(std::size_t i, const HostDate& date) {
    std::uint8_t* p = at(i);
    abi::Put16(p, date.day);
    abi::Put16(p + 2, date.month);
    abi::Put16(p + 4, date.year);
}

std::int16_t ArrayElements::textLength(std::size_t i) const { return abi::Get16(at(i)); }
tb::Handle ArrayElements::textHandle(std::size_t i) const { return abi::GetU32(at(i) + 2); }

// Only stores the two values: a handle already in the element is not disposed, so the caller deals
// with it before overwriting.
void ArrayElements::setText(std::size_t i, std::int16_t length, tb::Handle h) {
    abi::Put16(at(i), length);
    abi::Put32(at(i) + 2, h);
}

std::string ArrayElements::string(std::size_t i) const {
    const std::uint8_t* p = at(i);
    // The stored length byte is capped at what the element can hold: with element size 21, a
    // length byte of 200 yields 20 characters.
    std::size_t length = std::min<std::size_t>(p[0], elementSize_ > 0 ? elementSize_ - 1 : 0);
    return std::string(reinterpret_cast<const char*>(p + 1), length);
}

void ArrayElements::setString(std::size_t i, const std::string& text) {
    std::uint8_t* p = at(i);
    std::memset(p, 0, elementSize_);
    // Longer text is cut to fit after the length byte. The element size must be at least 1 here,
    // or the subtraction wraps round.
    std::size_t length = std::min(text.size(), elementSize_ - 1);
    p[0] = static_cast<std::uint8_t>(length);
    std::memcpy(p + 1, text.data(), length);
}

// Bits count from the low end of each byte: element 10 is bit 2 of byte 1.
bool ArrayElements::boolean(std::size_t i) const { return (data_[i / 8] >> (i % 8)) & 1; }

void ArrayElements::setBoolean(std::size_t i, bool value) {
    const auto mask = static_cast<std::uint8_t>(1u << (i % 8));
    if (value)
        data_[i / 8] |= mask;
    else
        data_[i / 8] &= static_cast<std::uint8_t>(~mask);
}

}  // namespace kivohost
