// Benchmark (not a test): what tdslite costs per row and how it serves many
// writers, each side by side with SQLite doing the same work, in rounds that
// alternate which side goes first. Starts its own tdslite, fills the tables
// by doubling, and prints one table of medians.
//
//   tdslite_bench_server --tdslite PATH [--data DIR] [--rounds N]
//       [--sizes 100000,1000000,3000000] [--clients 1,2,5,10,20]
//       [--seconds S] [--only stream,clients] [--no-fill] [--min-rows N]
//
// --no-fill reuses the tables an earlier run left in --data DIR (for a
// profile: the server started under valgrind through a wrapper script).
// stream: a plain FreeTDS client reads "select *" of a five-column and a
//   20-column table; the server's CPU comes from /proc/PID/stat, the
//   client's from getrusage of its process. The baseline is a process that
//   scans the same table straight from the database file with SQLite,
//   reading every column (sum or length). Small tables are read several
//   times per measurement so that each one covers at least 500k rows
//   (--min-rows; a smaller number suits a run under callgrind).
// clients: N client processes run read-update-commit transactions against
//   one tdslite for S seconds; the baseline runs the same transactions from N
//   threads on a SQLite file of its own (WAL, synchronous NORMAL, like the
//   server). Lock errors and lost commits (commits counted by the clients
//   minus what the table shows) are reported; both must be 0.
#include <sqlite3.h>
#include <sybfront.h>
#include <sybdb.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RunBatch.h"

namespace {

using Clock = std::chrono::steady_clock;

// ---- options ----------------------------------------------------------------

struct Options {
    std::string tdslite;
    std::string data;
    int rounds = 3;
    std::vector<long> sizes{100000, 1000000, 3000000};
    std::vector<int> clients{1, 2, 5, 10, 20};
    double seconds = 2.0;
    bool stream = true;
    bool many = true;
    bool fill = true;
    long minRows = 500000;
};

std::vector<long> NumberList(const std::string& text) {
    std::vector<long> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(std::atol(item.c_str()));
    return out;
}

// ---- the server -------------------------------------------------------------

struct Server {
    pid_t pid = -1;
    std::string address;  // HOST:PORT
    std::string password = "bench-password";
};

Server StartServer(const Options& o) {
    Server s;
    const std::string passwordFile = o.data + "/bench-password";
    std::ofstream(passwordFile) << s.password << "\n";
    int out[2];
    if (::pipe(out) != 0) std::exit(1);
    s.pid = ::fork();
    if (s.pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(o.tdslite.c_str(), o.tdslite.c_str(), "--data", o.data.c_str(), "--password-file", passwordFile.c_str(),
                "--max-connections", "200", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const std::string prefix = "listening on ";
    if (line.rfind(prefix, 0) != 0) {
        std::fprintf(stderr, "tdslite did not start: %s\n", line.c_str());
        std::exit(1);
    }
    s.address = line.substr(prefix.size());
    return s;
}

void StopServer(Server& s) {
    if (s.pid <= 0) return;
    ::kill(s.pid, SIGTERM);
    ::waitpid(s.pid, nullptr, 0);
    s.pid = -1;
}

// The server's CPU time so far (user + system, all its threads, dead or alive).
double ServerCpu(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    std::stringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The server's peak resident size in KiB since the last ResetServerPeak.
long ServerPeakKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void ResetServerPeak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

// ---- child processes --------------------------------------------------------

struct Run {
    double cpu = 0;     // the child's user + system seconds
    double wall = 0;
    long peakKiB = 0;
    std::vector<double> numbers;  // what the child reported
};

// Runs `work` in a child process; it reports numbers through a pipe.
Run InChild(const std::function<std::vector<double>()>& work) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) std::exit(1);
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        const std::vector<double> numbers = work();
        for (double n : numbers) (void)!::write(pipeFds[1], &n, sizeof n);
        std::_Exit(0);
    }
    ::close(pipeFds[1]);
    Run r;
    double n;
    while (::read(pipeFds[0], &n, sizeof n) == sizeof n) r.numbers.push_back(n);
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    r.wall = std::chrono::duration<double>(Clock::now() - start).count();
    r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peakKiB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "a benchmark process failed\n");
    return r;
}

