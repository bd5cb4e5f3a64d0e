// The baseline of the array-fetch benchmark: a plain FreeTDS program that
// reads every row of bench_rows with dbnextrow/dbdata and converts the five
// columns into plain arrays. Prints the fetch time and the peak memory.
#include <sybfront.h>
#include <sybdb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kNameSize = 21;  // a string array's element: length byte + 20 characters
constexpr int kBaseDays = 53690;       // day 0 (1 January 1900) counted from 1 January 1753

struct Date {
    std::int16_t day, month, year;
};

bool IsLeap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

Date DayNumberToDate(std::int32_t days) {
    std::int32_t a = days + kBaseDays;
    int y = a / 365;
    auto leapsBefore = [](int yy) {
        const int b = (yy + 52) / 100;
        return yy / 4 - b + (b + 1) / 4;
    };
    while (a - (365 * y + leapsBefore(y)) < 0) --y;
    int dayOfYear = a - (365 * y + leapsBefore(y));
    const int year = 1753 + y;
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    for (; month < 12; ++month) {
        const int length = kMonthDays[month] + (month == 1 && IsLeap(year) ? 1 : 0);
        if (dayOfYear < length) break;
        dayOfYear -= length;
    }
    return {static_cast<std::int16_t>(dayOfYear + 1), static_cast<std::int16_t>(month + 1), static_cast<std::int16_t>(year)};
}

long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        std::fprintf(stderr, "%s is not set (run under tools/with-tdslite)\n", name);
        std::exit(2);
    }
    return value;
}

}  // namespace

int main() {
    if (dbinit() == FAIL) return 1;
    LOGINREC* login = dblogin();
    DBSETLUSER(login, Env("KIVO_USER"));
    DBSETLPWD(login, Env("KIVO_PASSWORD"));
    DBPROCESS* dbproc = dbopen(login, Env("KIVO_SERVER"));
    if (dbproc == nullptr) return 1;

    std::vector<std::int32_t> numbers;
    std::vector<char> names;
    std::vector<double> prices;
    std::vector<Date> days;
    std::vector<std::int16_t> quantities;

    const auto start = std::chrono::steady_clock::now();
    dbcmd(dbproc, "select n, name, price, day, qty from bench_rows");
    if (dbsqlexec(dbproc) == FAIL || dbresults(dbproc) != SUCCEED) return 1;
    while (dbnextrow(dbproc) == REG_ROW) {
        std::int32_t n = 0;
        std::memcpy(&n, dbdata(dbproc, 1), sizeof n);
        numbers.push_back(n);
        char name[kNameSize] = {};
        const DBINT length = std::min<DBINT>(dbdatlen(dbproc, 2), kNameSize - 1);
        name[0] = static_cast<char>(length);
        std::memcpy(name + 1, dbdata(dbproc, 2), static_cast<std::size_t>(length));
        names.insert(names.end(), name, name + kNameSize);
        double price = 0;
        std::memcpy(&price, dbdata(dbproc, 3), sizeof price);
        prices.push_back(price);
        DBDATETIME day{};
        std::memcpy(&day, dbdata(dbproc, 4), sizeof day);
        days.push_back(DayNumberToDate(day.dtdays));
        std::int16_t qty = 0;
        std::memcpy(&qty, dbdata(dbproc, 5), sizeof qty);
        quantities.push_back(qty);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("plain: %zu rows in %.3f s, peak %ld kB\n", numbers.size(), seconds, PeakKilobytes());
    dbclose(dbproc);
    dbexit();
    return 0;
}
