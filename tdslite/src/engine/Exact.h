// Exact numbers: money, smallmoney, numeric(p,s) and decimal(p,s) are held as
// a count of units of their scale (money: ten-thousandths) in a 64-bit
// integer, which is what SQLite stores. These helpers parse, print, rescale
// and round such counts without going through binary floating point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tdslite::engine {

// A 128-bit count: wide enough for 38 digits and for a product of two 64-bit counts.
__extension__ typedef __int128 Wide;

inline constexpr int kMoneyScale = 4;
inline constexpr int kMaxPrecision = 38;
inline constexpr std::int64_t kSmallMoneyMin = -2147483648LL;   // -214748.3648
inline constexpr std::int64_t kSmallMoneyMax = 2147483647LL;    //  214748.3647

// 10^n for 0 <= n <= 38.
Wide pow10i(int n);

// Rounds v (at scale `from`) to scale `to`, half away from zero.
Wide rescale(Wide v, int from, int to);

// Text "[+-]digits[.digits][e[+-]digits]" (blanks around allowed, an optional
// leading '$' when allowDollar) as a count at `scale`, rounded half away from
// zero; nullopt when it is no number. Magnitudes beyond 10^38 give nullopt
// with *tooBig set.
std::optional<Wide> parseScaled(std::string_view text, int scale, bool allowDollar, bool* tooBig = nullptr);

// A double as a count at `scale`; nullopt when it does not fit 10^38.
std::optional<Wide> scaledFromDouble(double d, int scale);

// The count's text with exactly `decimals` digits after the point (rounded
// from `scale`); no point when decimals is 0.
std::string formatScaled(Wide v, int scale, int decimals);

// True when |v| has at most `precision` digits.
bool fitsPrecision(Wide v, int precision);
bool fitsInt64(Wide v);

// Bytes of a TDS numeric value of this precision (sign byte included).
int numericBytes(int precision);

}  // namespace tdslite::engine
