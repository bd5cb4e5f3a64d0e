// The data of host arrays: element 0..n back to back in the array's data
// handle, in the layouts the plug-in reads and writes (string arrays start
// with their element size, boolean arrays are bits, reals are 8 bytes
// big-endian or 10 bytes with a native double first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Dates.h"
#include "kivo/HostAbi.h"
#include "toolbox/Memory.h"

namespace kivohost {

using kivo::abi::ValueKind;

bool IsArrayKind(ValueKind kind);

// 8-byte host reals are big-endian IEEE doubles: the conversion swaps the bytes in place.
void SwapDoubleBytes(std::uint8_t* eightBytes);

// Bytes of array data holding elements 0..count. `elementSize` matters for
// string arrays only (maximum length + 1).
std::size_t ArrayDataSize(ValueKind kind, std::size_t elementSize, std::size_t count, bool realIs10Bytes);

// Reads and writes elements of array data in place; the caller keeps the data locked.
class ArrayElements {
public:
    ArrayElements(ValueKind kind, std::uint8_t* data, std::size_t size, bool realIs10Bytes);

    std::size_t elementSize() const { return elementSize_; }
    // How many elements (element 0 included) the data holds.
    std::size_t capacity() const;

    double real(std::size_t i) const;
    void setReal(std::size_t i, double value);
    std::int32_t integer(std::size_t i) const;  // kinds 15 (int16) and 16 (int32)
    void setInteger(std::size_t i, std::int32_t value);
    HostDate date(std::size_t i) const;
    void setDate(std::size_t i, const HostDate& date);
    // Text arrays: int16 length and data handle.
    std::int16_t textLength(std::size_t i) const;
    tb::Handle textHandle(std::size_t i) const;
    void setText(std::size_t i, std::int16_t length, tb::Handle h);
    std::string string(std::size_t i) const;  // host characters
    void setString(std::size_t i, const std::string& text);
    bool boolean(std::size_t i) const;
    void setBoolean(std::size_t i, bool value);

private:
    std::uint8_t* at(std::size_t i) const;
    ValueKind kind_;
    std::uint8_t* data_;
    std::size_t size_;
    bool realIs10Bytes_;
    std::size_t elementSize_;
};

}  // namespace kivohost
