// A ResultSink that records every event, and a fixture with a server in a
// fresh temporary data folder, for the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "Engine.h"

namespace tdslite::test {

struct ResultSet {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
    std::vector<std::pair<std::uint16_t, std::vector<Value>>> computeRows;
    std::vector<std::vector<ComputeColumn>> computeFormats;
    std::vector<std::uint8_t> orderBy;
};

struct DoneEvent {
    DoneKind kind;
    std::uint16_t status;
    std::int32_t count;
};

class RecordingSink : public ResultSink {
public:
    std::vector<ResultSet> results;
    std::vector<Message> messages;
    std::vector<DoneEvent> dones;
    std::vector<std::int32_t> returnStatuses;
    std::vector<std::pair<std::vector<Column>, std::vector<Value>>> outputs;
    std::vector<std::string> order;  // kinds of events in arrival order: F R C M D S P U
    std::vector<std::pair<std::string, std::string>> dbChanges;
    int cancelAfterRows = -1;
    int rowsSeen = 0;

    void rowFormat(std::span<const Column> columns) override
    {
        results.push_back({{columns.begin(), columns.end()}, {}, {}, {}, {}});
        order.emplace_back("F");
    }
    void row(std::span<const Value> values) override
    {
        results.back().rows.emplace_back(values.begin(), values.end());
        ++rowsSeen;
        order.emplace_back("R");
    }
    void computeFormat(std::uint16_t, std::span<const ComputeColumn> columns, std::span<const std::uint8_t>) override
    {
        results.back().computeFormats.emplace_back(columns.begin(), columns.end());
    }
    void computeRow(std::uint16_t id, std::span<const Value> values) override
    {
        results.back().computeRows.emplace_back(id, std::vector<Value>(values.begin(), values.end()));
        order.emplace_back("C");
    }
    void orderBy(std::span<const std::uint8_t> columns) override { results.back().orderBy.assign(columns.begin(), columns.end()); }
    void message(const Message& m) override
    {
        messages.push_back(m);
        order.emplace_back("M");
    }
    void done(DoneKind kind, std::uint16_t status, std::uint16_t, std::int32_t count) override
    {
        dones.push_back({kind, status, count});
        order.emplace_back(kind == DoneKind::DoneProc ? "P" : kind == DoneKind::DoneInProc ? "I" : "D");
    }
    void returnStatus(std::int32_t status) override
    {
        returnStatuses.push_back(status);
        order.emplace_back("S");
    }
    void outputParams(std::span<const Column> columns, std::span<const Value> values) override
    {
        outputs.emplace_back(std::vector<Column>(columns.begin(), columns.end()), std::vector<Value>(values.begin(), values.end()));
        order.emplace_back("O");
    }
    void databaseChanged(const std::string& newName, const std::string& oldName) override
    {
        dbChanges.emplace_back(newName, oldName);
        order.emplace_back("U");
    }
    bool cancelled() override { return cancelAfterRows >= 0 && rowsSeen >= cancelAfterRows; }

    // Error numbers of messages with severity above 10.
    std::vector<std::int32_t> errors() const
    {
        std::vector<std::int32_t> out;
        for (const Message& m : messages) {
            if (m.severity > 10) out.push_back(m.number);
        }
        return out;
    }
    std::string orderText() const
    {
        std::string s;
        for (const std::string& o : order) s += o;
        return s;
    }
    std::string messageText() const
    {
        std::ostringstream os;
        for (const Message& m : messages) os << "[" << m.number << "/" << int(m.severity) << "] " << m.text << "\n";
        return os.str();
    }
};

// Text form of a value for comparisons: NULL, integers, floats (%g),
// money with 4 decimals, numeric counts as #count, dates as days:ticks,
// bytes as text.
inline std::string show(const Value& v)
{
    std::ostringstream os;
    switch (v.kind) {
    case Value::Kind::Null: return "NULL";
    case Value::Kind::Integer: os << v.integer; break;
    case Value::Kind::Float: os << v.real; break;
    case Value::Kind::Money: {
        const std::uint64_t units = v.integer < 0 ? 0 - static_cast<std::uint64_t>(v.integer) : static_cast<std::uint64_t>(v.integer);
        os << "$" << (v.integer < 0 ? "-" : "") << units / 10000 << "." << std::setw(4) << std::setfill('0') << units % 10000;
        break;
    }
    case Value::Kind::Decimal: os << "#" << v.integer; break;
    case Value::Kind::DateTime: os << "D" << v.dateTime.days << ":" << v.dateTime.ticks300; break;
    case Value::Kind::Bytes: os << v.bytes; break;
    }
    return os.str();
}

inline std::string showRow(const std::vector<Value>& row)
{
    std::string s;
    for (std::size_t i = 0; i < row.size(); ++i) s += (i ? "|" : "") + show(row[i]);
    return s;
}

inline std::string showRows(const ResultSet& r)
{
    std::string s;
    for (const auto& row : r.rows) s += showRow(row) + ";";
    return s;
}

// "select expression" and the show() of its value.
struct ExpressionValue {
    const char* expression;
    const char* expected;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tdslite-engine-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ServerOptions options;
        options.dataDir = dir_;
        options.user = "sa";
        options.password = "secret";
        options.lockTimeoutMs = kLockTimeoutMs;
        server_ = OpenServer(options);
        session_ = server_->openSession("sa", "test", "host");
    }
    void TearDown() override
    {
        session_.reset();
        server_.reset();
        std::filesystem::remove_all(dir_);
    }

    // Runs a batch and returns what it produced.
    RecordingSink run(std::string_view sql, Session* session = nullptr)
    {
        RecordingSink sink;
        (session ? session : session_.get())->executeBatch(sql, sink);
        return sink;
    }
    // Runs a batch that must succeed.
    RecordingSink ok(std::string_view sql, Session* session = nullptr)
    {
        RecordingSink sink = run(sql, session);
        EXPECT_TRUE(sink.errors().empty()) << "batch: " << sql << "\nmessages:\n" << sink.messageText();
        return sink;
    }
    // The rows of the first result set of a batch that must succeed.
    std::string rows(std::string_view sql, Session* session = nullptr)
    {
        RecordingSink sink = ok(sql, session);
        if (sink.results.empty()) return "<no result>";
        return showRows(sink.results.front());
    }

    // Each "select expression" gives its one expected value.
    void expectValues(std::span<const ExpressionValue> cases)
    {
        for (const ExpressionValue& c : cases) {
            SCOPED_TRACE(c.expression);
            EXPECT_EQ(rows(std::string("select ") + c.expression), std::string(c.expected) + ";");
        }
    }

    static constexpr int kLockTimeoutMs = 200;
    std::string dir_;
    std::unique_ptr<Server> server_;
    std::unique_ptr<Session> session_;
};

}  // namespace tdslite::test
