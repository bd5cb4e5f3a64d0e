// Dates and times: the engine stores them as canonical text
// "YYYY-MM-DD HH:MM:SS.mmm" (which sorts correctly in SQLite), reads the
// literal forms Sybase accepts and writes the forms convert() offers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Engine.h"

namespace tdslite::engine {

struct CivilTime {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Parses "2024-03-01 10:20:30.123", "20240301", "03/01/2024 10:20", "Mar 1 2024 10:20AM",
// "1 Mar 2024", "10:20:30" (on 1900-01-01) and similar. Empty when not a date.
std::optional<CivilTime> parseDateTime(std::string_view text);
std::optional<CivilTime> parseCanonical(std::string_view canonical);
// Whether t lies in the range of datetime (1753-01-01 to 9999-12-31) or, when
// small, of smalldatetime (1900-01-01 00:00 to 2079-06-06 23:59).
bool inDateRange(const CivilTime& t, bool small);
std::string canonicalText(const CivilTime& t);
CivilTime roundToMinute(CivilTime t);
CivilTime currentTime();

// Days since 1900-01-01 and 1/300 seconds since midnight.
DateTimeValue toWireDateTime(const CivilTime& t);
CivilTime fromWireDateTime(const DateTimeValue& v);

// convert(varchar, date, style): 0/100 default "Mon dd yyyy hh:miAM", 101 to 112, 8/108 time.
std::string formatDateTime(const CivilTime& t, int style);

}  // namespace tdslite::engine
