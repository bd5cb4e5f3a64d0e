// Date parsing, formatting and the day-count arithmetic of the wire form.
#include "engine/DateTime.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <vector>

namespace tdslite::engine {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kMillisPerDay = 86'400'000;
constexpr int kTicksPerSecond = 300;

// Days from 1970-01-01 (proleptic Gregorian), after Howard Hinnant.
long daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long z, int& y, int& m, int& d)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

const long kDay1900 = daysFromCivil(1900, 1, 1);

bool valid(const CivilTime& t)
{
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.year < 1753 || t.year > 9999) return false;
    int y = 0, m = 0, d = 0;
    civilFromDays(daysFromCivil(t.year, t.month, t.day), y, m, d);
    return d == t.day && t.hour < 24 && t.minute < 60 && t.second < 60 && t.millisecond < 1000;
}

struct Piece {
    enum Kind { Number, Word, Sep } kind;
    std::string text;
    char sep = 0;
};

std::vector<Piece> split(std::string_view s)
{
    std::vector<Piece> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) { ++i; continue; }
        std::size_t j = i;
        if (std::isdigit(c)) {
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            out.push_back({Piece::Number, std::string(s.substr(i, j - i))});
        } else if (std::isalpha(c)) {
            while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
            out.push_back({Piece::Word, std::string(s.substr(i, j - i))});
        } else {
            out.push_back({Piece::Sep, std::string(1, s[i]), s[i]});
            j = i + 1;
        }
        i = j;
    }
    return out;
}

int monthFromWord(std::string_view w)
{
    if (w.size() < 3) return 0;
    for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < 3; ++k) {
            same = same && std::tolower(static_cast<unsigned char>(w[k])) ==
                               std::tolower(static_cast<unsigned char>(kMonthNames[i][k]));
        }
        if (same) return static_cast<int>(i) + 1;
    }
    return 0;
}

int fixYear(int y, std::size_t digits)
{
    if (digits <= 2) return y < 50 ? 2000 + y : 1900 + y;
    return y;
}

// Reads "hh[:mi[:ss[.mmm|:mmm]]] [AM|PM]" from pieces starting at i.
bool parseTime(const std::vector<Piece>& p, std::size_t i, CivilTime& t)
{
    if (i >= p.size()) return true;
    if (p[i].kind != Piece::Number) return false;
    t.hour = std::stoi(p[i].text);
    ++i;
    int field = 0;
    while (i + 1 < p.size() && p[i].kind == Piece::Sep && p[i + 1].kind == Piece::Number) {
        const std::string& n = p[i + 1].text;
        if (p[i].sep == ':' && field == 0) t.minute = std::stoi(n);
        else if (p[i].sep == ':' && field == 1) t.second = std::stoi(n);
        else if ((p[i].sep == '.' || p[i].sep == ':') && field == 2) {
            std::string ms = n.substr(0, 3);
            if (p[i].sep == '.') {
                while (ms.size() < 3) ms += '0';
            }
            t.millisecond = std::stoi(ms);
        } else return false;
        ++field;
        i += 2;
    }
    if (i < p.size() && p[i].kind == Piece::Word) {
        std::string w = p[i].text;
        for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (w == "PM" && t.hour < 12) t.hour += 12;
        else if (w == "AM" && t.hour == 12) t.hour = 0;
        else if (w != "AM" && w != "PM") return false;
        ++i;
    }
    return i == p.size();
}

}  // namespace

