// Scaled-integer arithmetic for the exact number types.
#include "engine/Exact.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tdslite::engine {
namespace {

constexpr std::array<std::uint8_t, 39> kBytesPerPrecision{
    1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8, 9, 9, 9,
    10, 10, 11, 11, 11, 12, 12, 13, 13, 14, 14, 14, 15, 15, 16, 16, 16, 17, 17,
};

Wide absOf(Wide v) { return v < 0 ? -v : v; }

}  // namespace

Wide pow10i(int n)
{
    Wide r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

Wide rescale(Wide v, int from, int to)
{
    if (to >= from) return v * pow10i(to - from);
    const Wide d = pow10i(from - to);
    const Wide q = v / d, r = v % d;
    if (absOf(r) * 2 >= d) return v < 0 ? q - 1 : q + 1;
    return q;
}

std::optional<Wide> parseScaled(std::string_view text, int scale, bool allowDollar, bool* tooBig)
{
    std::size_t i = 0, end = text.size();
    while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    if (allowDollar && i < end && text[i] == '$') ++i;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    Wide digits = 0;
    int fraction = 0, significant = 0;
    bool any = false, point = false;
    for (; i < end; ++i) {
        const char c = text[i];
        if (c == '.' && !point) { point = true; continue; }
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        any = true;
        if (significant == 0 && c == '0') {
            if (point) ++fraction;
            continue;
        }
        if (significant >= kMaxPrecision + 1) {  // further digits only round
            if (!point) {
                if (tooBig) *tooBig = true;
                return std::nullopt;
            }
            continue;
        }
        digits = digits * 10 + (c - '0');
        ++significant;
        if (point) ++fraction;
    }
    if (!any) return std::nullopt;
    int exponent = 0;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        if (i == end) return std::nullopt;
        for (; i < end && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000);
        }
        if (expNegative) exponent = -exponent;
    }
    if (i != end) return std::nullopt;
    // value = digits * 10^(exponent - fraction)
    const int shift = scale + exponent - fraction;
    Wide v = 0;
    if (shift >= 0) {
        if (significant + shift > kMaxPrecision) {
            if (digits == 0) return Wide{0};
            if (tooBig) *tooBig = true;
            return std::nullopt;
        }
        v = digits * pow10i(shift);
    } else {
        v = -shift > kMaxPrecision + 1 ? 0 : rescale(digits, -shift, 0);
    }
    return negative ? -v : v;
}

std::optional<Wide> scaledFromDouble(double d, int scale)
{
    if (!std::isfinite(d)) return std::nullopt;
    const double scaled = d * std::pow(10.0, scale);
    if (std::fabs(scaled) >= 1e38) return std::nullopt;
    if (std::fabs(scaled) < 9e15) return static_cast<Wide>(std::llround(scaled));
    // Large values: go through the shortest decimal text so that nothing
    // beyond the double's own digits is made up.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return parseScaled(buf, scale, false);
}

std::string formatScaled(Wide v, int scale, int decimals)
{
    Wide r = rescale(v, scale, decimals);
    const bool negative = r < 0;
    r = absOf(r);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(r % 10)));
        r /= 10;
    } while (r != 0);
    if (decimals > 0) {
        if (digits.size() <= static_cast<std::size_t>(decimals)) {
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
    }
    return negative ? "-" + digits : digits;
}

bool fitsPrecision(Wide v, int precision) { return absOf(v) < pow10i(std::min(precision, kMaxPrecision)); }

bool fitsInt64(Wide v)
{
    return v >= std::numeric_limits<std::int64_t>::min() && v <= std::numeric_limits<std::int64_t>::max();
}

int numericBytes(int precision)
{
    return kBytesPerPrecision[static_cast<std::size_t>(std::clamp(precision, 1, kMaxPrecision))];
}

}  // namespace tdslite::engine
