// Script forms of host dates and times.
#include "Dates.h"

#include <charconv>
#include <cstdio>

namespace kivohost {
namespace {

std::optional<int> Digits(std::string_view text) {
    int value = 0;
    if (text.empty()) return std::nullopt;
    // Every character is checked first because from_chars alone would accept a minus sign and stop
    // quietly at the first non-digit, letting "-5" or "1x" through.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; ParseIsoDate checks that before calling.
int DaysInMonth(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Writes `value` (0 up to 10^width - 1) as `width` digits with leading zeros.
void PutDigits(char* out, int value, int width) {
    // Fills from the right, so unused places become zeros: 7 in width 2 writes '7', then '0'.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

std::optional<HostDate> ParseIsoDate(std::string_view text) {
    // The length test comes first, so the fixed positions used below all exist.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto year = Digits(text.substr(0, 4));
    auto month = Digits(text.substr(5, 2));
    auto day = Digits(text.substr(8, 2));
    if (!year || !month || !day) return std::nullopt;
    HostDate date{static_cast<std::int16_t>(*day), static_cast<std::int16_t>(*month),
                  static_cast<std::int16_t>(*year)};
    // The zero date has to leave here, since the range check below refuses month 0 and day 0.
    if (date.isZero()) return date;
    // The month tests stand before DaysInMonth so that its table is never indexed out of range.
    // 2024-02-29 passes, 2023-02-29 does not.
    if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*month, *year) || *year < 1)
        return std::nullopt;
    return date;
}

// "YYYY-MM-DD"; record saving writes one per date field, so the usual dates
// skip the general formatter (which writes the same text).
std::string FormatIsoDate(const HostDate& date) {
    // PutDigits can only write values that are not negative and fit their width; anything else
    // takes the snprintf path.
    if (date.year >= 0 && date.year <= 9999 && date.month >= 0 && date.month <= 99 && date.day >= 0 &&
        date.day <= 99) {
        // Prefilled with dashes, so positions 4 and 7 already hold the separators.
        std::string text(10, '-');
        PutDigits(text.data(), date.year, 4);
        PutDigits(text.data() + 5, date.month, 2);
        PutDigits(text.data() + 8, date.day, 2);
        return text;
    }
    // Three 16-bit values take at most 6 characters each, which with two dashes and the terminator
    // is 21 bytes.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    return buffer;
}

std::optional<std::int32_t> ParseTimeText(std::string_view text) {
    auto first = text.find(':');
    // When there is no first colon, npos is carried over, so one test covers both missing colons.
    auto second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    auto hours = Digits(text.substr(0, first));
    auto minutes = Digits(text.substr(first + 1, second - first - 1));
    // Takes all that follows the second colon, so a third one fails in Digits. Parts need not have
    // two digits: "1:2:3" gives 3600 + 120 + 3 = 3723.
    auto seconds = Digits(text.substr(second + 1));
    if (!hours || !minutes || !seconds || *minutes > 59 || *seconds > 59) return std::nullopt;
    return *hours * 3600 + *minutes * 60 + *seconds;
}

}  // namespace kivohost
