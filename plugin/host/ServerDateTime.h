// Server dates and times (SYBDATETIME, SYBDATETIME4): the calendar date of a
// day number counted from 1 January 1900, and the text of a date with its
// time in the plug-in's DateTextStyle.
#pragma once

#include <cstdint>
#include <string>

#include "kivo/HostAbi.h"

namespace kivo {

struct PluginContext;

struct CalendarDate {
    std::int16_t day = 0;
    std::int16_t month = 0;
    std::int16_t year = 0;
};

// The Gregorian date `dayNumber` days after 1 January 1900 (negative: before).
CalendarDate DayNumberToDate(std::int32_t dayNumber);

// A server date and time in either form.
struct ServerDateTime {
    std::int32_t dayNumber = 0;
    std::uint32_t time = 0;  // 1/300 second since midnight; minutes in the short form
    bool shortForm = false;  // SYBDATETIME4
    std::int32_t seconds() const;
};

// Decodes `length` bytes of server data: 4 bytes are the short form (uint16
// day number, uint16 minutes), otherwise int32 day number, uint32 time.
inline ServerDateTime DecodeServerDateTime(const std::uint8_t* data, std::int32_t length) {
    constexpr std::int32_t kShortLength = 4;
    if (length == kShortLength) return {abi::GetU16(data), abi::GetU16(data + 2), true};
    return {abi::Get32(data), abi::GetU32(data + 4), false};
}

// The value's text (at most 255 characters): style 0 the date as the host
// formats it; styles 1 and 2 "Mon d yyyy" and the time, e.g. "Jan 5 1999
// 3:07PM" (1) or "Jan 5 1999 3:07:09:046PM" (2).
std::string ServerDateTimeToText(const PluginContext& context, const ServerDateTime& value);

}  // namespace kivo