std::optional<CivilTime> parseDateTime(std::string_view text)
{
    const std::vector<Piece> p = split(text);
    CivilTime t;
    if (p.empty()) return t;  // Sybase turns an empty string into 1900-01-01
    std::size_t timeStart = 0;
    auto num = [&](std::size_t i) { return i < p.size() && p[i].kind == Piece::Number; };
    auto sep = [&](std::size_t i, char c) { return i < p.size() && p[i].kind == Piece::Sep && p[i].sep == c; };
    if (num(0) && p[0].text.size() == 8 && !sep(1, ':')) {  // yyyymmdd
        t.year = std::stoi(p[0].text.substr(0, 4));
        t.month = std::stoi(p[0].text.substr(4, 2));
        t.day = std::stoi(p[0].text.substr(6, 2));
        timeStart = 1;
    } else if (num(0) && p[0].text.size() == 4 && (sep(1, '-') || sep(1, '/') || sep(1, '.')) && num(2) &&
               num(4)) {  // yyyy-mm-dd
        t.year = std::stoi(p[0].text);
        t.month = std::stoi(p[2].text);
        t.day = std::stoi(p[4].text);
        timeStart = 5;
        if (timeStart < p.size() && p[timeStart].kind == Piece::Word && (p[timeStart].text == "T" || p[timeStart].text == "t")) ++timeStart;
    } else if (num(0) && (sep(1, '/') || sep(1, '-') || sep(1, '.')) && num(2) && num(4)) {  // mm/dd/yyyy
        t.month = std::stoi(p[0].text);
        t.day = std::stoi(p[2].text);
        t.year = fixYear(std::stoi(p[4].text), p[4].text.size());
        timeStart = 5;
    } else if (p[0].kind == Piece::Word && monthFromWord(p[0].text) && num(1)) {  // Mon dd[,] yyyy
        t.month = monthFromWord(p[0].text);
        t.day = std::stoi(p[1].text);
        std::size_t i = 2;
        if (sep(i, ',')) ++i;
        if (!num(i)) return std::nullopt;
        t.year = fixYear(std::stoi(p[i].text), p[i].text.size());
        timeStart = i + 1;
    } else if (num(0) && p.size() > 2 && p[1].kind == Piece::Word && monthFromWord(p[1].text) && num(2)) {  // dd Mon yyyy
        t.day = std::stoi(p[0].text);
        t.month = monthFromWord(p[1].text);
        t.year = fixYear(std::stoi(p[2].text), p[2].text.size());
        timeStart = 3;
    } else if (num(0) && sep(1, ':')) {
        timeStart = 0;
    } else {
        return std::nullopt;
    }
    if (!parseTime(p, timeStart, t) || !valid(t)) return std::nullopt;
    return t;
}

namespace {

// The form canonicalText writes, "YYYY-MM-DD HH:MM:SS.mmm", read digit by
// digit: every stored date has it, and a select reads one per row and column.
bool readStoredForm(std::string_view s, CivilTime& t)
{
    constexpr std::string_view kShape = "0000-00-00 00:00:00.000";
    if (s.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = s[i] >= '0' && s[i] <= '9';
        if (kShape[i] == '0' ? !digit : s[i] != kShape[i]) return false;
    }
    const auto number = [&](std::size_t at, std::size_t digits) {
        int n = 0;
        for (std::size_t i = at; i < at + digits; ++i) n = n * 10 + (s[i] - '0');
        return n;
    };
    t.year = number(0, 4);
    t.month = number(5, 2);
    t.day = number(8, 2);
    t.hour = number(11, 2);
    t.minute = number(14, 2);
    t.second = number(17, 2);
    t.millisecond = number(20, 3);
    return true;
}

}  // namespace

std::optional<CivilTime> parseCanonical(std::string_view s)
{
    CivilTime t;
    if (readStoredForm(s, t)) return t;
    if (std::sscanf(std::string(s).c_str(), "%d-%d-%d %d:%d:%d.%d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                    &t.second, &t.millisecond) < 3) {
        return parseDateTime(s);
    }
    return t;
}

bool inDateRange(const CivilTime& t, bool small)
{
    const auto key = [](int y, int m, int d, int h, int mi) { return (((y * 100LL + m) * 100 + d) * 100 + h) * 100 + mi; };
    const long long k = key(t.year, t.month, t.day, t.hour, t.minute);
    if (small) return k >= key(1900, 1, 1, 0, 0) && k <= key(2079, 6, 6, 23, 59);
    return k >= key(1753, 1, 1, 0, 0) && k <= key(9999, 12, 31, 23, 59);
}

std::string canonicalText(const CivilTime& t)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return buf;
}

