// Benchmark (not a test): streams 1,000,000 rows of five columns (int,
// varchar(40), float, datetime, money) from a TDS server to a DB-Library
// client and reports rows per second.
//
//   tdslite_bench_stream [--rows N]
//       the protocol layer in this process, in front of a synthetic engine
//       that produces the rows (measures TDS encoding, packets and FreeTDS)
//   tdslite_bench_stream --server HOST:PORT --user U --password P [--rows N]
//       a running tdslite (e.g. under tools/with-tdslite): the table is
//       created and filled first, then read with "select *"
#include <sybfront.h>
#include <sybdb.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "Engine.h"
#include "protocol/Listener.h"

#include "RunBatch.h"

namespace {

using namespace tdslite;

// ---- a synthetic engine: "stream N" produces N rows -------------------------

Column Col(const char* name, SybType type, std::int32_t length) {
    Column c;
    c.name = name;
    c.type = type;
    c.maxLength = length;
    return c;
}

class StreamSession final : public Session {
public:
    const std::string& database() const override { return database_; }
    std::int32_t spid() const override { return 1; }
    void executeBatch(std::string_view sql, ResultSink& sink) override {
        long rows = 0;
        if (sql.rfind("stream ", 0) == 0) rows = std::atol(std::string(sql.substr(7)).c_str());
        if (rows == 0) {
            sink.done(DoneKind::Done, kDoneFinal, 0, 0);
            return;
        }
        const Column columns[] = {Col("id", SybType::Int4, 4), Col("name", SybType::VarChar, 40),
                                  Col("amount", SybType::Float, 8), Col("stamp", SybType::DateTime, 8),
                                  Col("price", SybType::Money, 8)};
        sink.rowFormat(columns);
        Value values[5];
        values[0].kind = Value::Kind::Integer;
        values[1].kind = Value::Kind::Bytes;
        values[2].kind = Value::Kind::Float;
        values[3].kind = Value::Kind::DateTime;
        values[4].kind = Value::Kind::Money;
        long i = 0;
        for (; i < rows; ++i) {
            if ((i & 1023) == 0 && sink.cancelled()) break;
            values[0].integer = i;
            values[1].bytes = "row number " + std::to_string(i) + " of the benchmark";
            values[2].real = static_cast<double>(i) * 0.25;
            values[3].dateTime = {40000 + static_cast<std::int32_t>(i % 3650), static_cast<std::int32_t>(i % 25920000)};
            values[4].integer = i * 100 + 5;
            sink.row(values);
        }
        sink.done(DoneKind::Done, kDoneCount, 0, static_cast<std::int32_t>(i));
    }
    void executeRpc(std::string_view, std::vector<RpcParam>&, ResultSink& sink) override {
        sink.done(DoneKind::DoneProc, kDoneError, 0, 0);
    }
    bool expectsBulkData() const override { return false; }
    void receiveBulkData(std::string_view, ResultSink&) override {}
    void close() override {}

private:
    std::string database_ = "master";
};

class StreamServer final : public Server {
public:
    bool authenticate(std::string_view, std::string_view password) override { return password == "bench"; }
    std::unique_ptr<Session> openSession(std::string_view, std::string_view, std::string_view) override {
        return std::make_unique<StreamSession>();
    }
    std::string serverName() const override { return "BENCH"; }
};

// ---- the client side --------------------------------------------------------

int ErrorHandler(DBPROCESS*, int, int, int, char* text, char*) {
    std::fprintf(stderr, "db-library: %s\n", text ? text : "");
    return INT_CANCEL;
}

int MessageHandler(DBPROCESS*, DBINT number, int, int severity, char* text, char*, char*, int) {
    if (severity > 10) std::fprintf(stderr, "server message %d: %s\n", number, text ? text : "");
    return 0;
}

DBPROCESS* Open(const std::string& server, const std::string& user, const std::string& password) {
    LOGINREC* login = dblogin();
    DBSETLUSER(login, user.c_str());
    DBSETLPWD(login, password.c_str());
    DBSETLAPP(login, "tdslite-bench");
    DBSETLVERSION(login, DBVERSION_100);
    DBPROCESS* p = dbopen(login, server.c_str());
    dbloginfree(login);
    return p;
}

using tdslite_bench::Exec;

// Reads every row of `sql`, touching each column as a client would.
long ReadAll(DBPROCESS* p, const std::string& sql, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    long rows = 0;
    long checksum = 0;
    if (dbcmd(p, sql.c_str()) != SUCCEED || dbsqlexec(p) != SUCCEED) return -1;
    while (dbresults(p) == SUCCEED) {
        while (dbnextrow(p) == REG_ROW) {
            checksum += *reinterpret_cast<DBINT*>(dbdata(p, 1));
            checksum += dbdatlen(p, 2);
            checksum += static_cast<long>(*reinterpret_cast<DBFLT8*>(dbdata(p, 3)));
            checksum += reinterpret_cast<DBDATETIME*>(dbdata(p, 4))->dtdays;
            checksum += reinterpret_cast<DBMONEY*>(dbdata(p, 5))->mnylow;
            ++rows;
        }
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (checksum == 42) std::printf(" ");  // keep the reads
    return rows;
}

// Fills table bench_rows with `rows` rows using the engine's SQL.
bool Fill(DBPROCESS* p, long rows) {
    Exec(p, "if object_id('bench_rows') is not null drop table bench_rows");
    if (!Exec(p, "create table bench_rows (id int, name varchar(40), amount float, stamp datetime, price money)"))
        return false;
    const long perBatch = 1000;
    for (long at = 0; at < rows; at += perBatch) {
        std::string sql = "begin transaction\n";
        for (long i = at; i < at + perBatch && i < rows; ++i) {
            sql += "insert into bench_rows values (" + std::to_string(i) + ", 'row number " + std::to_string(i) +
                   " of the benchmark', " + std::to_string(static_cast<double>(i) * 0.25) +
                   ", '2009-07-08 10:20:30', " + std::to_string(i) + ".05)\n";
        }
        sql += "commit transaction\n";
        if (!Exec(p, sql)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string server, user = "sa", password;
    long rows = 1000000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--server") server = argv[i + 1];
        else if (a == "--user") user = argv[i + 1];
        else if (a == "--password") password = argv[i + 1];
        else if (a == "--rows") rows = std::atol(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: %s [--server HOST:PORT --user U --password P] [--rows N]\n", argv[0]);
            return 2;
        }
    }
    dbinit();
    dberrhandle(ErrorHandler);
    dbmsghandle(MessageHandler);

    std::unique_ptr<StreamServer> engine;
    std::unique_ptr<protocol::Listener> listener;
    std::thread listenerThread;
    int stop[2] = {-1, -1};
    std::string query;
    if (server.empty()) {
        engine = std::make_unique<StreamServer>();
        listener = std::make_unique<protocol::Listener>(*engine, protocol::ListenerOptions{});
        server = listener->bind();
        if (::pipe2(stop, O_CLOEXEC) != 0) return 1;
        listenerThread = std::thread([&] { listener->run(stop[0]); });
        password = "bench";
        query = "stream " + std::to_string(rows);
        std::printf("server: protocol layer in process, synthetic engine\n");
    } else {
        query = "select id, name, amount, stamp, price from bench_rows";
        std::printf("server: %s\n", server.c_str());
    }

    DBPROCESS* p = Open(server, user, password);
    if (!p) {
        std::fprintf(stderr, "cannot log in to %s\n", server.c_str());
        return 1;
    }
    std::printf("packet size: %d\n", dbgetpacket(p));
    if (!engine) {
        const auto start = std::chrono::steady_clock::now();
        if (!Fill(p, rows)) {
            std::fprintf(stderr, "cannot fill the table\n");
            return 1;
        }
        std::printf("filled %ld rows in %.1f s\n", rows,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    double seconds = 0;
    const long read = ReadAll(p, query, seconds);
    std::printf("rows: %ld\nseconds: %.3f\nrows per second: %.0f\n", read, seconds, read / seconds);
    dbclose(p);
    dbexit();
    if (listener) {
        const char byte = 1;
        (void)!::write(stop[1], &byte, 1);
        listenerThread.join();
    }
    return read == rows ? 0 : 1;
}