// ---- DB-Library -------------------------------------------------------------

std::atomic<long> g_serverErrors{0};

int ErrorHandler(DBPROCESS*, int, int, int, char* text, char*) {
    std::fprintf(stderr, "db-library: %s\n", text ? text : "");
    return INT_CANCEL;
}

int MessageHandler(DBPROCESS*, DBINT number, int, int severity, char* text, char*, char*, int) {
    if (severity > 10) {
        ++g_serverErrors;
        std::fprintf(stderr, "server message %d: %s\n", number, text ? text : "");
    }
    return 0;
}

DBPROCESS* Open(const Server& s) {
    dbinit();
    dberrhandle(ErrorHandler);
    dbmsghandle(MessageHandler);
    LOGINREC* login = dblogin();
    DBSETLUSER(login, "sa");
    DBSETLPWD(login, s.password.c_str());
    DBSETLAPP(login, "tdslite-bench");
    DBSETLVERSION(login, DBVERSION_100);
    DBPROCESS* p = dbopen(login, s.address.c_str());
    dbloginfree(login);
    if (!p) {
        std::fprintf(stderr, "cannot log in to %s\n", s.address.c_str());
        std::_Exit(1);
    }
    return p;
}

using tdslite_bench::Exec;

// ---- the tables -------------------------------------------------------------

struct TableShape {
    const char* name;
    const char* columns;     // the create table's column list
    // One row of the seed, from its number.
    std::string (*seedValues)(long n);
    const char* shiftedSelect;  // insert-select list; %ld is the shift of n
    const char* scanSums;       // what the SQLite baseline reads of every column
};

std::string FiveValues(long n) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%ld, 'row %ld', %ld.5, '2024-%02ld-%02ld 10:%02ld:%02ld', %ld", n, n, n, n % 12 + 1,
                  n % 28 + 1, n % 60, (n * 7) % 60, n % 1000);
    return buf;
}

std::string WideValues(long n) {
    char buf[600];
    std::snprintf(buf, sizeof buf,
                  "%ld, %ld, %ld, %ld, %ld, %ld.25, %ld.1234, %ld.55, %ld.05, %ld.125, %ld.5, "
                  "'2023-%02ld-%02ld 08:%02ld:%02ld.%03ld', '2022-%02ld-%02ld 17:%02ld', 'c%ld', 'varchar value %ld', "
                  "'a longer text of the row number %ld, with words', 'text of row %ld', 0x%08lx, 0x%04lx%04lx, %s",
                  n, n % 256, n % 30000, n % 2, n * 3, n, n, n, n % 1000, n, n % 1000, n % 12 + 1, n % 28 + 1, n % 60,
                  (n * 7) % 60, n % 1000, n % 12 + 1, n % 28 + 1, n % 60, n, n, n, n, n, n % 65536, n % 4096,
                  n % 3 ? std::to_string(n).c_str() : "null");
    return buf;
}

const TableShape kFive{
    "five", "n int, name varchar(20), price float, day datetime, qty smallint", FiveValues,
    "n + %ld, name, price, day, qty",
    "count(*), sum(n), sum(length(name)), sum(price), sum(length(day)), sum(qty)"};

const TableShape kWide{
    "wide",
    "n int, ti tinyint, si smallint, flag bit, i2 int, nu numeric(12,2), de decimal(18,4), mo money, "
    "sm smallmoney, fl float, re real, dt datetime, sd smalldatetime, ch char(10), vc varchar(40), "
    "vl varchar(255), tx text, bi binary(8), vb varbinary(16), nn int null",
    WideValues,
    "n + %ld, ti, si, flag, i2, nu, de, mo, sm, fl, re, dt, sd, ch, vc, vl, tx, bi, vb, nn",
    "count(*), sum(n), sum(ti), sum(si), sum(flag), sum(i2), sum(nu), sum(de), sum(mo), sum(sm), sum(fl), sum(re), "
    "sum(length(dt)), sum(length(sd)), sum(length(ch)), sum(length(vc)), sum(length(vl)), sum(length(tx)), "
    "sum(length(bi)), sum(length(vb)), sum(nn)"};

