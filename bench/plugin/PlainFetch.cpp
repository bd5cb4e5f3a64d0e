// The plain FreeTDS peer of the plug-in benchmarks: the same work written
// straight against DB-Library. Modes: "arrays" reads every row of a table
// with dbnextrow/dbdata and converts the five columns into plain arrays,
// "records" into an array of records, "rows" into five C variables that are
// overwritten row after row, and "trips" runs one-row batches one after the
// other; "stored" saves each row as a record of an in-memory SQLite table
// (one prepared statement, one transaction, values bound in place, the
// connection without SQLite's locking and memory statistics, as the
// substitute host keeps its own), in the forms the substitute host stores
// (texts, a real, the date as ISO text, integers).
// Prints the client's CPU time (getrusage) of that work, its wall
// time and the process's peak size.
#include <sqlite3.h>
#include <sybfront.h>
#include <sybdb.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        std::fprintf(stderr, "%s is not set (run under tools/with-tdslite)\n", name);
        std::exit(2);
    }
    return value;
}

// The five columns of one row, converted.
struct Row {
    std::int32_t n;
    char name[kNameSize];
    double price;
    Date day;
    std::int16_t qty;
};

Row ReadRow(DBPROCESS* dbproc) {
    Row row{};
    std::memcpy(&row.n, dbdata(dbproc, 1), sizeof row.n);
    const DBINT length = std::min<DBINT>(dbdatlen(dbproc, 2), kNameSize - 1);
    row.name[0] = static_cast<char>(length);
    std::memcpy(row.name + 1, dbdata(dbproc, 2), static_cast<std::size_t>(length));
    std::memcpy(&row.price, dbdata(dbproc, 3), sizeof row.price);
    DBDATETIME day{};
    std::memcpy(&day, dbdata(dbproc, 4), sizeof day);
    row.day = DayNumberToDate(day.dtdays);
    std::memcpy(&row.qty, dbdata(dbproc, 5), sizeof row.qty);
    return row;
}

bool Select(DBPROCESS* dbproc, const std::string& table) {
    const std::string sql = "select n, name, price, day, qty from " + table;
    dbcmd(dbproc, sql.c_str());
    return dbsqlexec(dbproc) != FAIL && dbresults(dbproc) == SUCCEED;
}

long FetchArrays(DBPROCESS* dbproc, const std::string& table) {
    std::vector<std::int32_t> numbers;
    std::vector<char> names;
    std::vector<double> prices;
    std::vector<Date> days;
    std::vector<std::int16_t> quantities;
    if (!Select(dbproc, table)) return -1;
    while (dbnextrow(dbproc) == REG_ROW) {
        const Row row = ReadRow(dbproc);
        numbers.push_back(row.n);
        names.insert(names.end(), row.name, row.name + kNameSize);
        prices.push_back(row.price);
        days.push_back(row.day);
        quantities.push_back(row.qty);
    }
    return static_cast<long>(numbers.size());
}

long FetchRecords(DBPROCESS* dbproc, const std::string& table) {
    std::vector<Row> records;
    if (!Select(dbproc, table)) return -1;
    while (dbnextrow(dbproc) == REG_ROW) records.push_back(ReadRow(dbproc));
    return static_cast<long>(records.size());
}

long FetchStored(DBPROCESS* dbproc, const std::string& table) {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db, "CREATE TABLE t(record INTEGER PRIMARY KEY, n, name, price, day, qty);"
                         "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "INSERT INTO t(n, name, price, day, qty) VALUES(?, ?, ?, ?, ?)", -1, &insert,
                           nullptr) != SQLITE_OK || !Select(dbproc, table))
        return -1;
    long rows = 0;
    while (dbnextrow(dbproc) == REG_ROW) {
        const Row row = ReadRow(dbproc);
        sqlite3_bind_int(insert, 1, row.n);
        sqlite3_bind_text(insert, 2, row.name + 1, row.name[0], SQLITE_STATIC);
        sqlite3_bind_double(insert, 3, row.price);
        char day[32];
        std::snprintf(day, sizeof day, "%04d-%02d-%02d", row.day.year, row.day.month, row.day.day);
        sqlite3_bind_text(insert, 4, day, -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 5, row.qty);
        if (sqlite3_step(insert) != SQLITE_DONE) return -1;
        sqlite3_reset(insert);
        ++rows;
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rows;
}

long FetchRows(DBPROCESS* dbproc, const std::string& table) {
    volatile std::int32_t sink = 0;  // the variables are read, so no conversion is left out
    long rows = 0;
    if (!Select(dbproc, table)) return -1;
    while (dbnextrow(dbproc) == REG_ROW) {
        const Row row = ReadRow(dbproc);
        sink = row.n + row.qty + row.day.day + row.name[0] + static_cast<std::int32_t>(row.price);
        ++rows;
    }
    (void)sink;
    return rows;
}

// Each trip: one batch of one row, every result read to its end.
long RoundTrips(DBPROCESS* dbproc, long trips) {
    for (long i = 0; i < trips; ++i) {
        dbcmd(dbproc, "select 1");
        if (dbsqlexec(dbproc) == FAIL) return -1;
        while (dbresults(dbproc) == SUCCEED)
            while (dbnextrow(dbproc) != NO_MORE_ROWS) {
            }
    }
    return trips;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

// bench_plain_fetch MODE ARGUMENT: arrays|records|stored|rows TABLE, or trips COUNT.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s arrays|records|stored|rows TABLE | trips COUNT\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::string argument = argv[2];
    if (dbinit() == FAIL) return 1;
    LOGINREC* login = dblogin();
    DBSETLUSER(login, Env("KIVO_USER"));
    DBSETLPWD(login, Env("KIVO_PASSWORD"));
    DBPROCESS* dbproc = dbopen(login, Env("KIVO_SERVER"));
    if (dbproc == nullptr) return 1;

    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    long count = -1;
    if (mode == "arrays") count = FetchArrays(dbproc, argument);
    else if (mode == "records") count = FetchRecords(dbproc, argument);
    else if (mode == "rows") count = FetchRows(dbproc, argument);
    else if (mode == "stored") count = FetchStored(dbproc, argument);
    else if (mode == "trips") count = RoundTrips(dbproc, std::atol(argument.c_str()));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;
    if (count < 0) {
        std::fprintf(stderr, "plain %s %s failed\n", mode.c_str(), argument.c_str());
        return 1;
    }
    std::printf("result count=%ld cpu=%.4f wall=%.4f peak=%ld\n", count, cpu, wall, PeakKilobytes());
    dbclose(dbproc);
    dbexit();
    return 0;
}
