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

// The date of day `dayOfEra` (0 .. 146096) of a 400-year era that starts on
// 1 March; `Number` is wide enough for the era's arithmetic.
template <typename Number>
CalendarDate DateInEra(Number era, Number dayOfEra) {
    constexpr auto per4Years = static_cast<Number>(kDaysPer4Years);
    constexpr auto per100Years = static_cast<Number>(kDaysPer100Years);
    constexpr auto perEraLessOne = static_cast<Number>(kDaysPerEra - 1);
    constexpr auto perYear = static_cast<Number>(kDaysPerYear);
    const Number yearOfEra =
        (dayOfEra - dayOfEra / per4Years + dayOfEra / per100Years - dayOfEra / perEraLessOne) / perYear;
    const Number dayOfYear = dayOfEra - (perYear * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const Number monthFromMarch = (5 * dayOfYear + 2) / 153;  // 0 = March .. 11 = February
    const Number day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const Number month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const Number year = era * 400 + yearOfEra + (month <= kFebruary ? 1 : 0);
    return {static_cast<std::int16_t>(day), static_cast<std::int16_t>(month), static_cast<std::int16_t>(year)};
}

}  // namespace

// Counted in 400-year eras from 1 March of year 0, so the date comes out of
// a few divisions instead of a search: the same dates as counting years and
// leap days from 1 January 1753, for every day a server holds and beyond.
// Days from 1 March of year 0 on fit 32 unsigned bits, where the divisions
// are cheapest; earlier days count eras below zero.
CalendarDate DayNumberToDate(std::int32_t dayNumber) {
    const std::int64_t days = static_cast<std::int64_t>(dayNumber) + kDaysFromMarch0To1900;
    if (days >= 0) {
        const auto unsignedDays = static_cast<std::uint32_t>(days);
        constexpr auto perEra = static_cast<std::uint32_t>(kDaysPerEra);
        const std::uint32_t era = unsignedDays / perEra;
        return DateInEra<std::uint32_t>(era, unsignedDays - era * perEra);
    }
    const std::int64_t era = (days - (kDaysPerEra - 1)) / kDaysPerEra;
    return DateInEra<std::int64_t>(era, days - era * kDaysPerEra);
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