CivilTime roundToMinute(CivilTime t)
{
    const bool up = t.second * 1000 + t.millisecond >= 29'999;
    t.second = 0;
    t.millisecond = 0;
    if (up) {
        DateTimeValue v = toWireDateTime(t);
        v.ticks300 += 60 * kTicksPerSecond;
        if (v.ticks300 >= 24 * 3600 * kTicksPerSecond) {
            v.ticks300 -= 24 * 3600 * kTicksPerSecond;
            ++v.days;
        }
        t = fromWireDateTime(v);
    }
    return t;
}

CivilTime currentTime()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    const long days = static_cast<long>(ms / kMillisPerDay);
    const long rest = static_cast<long>(ms % kMillisPerDay);
    CivilTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3'600'000);
    t.minute = static_cast<int>(rest / 60'000 % 60);
    t.second = static_cast<int>(rest / 1000 % 60);
    t.millisecond = static_cast<int>(rest % 1000);
    return t;
}

DateTimeValue toWireDateTime(const CivilTime& t)
{
    DateTimeValue v;
    v.days = static_cast<std::int32_t>(daysFromCivil(t.year, t.month, t.day) - kDay1900);
    const long ms = ((t.hour * 60L + t.minute) * 60 + t.second) * 1000 + t.millisecond;
    v.ticks300 = static_cast<std::int32_t>((ms * kTicksPerSecond + 500) / 1000);
    return v;
}

CivilTime fromWireDateTime(const DateTimeValue& v)
{
    CivilTime t;
    civilFromDays(v.days + kDay1900, t.year, t.month, t.day);
    const long ms = (static_cast<long>(v.ticks300) * 1000 + kTicksPerSecond / 2) / kTicksPerSecond;
    t.hour = static_cast<int>(ms / 3'600'000);
    t.minute = static_cast<int>(ms / 60'000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
}

std::string formatDateTime(const CivilTime& t, int style)
{
    char buf[64];
    const int yy = t.year % 100;
    const bool century = style >= 100 || style < 0;
    const int year = century ? t.year : yy;
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    const char* ampm = t.hour < 12 ? "AM" : "PM";
    const char* mon = kMonthNames[static_cast<std::size_t>(t.month - 1)].data();
    switch (style % 100) {
    case 1: std::snprintf(buf, sizeof buf, century ? "%02d/%02d/%04d" : "%02d/%02d/%02d", t.month, t.day, year); break;
    case 2: std::snprintf(buf, sizeof buf, century ? "%04d.%02d.%02d" : "%02d.%02d.%02d", year, t.month, t.day); break;
    case 3: std::snprintf(buf, sizeof buf, century ? "%02d/%02d/%04d" : "%02d/%02d/%02d", t.day, t.month, year); break;
    case 4: std::snprintf(buf, sizeof buf, century ? "%02d.%02d.%04d" : "%02d.%02d.%02d", t.day, t.month, year); break;
    case 5: std::snprintf(buf, sizeof buf, century ? "%02d-%02d-%04d" : "%02d-%02d-%02d", t.day, t.month, year); break;
    case 6: std::snprintf(buf, sizeof buf, century ? "%02d %.3s %04d" : "%02d %.3s %02d", t.day, mon, year); break;
    case 7: std::snprintf(buf, sizeof buf, century ? "%.3s %02d, %04d" : "%.3s %02d, %02d", mon, t.day, year); break;
    case 8: std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second); break;
    case 9:
        std::snprintf(buf, sizeof buf, "%.3s %2d %04d %2d:%02d:%02d:%03d%s", mon, t.day, t.year, hour12, t.minute,
                      t.second, t.millisecond, ampm);
        break;
    case 10: std::snprintf(buf, sizeof buf, century ? "%02d-%02d-%04d" : "%02d-%02d-%02d", t.month, t.day, year); break;
    case 11: std::snprintf(buf, sizeof buf, century ? "%04d/%02d/%02d" : "%02d/%02d/%02d", year, t.month, t.day); break;
    case 12: std::snprintf(buf, sizeof buf, century ? "%04d%02d%02d" : "%02d%02d%02d", year, t.month, t.day); break;
    default:
        std::snprintf(buf, sizeof buf, "%.3s %2d %04d %2d:%02d%s", mon, t.day, t.year, hour12, t.minute, ampm);
        break;
    }
    return buf;
}

}  // namespace tdslite::engine
