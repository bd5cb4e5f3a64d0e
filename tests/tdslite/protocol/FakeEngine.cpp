// The scripted engine (see FakeEngine.h). Batch commands, one per line:
//   select @@spid ...   one int row: the session's spid (FreeTDS's login batch)
//   set ...             nothing but a DONE
//   use NAME            ENVCHANGE database
//   rows N              N rows of BenchColumns(), then DONE with the count
//   types               every type, not null, one row; then every type nullable, a row of NULLs
//   empty               empty char, varchar, binary and varbinary values
//   count N             DONE with count N (as an update would)
//   info TEXT           an informational message (severity 0)
//   error TEXT          an error message (severity 16) and DONE with the error bit
//   compute             rows with "compute sum(x) by g" and "compute count(x)"
//   browse              a result whose columns name their source table (ROWFMT2), ORDERBY
//   text                a row with a text and an image column carrying text pointers
//   writetext           waits for bulk data; the data then becomes lastBulkData
//   throw               the engine throws
//   sleep MS            waits
// RPCs: "echo" returns every output parameter as sent (integers doubled) with
// return status 7; "rowsproc" returns 3 rows, then status 0.
#include "FakeEngine.h"
#include "TestValues.h"

#include <chrono>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tdslite::testing {
namespace {

Value Real(double v) {
    Value x;
    x.kind = Value::Kind::Float;
    x.real = v;
    return x;
}
Value Money(std::int64_t tenThousandths) {
    Value x;
    x.kind = Value::Kind::Money;
    x.integer = tenThousandths;
    return x;
}
Value Date(std::int32_t days, std::int32_t ticks) {
    Value x;
    x.kind = Value::Kind::DateTime;
    x.dateTime = {days, ticks};
    return x;
}
Value TextValue(std::string s, std::uint8_t pointerSeed) {
    Value x = Str(std::move(s));
    x.hasTextPointer = true;
    for (std::size_t i = 0; i < x.textPointer.size(); ++i) x.textPointer[i] = static_cast<std::uint8_t>(pointerSeed + i);
    for (std::size_t i = 0; i < x.textTimestamp.size(); ++i) x.textTimestamp[i] = static_cast<std::uint8_t>(0xA0 + i);
    return x;
}

void Done(ResultSink& sink, std::uint16_t status = kDoneFinal, std::int32_t count = 0) {
    sink.done(DoneKind::Done, status, 0, count);
}

class FakeSession final : public Session {
public:
    FakeSession(FakeServer& server, std::int32_t spid) : server_(server), spid_(spid) {}

    const std::string& database() const override { return database_; }
    std::int32_t spid() const override { return spid_; }

    void executeBatch(std::string_view sql, ResultSink& sink) override {
        std::istringstream lines{std::string(sql)};
        std::string line;
        while (std::getline(lines, line)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            runLine(line, sink);
            if (sink.cancelled()) return;
        }
    }

    void executeRpc(std::string_view procedure, std::vector<RpcParam>& params, ResultSink& sink) override {
        if (procedure == "echo") {
            std::vector<Column> columns;
            std::vector<Value> values;
            for (const auto& p : params) {
                if (!p.output) continue;
                columns.push_back(p.format);
                columns.back().name = p.name;
                columns.back().nullable = true;
                Value v = p.value;
                if (v.kind == Value::Kind::Integer) v.integer *= 2;
                values.push_back(v);
            }
            sink.returnStatus(7);
            sink.outputParams(columns, values);
            sink.done(DoneKind::DoneProc, kDoneFinal, 0, 0);
            return;
        }
        if (procedure == "rowsproc") {
            const auto columns = BenchColumns();
            sink.rowFormat(columns);
            for (int i = 0; i < 3; ++i) {
                const auto row = BenchRow(i);
                sink.row(row);
            }
            sink.done(DoneKind::DoneInProc, kDoneMore | kDoneCount, 0, 3);
            sink.returnStatus(0);
            sink.done(DoneKind::DoneProc, kDoneFinal, 0, 0);
            return;
        }
        Message m;
        m.number = 2812;
        m.severity = 16;
        m.text = "Stored procedure '" + std::string(procedure) + "' not found.";
        sink.message(m);
        sink.done(DoneKind::DoneProc, kDoneError, 0, 0);
    }

    bool expectsBulkData() const override { return expectsBulk_; }

