// HostValueToText's formats. The plug-in turns a ',' of a real back into '.',
// so the host is free to use either; this host always writes '.'.
#include "ValueText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kivohost {

std::string FormatHostReal(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

std::string FormatHostDate(const HostDate& date, std::int32_t /*format*/) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", date.month, date.day, date.year);
    return buffer;
}

std::string FormatHostTime(std::int32_t seconds, std::int32_t /*format*/) {
    const char* sign = seconds < 0 ? "-" : "";
    long long total = std::llabs(static_cast<long long>(seconds));
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s%02lld:%02lld:%02lld", sign, total / 3600, (total / 60) % 60,
                  total % 60);
    return buffer;
}

}  // namespace kivohost
