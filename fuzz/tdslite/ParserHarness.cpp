// The parser harness (see ParserHarness.h).
#include "ParserHarness.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ProtocolSamples.h"
#include "protocol/BulkRows.h"
#include "protocol/Connection.h"
#include "protocol/Login.h"
#include "protocol/Packet.h"
#include "protocol/Requests.h"

namespace tdslite::protocol::fuzzing {
namespace {

// The client's bytes come from the input; the server's replies are counted.
class MemoryTransport final : public Transport {
public:
    // The span is kept, not copied, so the input bytes must outlive the transport.
    explicit MemoryTransport(std::span<const std::uint8_t> input) : input_(input) {}
    // Reads all or nothing: when fewer bytes are left than asked for, it returns false and leaves
    // at_ where it was.
    bool readExact(std::span<std::uint8_t> buffer) override {
        // at_ never passes input_.size(), so this subtraction cannot wrap, whereas at_ +
        // buffer.size() could overflow for a huge request.
        if (input_.size() - at_ < buffer.size()) return false;
        std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(at_), buffer.size(), buffer.begin());
        at_ += buffer.size();
        return true;
    }
    // Replies always succeed and their content is dropped; only the byte count is kept, for
    // RunParsers to return.
    bool writeAll(std::span<const std::uint8_t> data) override {
        written += data.size();
        return true;
    }
    bool readable() override { return at_ < input_.size(); }
    void shutdown() override {}

    std::size_t written = 0;

private:
    std::span<const std::uint8_t> input_;
    std::size_t at_ = 0;
};

Column IntColumn(const char* name) {
    Column c;
    c.name = name;
    c.type = SybType::Int4;
    c.maxLength = 4;
    return c;
}

// Answers every batch with a small result, echoes RPC parameters back as
// output parameters (so decoded values go through the encoders), takes bulk
// data after any batch that mentions writetext and bulk-copy rows (echoed
// as a result) after one that mentions insert bulk.
class EchoSession final : public Session {
public:
    const std::string& database() const override { return database_; }
    std::int32_t spid() const override { return 1; }
    void executeBatch(std::string_view sql, ResultSink& sink) override {
        const Column c = IntColumn("n");
        sink.rowFormat({&c, 1});
        Value v;
        v.kind = Value::Kind::Integer;
        // The value depends on the input: the batch "select 1" yields rows holding 8.
        v.integer = static_cast<std::int64_t>(sql.size());
        // The sink is asked before each row, so a cancelled batch sends no further rows but still
        // ends with done.
        for (int i = 0; i < 3 && !sink.cancelled(); ++i) sink.row({&v, 1});
        sink.done(DoneKind::Done, kDoneCount, 0, 3);
        // Both flags are set afresh by each batch, so a later plain batch withdraws an expectation
        // whose data never came. The match is case-sensitive and may be anywhere in the text.
        expectsBulk_ = sql.find("writetext") != std::string_view::npos;
        bulkCopy_ = sql.find("insert bulk") != std::string_view::npos;
    }
    void executeRpc(std::string_view, std::vector<RpcParam>& params, ResultSink& sink) override {
        std::vector<Column> columns;
        std::vector<Value> values;
        // columns[i] and values[i] must describe the same parameter. Every parameter is echoed,
        // whether or not the client marked it as output.
        for (const auto& p : params) {
            columns.push_back(p.format);
            values.push_back(p.value);
        }
        sink.returnStatus(0);
        sink.outputParams(columns, values);
        sink.done(DoneKind::DoneProc, kDoneFinal, 0, 0);
    }
    bool expectsBulkData() const override { return expectsBulk_; }
    void receiveBulkData(std::string_view, ResultSink& sink) override {
        // One writetext announces one piece of data, so the expectation ends here.
        expectsBulk_ = false;
        sink.done(DoneKind::Done, kDoneFinal, 0, 0);
    }
    const std::vector<Column>* bulkCopyFormat() const override {
        // The table is a function-local static, so the pointer stays valid after the session is
        // gone. Null says that no bulk copy is under way.
        return bulkCopy_ ? &samples::BulkTable() : nullptr;
    }
    void receiveBulkRows(std::vector<std::vector<Value>>& rows, const std::string&, ResultSink& sink) override {
        bulkCopy_ = false;
        const auto& format = samples::BulkTable();
        sink.rowFormat(format);
        for (const auto& row : rows) {
            // A row must match the format already sent, so one with a different number of values
            // is not echoed.
            if (row.size() == format.size()) sink.row(row);
        }
        sink.done(DoneKind::Done, kDoneCount, 0, static_cast<std::int32_t>(rows.size()));
    }
    void close() override {}

private:
    std::string database_ = "master";
    bool expectsBulk_ = false;
    bool bulkCopy_ = false;
};

class AnyLoginServer final : public Server {
public:
    // Accepting any name and password lets the bytes behind the login record reach the request
    // handling.
    bool authenticate(std::string_view, std::string_view) override { return true; }
    std::unique_ptr<Session> openSession(std::string_view, std::string_view, std::string_view) override {
        return std::make_unique<EchoSession>();
    }
    std::string serverName() const override { return "FUZZ"; }
};

// Results are discarded; the calls matter only for running the parsers on input that no connection
// has filtered first.
void ParseDirectly(std::span<const std::uint8_t> input) {
    (void)DecodePacketHeader(input);
    (void)ParseLogin(input);
    for (auto order : {ByteOrder::Little, ByteOrder::Big}) {
        (void)ParseRequest(input, order);
        (void)ParseBulk(input, order);
        (void)ParseBulkRows(input, order, samples::BulkTable());
        (void)ParseBulkRows(input, order, samples::BulkTableOfEveryType());
        // Reading moves the reader forward, so each byte order gets a fresh one at the start of
        // the input, along with empty params and error.
        ByteReader reader(input, order);
        std::vector<RpcParam> params;
        std::string error;
        (void)ParseParams(reader, order == ByteOrder::Big, params, error);
    }
    // Packet assembly over the input as a packet stream.
    MessageAssembler assembler(4096);
    std::size_t at = 0;
    while (at + kPacketHeaderSize <= input.size()) {
        const auto header = DecodePacketHeader(input.subspan(at));
        // Stops at a header that does not decode or a packet that runs past the input, which keeps
        // the subspan below in range.
        if (!header || at + header->length > input.size()) break;
        if (!assembler.add(*header, input.subspan(at + kPacketHeaderSize, header->payloadSize()))) break;
        if (assembler.complete()) (void)assembler.take();
        // The header's length counts the header too: a 512-byte packet at 0 has 504 payload bytes
        // from offset 8, and the next packet starts at 512.
        at += header->length;
    }
}

}  // namespace

std::size_t RunParsers(std::span<const std::uint8_t> input) {
    ParseDirectly(input);
    AnyLoginServer server;
    auto transport = std::make_unique<MemoryTransport>(input);
    // Taken before the move, because the connection owns the transport afterwards. It stays valid
    // for the return statement, as the connection is destroyed only after the result has been
    // read.
    MemoryTransport* raw = transport.get();
    ConnectionOptions options;
    // Limits of 64 KiB keep lengths claimed by the input from asking for much larger messages.
    options.limits.maxRequestBytes = 64 * 1024;
    options.limits.maxBulkBytes = 64 * 1024;
    Connection connection(server, std::move(transport), options, 1);
    connection.run();
    return raw->written;
}

}  // namespace tdslite::protocol::fuzzing