    void receiveBulkData(std::string_view data, ResultSink& sink) override {
        expectsBulk_ = false;
        server_.setLastBulkData(std::string(data));
        Done(sink);
    }

    void close() override { ++server_.sessionsClosed; }

private:
    void runLine(const std::string& line, ResultSink& sink) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);

        if (line.find("@@spid") != std::string::npos) {
            const Column c = Col("", SybType::Int4, 4);
            sink.rowFormat({&c, 1});
            const Value v = Int(spid_);
            sink.row({&v, 1});
            Done(sink, kDoneCount, 1);
        } else if (command == "set") {
            Done(sink);
        } else if (command == "use") {
            const std::string old = database_;
            database_ = rest;
            sink.databaseChanged(database_, old);
            Done(sink);
        } else if (command == "rows") {
            const long n = std::stol(rest);
            const auto columns = BenchColumns();
            sink.rowFormat(columns);
            long sent = 0;
            for (; sent < n; ++sent) {
                if (sink.cancelled()) return;
                const auto row = BenchRow(sent);
                sink.row(row);
            }
            Done(sink, kDoneCount, static_cast<std::int32_t>(sent));
        } else if (command == "types") {
            types(sink);
        } else if (command == "empty") {
            const Column cols[] = {Col("c", SybType::Char, 5), Col("vc", SybType::VarChar, 5),
                                   Col("b", SybType::Binary, 5), Col("vb", SybType::VarBinary, 5)};
            sink.rowFormat(cols);
            const Value row[] = {Str(""), Str(""), Str(""), Str("")};
            sink.row(row);
            Done(sink, kDoneCount, 1);
        } else if (command == "count") {
            Done(sink, kDoneCount, std::stoi(rest));
        } else if (command == "info" || command == "error") {
            Message m;
            m.number = command == "info" ? 5701 : 50000;
            m.severity = command == "info" ? 0 : 16;
            m.state = 2;
            m.text = rest;
            m.procedure = command == "error" ? "fakeproc" : "";
            m.line = 3;
            sink.message(m);
            Done(sink, command == "error" ? kDoneError : kDoneFinal);
        } else if (command == "compute") {
            compute(sink);
        } else if (command == "browse") {
            Column a = Col("id", SybType::Int4, 4);
            a.table = "people";
            a.baseColumn = "id";
            a.key = true;
            Column b = Col("label", SybType::VarChar, 20, true);
            b.table = "people";
            b.baseColumn = "name";
            b.updatable = true;
            const Column cols[] = {a, b};
            sink.rowFormat(cols);
            const std::uint8_t order[] = {2};
            sink.orderBy(order);
            const Value row[] = {Int(1), Str("ann")};
            sink.row(row);
            Done(sink, kDoneCount, 1);
        } else if (command == "text") {
            Column t = Col("t", SybType::Text, 0, true);
            t.table = "docs";
            Column im = Col("im", SybType::Image, 0, true);
            im.table = "docs";
            const Column cols[] = {t, im};
            sink.rowFormat(cols);
            const Value row[] = {TextValue(std::string(1000, 'x'), 1), TextValue(std::string("\x01\x02\x03", 3), 50)};
            sink.row(row);
            const Value nulls[] = {Value{}, Value{}};
            sink.row(nulls);
            Done(sink, kDoneCount, 2);
        } else if (command == "writetext") {
            expectsBulk_ = true;
            Done(sink);
        } else if (command == "throw") {
            throw std::runtime_error("scripted failure");
        } else if (command == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(rest)));
            Done(sink);
        } else {
            Message m;
            m.number = 156;
            m.severity = 15;
            m.text = "Incorrect syntax near '" + command + "'.";
            sink.message(m);
            Done(sink, kDoneError);
        }
    }

    void types(ResultSink& sink) {
        std::vector<Column> cols = {
            Col("c", SybType::Char, 10),        Col("vc", SybType::VarChar, 20), Col("b", SybType::Binary, 4),
            Col("vb", SybType::VarBinary, 8),   Col("ti", SybType::Int1, 1),     Col("bt", SybType::Bit, 1),
            Col("si", SybType::Int2, 2),        Col("i", SybType::Int4, 4),      Col("r", SybType::Real, 4),
            Col("f", SybType::Float, 8),        Col("m", SybType::Money, 8),     Col("sm", SybType::Money4, 4),
            Col("dt", SybType::DateTime, 8),    Col("sdt", SybType::DateTime4, 4),
            Col("tx", SybType::Text, 0),        Col("im", SybType::Image, 0),    Col("ts", SybType::VarBinary, 8),
        };
        cols.back().userType = kTimestampUserType;
        sink.rowFormat(cols);
        const Value row[] = {
            Str("abc       "), Str("hello"), Str("\x01\x02\x03\x04"), Str(std::string("\xde\xad\x00\xef", 4)),
            Int(200), Int(1), Int(-1234), Int(-123456789), Real(1.5), Real(-2.25e10),
            Money(123456789), Money(-12345), Date(36524, 300 * 3600 + 150), Date(36524, 300 * 60 * 61),
            TextValue("some text", 1), TextValue(std::string("\x00\xff", 2), 20), Str(std::string("\0\0\0\0\0\0\x12\x34", 8)),
        };
        sink.row(row);
        Done(sink, kDoneCount, 1);

        for (auto& c : cols) c.nullable = true;
        sink.rowFormat(cols);
        std::vector<Value> nulls(cols.size());
        sink.row(nulls);
        const Value values[] = {
            Str("x"), Str("y"), Str("\x05"), Str("\x06"), Int(7), Int(0), Int(8), Int(9), Real(0.5), Real(0.25),
            Money(10000), Money(20000), Date(1, 2), Date(3, 300 * 60 * 4),
            TextValue("t", 2), TextValue("i", 3), Str(std::string(8, '\x01')),
        };
        sink.row(values);
        Done(sink, kDoneCount, 2);
    }

    void compute(ResultSink& sink) {
        const Column cols[] = {Col("g", SybType::VarChar, 10), Col("x", SybType::Int4, 4)};
        sink.rowFormat(cols);
        ComputeColumn sum;
        sum.op = 0x4d;
        sum.operandColumn = 2;
        sum.format = Col("", SybType::Int4, 4, true);
        const std::uint8_t by[] = {1};
        sink.computeFormat(1, {&sum, 1}, by);
        ComputeColumn count;
        count.op = 0x4b;
        count.operandColumn = 2;
        count.format = Col("", SybType::Int4, 4, true);
        sink.computeFormat(2, {&count, 1}, {});
        const std::pair<const char*, int> rows[] = {{"a", 1}, {"a", 2}, {"b", 3}};
        int groupSum = 0;
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            const Value r[] = {Str(rows[i].first), Int(rows[i].second)};
            sink.row(r);
            groupSum += rows[i].second;
            if (i + 1 == std::size(rows) || std::string(rows[i + 1].first) != rows[i].first) {
                const Value s = Int(groupSum);
                sink.computeRow(1, {&s, 1});
                groupSum = 0;
            }
        }
        const Value c = Int(3);
        sink.computeRow(2, {&c, 1});
        Done(sink, kDoneCount, 3);
    }

    FakeServer& server_;
    std::int32_t spid_;
    std::string database_ = "master";
    bool expectsBulk_ = false;
};

}  // namespace

std::vector<Column> BenchColumns() {
    return {Col("id", SybType::Int4, 4), Col("name", SybType::VarChar, 40), Col("amount", SybType::Float, 8),
            Col("stamp", SybType::DateTime, 8), Col("price", SybType::Money, 8)};
}

std::vector<Value> BenchRow(std::int64_t i) {
    return {Int(i), Str("name number " + std::to_string(i)), Real(static_cast<double>(i) * 0.5),
            Date(40000 + static_cast<std::int32_t>(i % 1000), static_cast<std::int32_t>(i % 25920000)),
            Money(i * 10000 + 1234)};
}

std::string FakeServer::lastBulkData() const {
    std::lock_guard lock(mutex_);
    return lastBulkData_;
}

void FakeServer::setLastBulkData(std::string data) {
    std::lock_guard lock(mutex_);
    lastBulkData_ = std::move(data);
}

bool FakeServer::authenticate(std::string_view user, std::string_view password) {
    return user == kFakeUser && password == kFakePassword;
}

std::unique_ptr<Session> FakeServer::openSession(std::string_view, std::string_view, std::string_view) {
    return std::make_unique<FakeSession>(*this, nextSpid++);
}

}  // namespace tdslite::testing