std::string TableName(const TableShape& shape, long rows) { return std::string(shape.name) + "_" + std::to_string(rows); }

// Creates the table with `rows` rows: a 1,024-row seed, doubled by
// insert-selects that shift n, then the rows past the count deleted.
void Fill(DBPROCESS* p, const TableShape& shape, long rows) {
    const std::string name = TableName(shape, rows);
    Exec(p, "if object_id('" + name + "') is not null drop table " + name);
    if (!Exec(p, "create table " + name + " (" + shape.columns + ")")) std::_Exit(1);
    std::string batch;
    const long seed = std::min(rows, 1024L);
    for (long n = 1; n <= seed; ++n) {
        batch += "insert " + name + " values (" + shape.seedValues(n) + ")\n";
        if (n % 128 == 0 || n == seed) {
            if (!Exec(p, batch)) std::_Exit(1);
            batch.clear();
        }
    }
    for (long have = seed; have < rows; have *= 2) {
        char select[400];
        std::snprintf(select, sizeof select, shape.shiftedSelect, have);
        if (!Exec(p, "insert " + name + " select " + select + " from " + name)) std::_Exit(1);
    }
    Exec(p, "delete " + name + " where n > " + std::to_string(rows));
}

// ---- stream: the plain client and the SQLite scan ---------------------------

// Reads every row of the table `reps` times, touching every column.
std::vector<double> ReadTable(const Server& s, const std::string& table, int reps) {
    DBPROCESS* p = Open(s);
    long rows = 0, checksum = 0;
    for (int r = 0; r < reps; ++r) {
        if (dbcmd(p, ("select * from " + table).c_str()) != SUCCEED || dbsqlexec(p) != SUCCEED) std::_Exit(1);
        while (dbresults(p) == SUCCEED) {
            const int columns = dbnumcols(p);
            while (dbnextrow(p) == REG_ROW) {
                for (int c = 1; c <= columns; ++c) {
                    const BYTE* d = dbdata(p, c);
                    checksum += dbdatlen(p, c) + (d ? d[0] : 0);
                }
                ++rows;
            }
        }
    }
    dbclose(p);
    dbexit();
    return {static_cast<double>(rows), static_cast<double>(checksum & 0xffff)};
}

std::vector<double> ScanTable(const std::string& file, const TableShape& shape, const std::string& table, int reps) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::_Exit(1);
    const std::string sql = std::string("select ") + shape.scanSums + " from " + table;
    double rows = 0;
    for (int r = 0; r < reps; ++r) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
            std::_Exit(1);
        }
        if (sqlite3_step(st) == SQLITE_ROW) rows += static_cast<double>(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return {rows};
}

// ---- clients: read-update-commit --------------------------------------------

constexpr int kAccounts = 1000;

struct TxCount {
    double commits = 0, errors = 0;
};

std::vector<double> TdsClient(const Server& s, double seconds, unsigned seed) {
    DBPROCESS* p = Open(s);
    std::mt19937 random(seed);
    TxCount t;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const std::string id = std::to_string(random() % kAccounts + 1);
        const long before = g_serverErrors;
        bool ok = Exec(p, "begin transaction select bal from accounts where id = " + id) &&
                  Exec(p, "update accounts set bal = bal + 1 where id = " + id) && Exec(p, "commit transaction");
        if (!ok || g_serverErrors != before) {
            ++t.errors;
            Exec(p, "if @@trancount > 0 rollback transaction");
        } else {
            ++t.commits;
        }
    }
    dbclose(p);
    dbexit();
    return {t.commits, t.errors};
}

