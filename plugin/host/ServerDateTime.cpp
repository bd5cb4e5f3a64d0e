// Server dates and times: the Gregorian date of a day number and the three
// text styles of a date with its time.
#include "plugin/host/ServerDateTime.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "plugin/core/PluginContext.h"
#include "plugin/host/CallHost.h"
#include "plugin/host/ValueText.h"

namespace kivo {

namespace {

inline constexpr std::array<std::string_view, 12> kMonthAbbreviations{
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr int kFebruary = 2;

inline constexpr std::int64_t kDaysFromMarch0To1900 = 693901;  // 1 March of year 0 to 1 January 1900
inline constexpr std::int64_t kDaysPerEra = 146097;            // 400 Gregorian years
inline constexpr std::int64_t kDaysPer100Years = 36524;
inline constexpr std::int64_t kDaysPer4Years = 1460;            // less the leap day
inline constexpr std::int64_t kDaysPerYear = 365;
inline constexpr std::int32_t kTicksPerSecond = 300;
inline constexpr std::int32_t kSecondsPerMinute = 60;
inline constexpr std::int32_t kSecondsPerHour = 3600;
inline constexpr std::int32_t kNoon = 12;

inline constexpr std::int16_t kStyleMinutes = 1;
inline constexpr std::int16_t kStyleMilliseconds = 2;
inline constexpr std::int32_t kHostDateFormat = 1;

std::string TwoDigits(std::int32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
    return text;
}

std::string ThreeDigits(std::int32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", static_cast<int>(value));
    return text;
}

std::string_view DaySuffix(std::int32_t hour) { return hour < kNoon ? "AM" : "PM"; }

// Style 0: the host formats the date; the time is not shown.
std::string HostDateText(const PluginContext& context, const CalendarDate& date) {
    HostBlock block;
    abi::Put32(block.data() + abi::hb::Result, static_cast<std::int32_t>(abi::FieldType::Date));
    abi::Put32(block.data() + abi::hb::Result2, kHostDateFormat);
    abi::Put16(block.data() + abi::hb::DateDay, date.day);
    abi::Put16(block.data() + abi::hb::DateMonth, date.month);
    abi::Put16(block.data() + abi::hb::DateYear, date.year);
    return HostValueToText(context, block);
}

// Hours and minutes: "12:00AM" / "12:00" at midnight, else "h:mm" with the
// day suffix where the style and form call for it.
std::string HoursAndMinutes(const ServerDateTime& value, std::int16_t style) {
    const std::int32_t s = value.seconds();
    if (s == 0) return style == kStyleMinutes ? "12:00AM" : "12:00";
    const std::int32_t hour = s / kSecondsPerHour;
    const std::int32_t shown = hour > kNoon ? hour - kNoon : hour;
    std::string text = shown == 0 ? "00" : std::to_string(shown);
    text += ':';
    text += TwoDigits((s / kSecondsPerMinute) % kSecondsPerMinute);
    if (style == kStyleMinutes || value.shortForm) text += DaySuffix(hour);
    return text;
}

// Style 2, long form: ":ss:mmm" and the day suffix.
std::string SecondsAndMilliseconds(const ServerDateTime& value) {
    const std::int32_t s = value.seconds();
    std::string text;
    if (s == 0) {
        text = ":00:000";
    } else {
        const auto ticks = static_cast<std::int32_t>(value.time % kTicksPerSecond);
        text = ":" + TwoDigits(s % kSecondsPerMinute) + ":" + ThreeDigits((ticks / 3) * 10 + (ticks % 3) * 3);
    }
    text += DaySuffix(s / kSecondsPerHour);
    return text;
}

}  // namespace

namespace {

// The date of day `dayOfEra` (0 .. 146096) of the 400-year era `era`, both
// counted from 1 March of year 0.
CalendarDate DateInEra(std::int64_t era, std::int64_t dayOfEra) {
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / kDaysPer4Years + dayOfEra / kDaysPer100Years - dayOfEra / (kDaysPerEra - 1)) /
        kDaysPerYear;
    const std::int64_t dayOfYear = dayOfEra - (kDaysPerYear * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;  // 0 = March .. 11 = February
    const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = era * 400 + yearOfEra + (month <= kFebruary ? 1 : 0);
    return {static_cast<std::int16_t>(day), static_cast<std::int16_t>(month), static_cast<std::int16_t>(year)};
}

// The same for the first 2^30 days from 1 March of year 0, in 32-bit
// arithmetic whose divisions are multiplications (Neri and Schneider,
// "Euclidean affine functions and their application to calendar
// algorithms", 2022): centuries, then the year of the century and the day
// of the year from one product, then month and day from another.
inline constexpr std::uint32_t kFastDays = std::uint32_t{1} << 30;
CalendarDate DateFromMarch0(std::uint32_t days) {
    constexpr auto perEra = static_cast<std::uint32_t>(kDaysPerEra);
    const std::uint32_t centuryTerm = 4 * days + 3;
    const std::uint32_t century = centuryTerm / perEra;
    const std::uint32_t dayOfCentury = centuryTerm % perEra / 4;
    const std::uint64_t yearTerm = std::uint64_t{2939745} * (4 * dayOfCentury + 3);
    const auto yearOfCentury = static_cast<std::uint32_t>(yearTerm >> 32);
    const std::uint32_t dayOfYear = static_cast<std::uint32_t>(yearTerm) / 2939745 / 4;  // from 1 March
    const std::uint32_t monthTerm = 2141 * dayOfYear + 197913;
    const std::uint32_t monthFromMarch = monthTerm >> 16;  // 3 = March .. 14 = February
    const std::uint32_t day = (monthTerm & 0xFFFF) / 2141 + 1;
    const bool nextYear = dayOfYear >= 306;  // January or February
    const std::uint32_t year = 100 * century + yearOfCentury + (nextYear ? 1 : 0);
    const std::uint32_t month = nextYear ? monthFromMarch - 12 : monthFromMarch;
    return {static_cast<std::int16_t>(day), static_cast<std::int16_t>(month), static_cast<std::int16_t>(year)};
}

}  // namespace

// Counted from 1 March of year 0, so the date comes out of a few divisions
// instead of a search: the same dates as counting years and leap days from
// 1 January 1753, for every day a server holds and beyond (days before
// year 0 and beyond 2^30 days after it in 400-year eras).
CalendarDate DayNumberToDate(std::int32_t dayNumber) {
    const std::int64_t days = static_cast<std::int64_t>(dayNumber) + kDaysFromMarch0To1900;
    if (days >= 0 && days < kFastDays) return DateFromMarch0(static_cast<std::uint32_t>(days));
    const std::int64_t era = (days >= 0 ? days : days - (kDaysPerEra - 1)) / kDaysPerEra;
    return DateInEra(era, days - era * kDaysPerEra);
}

std::int32_t ServerDateTime::seconds() const {
    return shortForm ? static_cast<std::int32_t>(time) * kSecondsPerMinute
                     : static_cast<std::int32_t>(time / kTicksPerSecond);
}

std::string ServerDateTimeToText(const PluginContext& context, const ServerDateTime& value) {
    const CalendarDate date = DayNumberToDate(value.dayNumber);
    const std::int16_t style = context.options.dateTextStyle;
    if (style != kStyleMinutes && style != kStyleMilliseconds) return HostDateText(context, date);
    std::string text(kMonthAbbreviations[date.month - 1]);
    text += ' ' + std::to_string(date.day) + ' ' + std::to_string(date.year) + ' ';
    text += HoursAndMinutes(value, style);
    if (style == kStyleMilliseconds && !value.shortForm) text += SecondsAndMilliseconds(value);
    return text;
}

}  // namespace kivo
