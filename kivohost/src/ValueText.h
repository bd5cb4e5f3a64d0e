// The host's text formats used by HostValueToText: reals in the default
// format, dates, integers, long integers and times.
#pragma once

#include <cstdint>
#include <string>

#include "Dates.h"

namespace kivohost {

// Default real format: up to 15 significant digits, no trailing zeros, '.' as
// decimal point, exponent form only for very large or very small magnitudes.
std::string FormatHostReal(double value);
// Format 1 (and any other): "MM/DD/YYYY"; the zero date reads "00/00/0000".
std::string FormatHostDate(const HostDate& date, std::int32_t format);
// Formats 0 and 1: "HH:MM:SS" (hours are not wrapped at 24; a negative time gets a '-').
std::string FormatHostTime(std::int32_t seconds, std::int32_t format);

}  // namespace kivohost
