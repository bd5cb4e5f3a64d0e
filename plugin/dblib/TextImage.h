// Text and image values between host data and DB-Library's text calls: the
// kinds of host objects that can be a source or target, and the picture
// swap (the first five 16-bit words of a picture travel byte-swapped).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo {

// Alerts of the text and image commands.
inline constexpr int kAlertNotTextOrPicture = 1056;
inline constexpr int kAlertSizeOutsideData = 1061;
inline constexpr int kAlertNotTextPictureOrBinary = 1062;

enum class LargeValueKind { Text, Picture, Binary, Other };

// The kind of a host object from GetValueType's answer (a field type code,
// or 1000 + a variable kind).
LargeValueKind ClassifyLargeValue(std::int16_t valueType);

// Exchanges the two bytes of each of the first five 16-bit words of
// `bytes`, as far as `count` bytes hold whole words.
void SwapPictureHeader(std::uint8_t* bytes, std::size_t count);

}  // namespace kivo