bool SqliteExec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::vector<double> SqliteClients(const std::string& file, int threads, double seconds) {
    std::vector<TxCount> counts(static_cast<std::size_t>(threads));
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&, i] {
            sqlite3* db = nullptr;
            sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
            sqlite3_busy_timeout(db, 600000);
            SqliteExec(db, "PRAGMA synchronous = NORMAL");
            sqlite3_stmt *read = nullptr, *update = nullptr;
            sqlite3_prepare_v2(db, "select bal from accounts where id = ?", -1, &read, nullptr);
            sqlite3_prepare_v2(db, "update accounts set bal = bal + 1 where id = ?", -1, &update, nullptr);
            std::mt19937 random(static_cast<unsigned>(i + 1));
            TxCount& t = counts[static_cast<std::size_t>(i)];
            const auto end = Clock::now() + std::chrono::duration<double>(seconds);
            while (Clock::now() < end) {
                const int id = static_cast<int>(random() % kAccounts + 1);
                bool ok = SqliteExec(db, "begin immediate");
                sqlite3_bind_int(read, 1, id);
                ok = ok && sqlite3_step(read) == SQLITE_ROW;
                sqlite3_reset(read);
                sqlite3_bind_int(update, 1, id);
                ok = ok && sqlite3_step(update) == SQLITE_DONE;
                sqlite3_reset(update);
                ok = ok && SqliteExec(db, "commit");
                if (ok) {
                    ++t.commits;
                } else {
                    ++t.errors;
                    SqliteExec(db, "rollback");
                }
            }
            sqlite3_finalize(read);
            sqlite3_finalize(update);
            sqlite3_close(db);
        });
    }
    for (auto& th : pool) th.join();
    TxCount total;
    for (const TxCount& t : counts) {
        total.commits += t.commits;
        total.errors += t.errors;
    }
    return {total.commits, total.errors};
}

long SqliteBalance(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select sum(bal) from accounts", -1, &st, nullptr);
    const long sum = sqlite3_step(st) == SQLITE_ROW ? static_cast<long>(sqlite3_column_int64(st, 0)) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sum;
}

long TdsBalance(const Server& s) {
    return static_cast<long>(InChild([&] {
                                 DBPROCESS* p = Open(s);
                                 DBINT sum = -1;
                                 if (dbcmd(p, "select sum(bal) from accounts") == SUCCEED && dbsqlexec(p) == SUCCEED &&
                                     dbresults(p) == SUCCEED && dbnextrow(p) == REG_ROW)
                                     sum = *reinterpret_cast<DBINT*>(dbdata(p, 1));
                                 dbcancel(p);
                                 dbclose(p);
                                 return std::vector<double>{static_cast<double>(sum)};
                             }).numbers.at(0));
}

// ---- figures ----------------------------------------------------------------

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct StreamFigures {
    std::vector<double> clientCpu, serverCpu, wall, scanCpu, serverOverScan, serverOverClient, wallOverCpu;
    std::vector<double> clientPeak, serverPeak, scanPeak;
};

void StreamRound(const Server& s, const Options& o, const TableShape& shape, long rows, bool scanFirst,
                 StreamFigures& f) {
    const std::string table = TableName(shape, rows);
    const int reps = static_cast<int>(std::max(1L, (o.minRows + rows - 1) / rows));
    const double perK = 1000.0 / (static_cast<double>(rows) * reps);
    Run scan;
    auto doScan = [&] { scan = InChild([&] { return ScanTable(o.data + "/master.db", shape, table, reps); }); };
    if (scanFirst) doScan();
    ResetServerPeak(s.pid);
    const double before = ServerCpu(s.pid);
    const Run client = InChild([&] { return ReadTable(s, table, reps); });
    const double server = ServerCpu(s.pid) - before;
    const long serverPeak = ServerPeakKiB(s.pid);
    if (!scanFirst) doScan();
    if (client.numbers.empty() || client.numbers[0] != static_cast<double>(rows) * reps)
        std::fprintf(stderr, "%s: the client read a wrong number of rows\n", table.c_str());
    f.clientCpu.push_back(client.cpu * perK * 1000);
    f.serverCpu.push_back(server * perK * 1000);
    f.wall.push_back(client.wall * perK * 1000);
    f.scanCpu.push_back(scan.cpu * perK * 1000);
    f.serverOverScan.push_back(server / scan.cpu);
    f.serverOverClient.push_back(server / client.cpu);
    f.wallOverCpu.push_back(client.wall / std::max(server, client.cpu));
    f.clientPeak.push_back(static_cast<double>(client.peakKiB) / 1024);
    f.serverPeak.push_back(static_cast<double>(serverPeak) / 1024);
    f.scanPeak.push_back(static_cast<double>(scan.peakKiB) / 1024);
}

void StreamPart(const Server& s, const Options& o) {
    std::printf("\n| table | rows | client CPU ms/1k | server CPU ms/1k | wall ms/1k | SQLite scan CPU ms/1k | "
                "server/SQLite | server/client | wall/max CPU | peak MiB client/server/scan |\n"
                "|---|---|---|---|---|---|---|---|---|---|\n");
    for (const TableShape* shape : {&kFive, &kWide}) {
        for (long rows : o.sizes) {
            StreamFigures f;
            for (int r = 0; r < o.rounds; ++r) StreamRound(s, o, *shape, rows, r % 2 == 1, f);
            std::printf("| %s | %ld | %.3f | %.3f | %.3f | %.3f | %.2fx | %.2fx | %.2fx | %.0f/%.0f/%.0f |\n",
                        shape->name, rows, Median(f.clientCpu), Median(f.serverCpu), Median(f.wall), Median(f.scanCpu),
                        Median(f.serverOverScan), Median(f.serverOverClient), Median(f.wallOverCpu),
                        Median(f.clientPeak), Median(f.serverPeak), Median(f.scanPeak));
            std::fflush(stdout);
        }
    }
}

void ClientsPart(const Server& s, const Options& o) {
    const std::string direct = o.data + "/direct-bench.sqlite";
    {
        sqlite3* db = nullptr;
        sqlite3_open(direct.c_str(), &db);
        SqliteExec(db, "PRAGMA journal_mode = WAL; drop table if exists accounts; "
                       "create table accounts (id int primary key, bal int)");
        SqliteExec(db, "begin");
        for (int i = 1; i <= kAccounts; ++i)
            SqliteExec(db, ("insert into accounts values (" + std::to_string(i) + ", 0)").c_str());
        SqliteExec(db, "commit");
        sqlite3_close(db);
    }
    std::printf("\n| clients | tdslite tx/s | SQLite tx/s | tdslite/SQLite | lock errors tdslite/SQLite | "
                "lost commits tdslite/SQLite |\n|---|---|---|---|---|---|\n");
    for (int n : o.clients) {
        std::vector<double> tds, lite, ratio;
        double tdsErrors = 0, liteErrors = 0;
        long tdsLost = 0, liteLost = 0;
        for (int r = 0; r < o.rounds; ++r) {
            double tdsRate = 0, liteRate = 0;
            auto runTds = [&] {
                const long before = TdsBalance(s);
                std::vector<pid_t> kids;
                std::vector<int> pipes;
                double commits = 0;
                const auto start = Clock::now();
                std::vector<Run> runs(static_cast<std::size_t>(n));
                std::vector<std::thread> waiters;
                for (int i = 0; i < n; ++i)
                    waiters.emplace_back([&, i] {
                        runs[static_cast<std::size_t>(i)] =
                            InChild([&] { return TdsClient(s, o.seconds, static_cast<unsigned>(r * 100 + i + 1)); });
                    });
                for (auto& w : waiters) w.join();
                const double wall = std::chrono::duration<double>(Clock::now() - start).count();
                for (const Run& run : runs) {
                    commits += run.numbers.size() > 0 ? run.numbers[0] : 0;
                    tdsErrors += run.numbers.size() > 1 ? run.numbers[1] : 1;
                }
                tdsLost += static_cast<long>(commits) - (TdsBalance(s) - before);
                tdsRate = commits / std::max(wall, o.seconds);
            };
            auto runLite = [&] {
                const long before = SqliteBalance(direct);
                const Run run = InChild([&] { return SqliteClients(direct, n, o.seconds); });
                liteErrors += run.numbers.size() > 1 ? run.numbers[1] : 1;
                const double commits = run.numbers.empty() ? 0 : run.numbers[0];
                liteLost += static_cast<long>(commits) - (SqliteBalance(direct) - before);
                liteRate = commits / std::max(run.wall, o.seconds);
            };
            if (r % 2 == 0) {
                runTds();
                runLite();
            } else {
                runLite();
                runTds();
            }
            tds.push_back(tdsRate);
            lite.push_back(liteRate);
            ratio.push_back(tdsRate / liteRate);
        }
        std::printf("| %d | %.0f | %.0f | %.2fx | %.0f/%.0f | %ld/%ld |\n", n, Median(tds), Median(lite), Median(ratio),
                    tdsErrors, liteErrors, tdsLost, liteLost);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i], v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--no-fill") {
            o.fill = false;
            --i;
        } else if (a == "--tdslite") o.tdslite = v;
        else if (a == "--data") o.data = v;
        else if (a == "--rounds") o.rounds = std::max(1, std::atoi(v.c_str()));
        else if (a == "--sizes") o.sizes = NumberList(v);
        else if (a == "--clients") {
            o.clients.clear();
            for (long n : NumberList(v)) o.clients.push_back(static_cast<int>(n));
        } else if (a == "--seconds") o.seconds = std::atof(v.c_str());
        else if (a == "--min-rows") o.minRows = std::max(1L, std::atol(v.c_str()));
        else if (a == "--only") {
            o.stream = v.find("stream") != std::string::npos;
            o.many = v.find("clients") != std::string::npos;
        } else {
            std::fprintf(stderr, "usage: %s --tdslite PATH [--data DIR] [--rounds N] [--sizes N,...] "
                                 "[--clients N,...] [--seconds S] [--only stream,clients] [--no-fill] [--min-rows N]\n", argv[0]);
            return 2;
        }
    }
    if (o.tdslite.empty()) {
        std::fprintf(stderr, "--tdslite PATH is required\n");
        return 2;
    }
    bool madeData = false;
    if (o.data.empty()) {
        char dir[] = "/tmp/tdslite-bench.XXXXXX";
        if (!::mkdtemp(dir)) return 1;
        o.data = dir;
        madeData = true;
    }
    Server s = StartServer(o);
    std::printf("tdslite %s, data %s, %d rounds\n", s.address.c_str(), o.data.c_str(), o.rounds);
    const auto fillStart = Clock::now();
    if (o.fill) InChild([&] {
        DBPROCESS* p = Open(s);
        if (o.stream)
            for (const TableShape* shape : {&kFive, &kWide})
                for (long rows : o.sizes) Fill(p, *shape, rows);
        if (o.many) {
            Exec(p, "if object_id('accounts') is not null drop table accounts");
            Exec(p, "create table accounts (id int primary key, bal int)");
            std::string batch = "begin transaction\n";
            for (int i = 1; i <= kAccounts; ++i) batch += "insert accounts values (" + std::to_string(i) + ", 0)\n";
            Exec(p, batch + "commit transaction");
        }
        dbclose(p);
        dbexit();
        return std::vector<double>{};
    });
    std::printf("tables filled in %.1f s\n", std::chrono::duration<double>(Clock::now() - fillStart).count());
    if (o.stream) StreamPart(s, o);
    if (o.many) ClientsPart(s, o);
    StopServer(s);
    if (madeData) std::filesystem::remove_all(o.data);
    return 0;
}
