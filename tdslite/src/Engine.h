// The SQL engine's face to the protocol layer: a Server owns the data folder
// and the accounts, a Session is one client connection's state (current
// database, transaction, options) and runs Transact-SQL batches and remote
// procedure calls on SQLite, reporting results as a stream of events to a
// ResultSink, which the protocol layer turns into TDS tokens.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tdslite {

// DB-Library / TDS 5.0 type codes.
enum class SybType : std::uint8_t {
    Image = 34,         // SYBIMAGE
    Text = 35,          // SYBTEXT
    VarBinary = 37,     // SYBVARBINARY
    IntN = 38,          // SYBINTN
    VarChar = 39,       // SYBVARCHAR
    Binary = 45,        // SYBBINARY
    Char = 47,          // SYBCHAR
    Int1 = 48,          // SYBINT1 (tinyint)
    Bit = 50,           // SYBBIT
    Int2 = 52,          // SYBINT2
    Int4 = 56,          // SYBINT4
    DateTime4 = 58,     // SYBDATETIME4 (smalldatetime)
    Real = 59,          // SYBREAL
    Money = 60,         // SYBMONEY
    DateTime = 61,      // SYBDATETIME
    Float = 62,         // SYBFLT8
    FloatN = 109,       // SYBFLTN
    MoneyN = 110,       // SYBMONEYN
    DateTimeN = 111,    // SYBDATETIMN
    Money4 = 122,       // SYBMONEY4 (smallmoney)
    Decimal = 106,      // SYBDECIMAL (DECN)
    Numeric = 108,      // SYBNUMERIC (NUMN)
};

// Sybase user type of a timestamp column (varbinary(8) on the wire).
inline constexpr std::int32_t kTimestampUserType = 80;

// One column of a row format, compute format or output-parameter format.
struct Column {
    std::string name;            // label as the client sees it
    SybType type = SybType::VarChar;
    std::int32_t maxLength = 0;  // for variable-length and fixed-length types
    bool nullable = false;
    std::int32_t userType = 0;   // kTimestampUserType for timestamp columns
    std::uint8_t precision = 0;  // numeric and decimal
    std::uint8_t scale = 0;
    // Browse information (ROWFMT2): the source table and column; empty for
    // expressions.
    std::string table;
    std::string baseColumn;
    // Set only in a "for browse" result on a table with a timestamp and a
    // unique index, as Sybase marks them.
    bool key = false;            // part of the table's unique key
    bool hidden = false;         // added for browse mode, not selected by the user
    bool timestamp = false;      // the table's timestamp
    bool identity = false;
    bool updatable = false;
};

// A date and time as Sybase holds it: days since 1900-01-01 and
// 1/300 seconds since midnight.
struct DateTimeValue {
    std::int32_t days = 0;
    std::int32_t ticks300 = 0;
};

// A column value in the form the wire needs. `kind` says which member holds it.
struct Value {
    enum class Kind : std::uint8_t { Null, Integer, Float, Bytes, DateTime, Money, Decimal };
    Kind kind = Kind::Null;
    // Integer; Money in 1/10000 units; Decimal in units of the column's scale
    std::int64_t integer = 0;
    double real = 0.0;            // Float
    std::string bytes;            // Bytes: characters (ISO 8859-1) or binary
    DateTimeValue dateTime;       // DateTime
    // Text and image columns carry their text pointer and text timestamp.
    bool hasTextPointer = false;
    std::array<std::uint8_t, 16> textPointer{};
    std::array<std::uint8_t, 8> textTimestamp{};

    bool isNull() const { return kind == Kind::Null; }
};

struct Message {
    std::int32_t number = 0;
    std::uint8_t state = 1;
    std::uint8_t severity = 0;   // 0 informational (print), 10 and above errors
    std::string text;
    std::string procedure;
    std::uint16_t line = 1;
};

// DONE status bits as TDS defines them.
enum DoneStatus : std::uint16_t {
    kDoneFinal = 0x0000,
    kDoneMore = 0x0001,
    kDoneError = 0x0002,
    kDoneInTransaction = 0x0004,
    kDoneProc = 0x0008,
    kDoneCount = 0x0010,
    kDoneAttention = 0x0020,
};
enum class DoneKind : std::uint8_t { Done, DoneInProc, DoneProc };

// A compute clause's column: the aggregate operator and the select-list column.
struct ComputeColumn {
    std::uint8_t op = 0;          // TDS aggregate op: 0x4b count, 0x4d sum, 0x4f avg, 0x51 min, 0x52 max
    std::uint8_t operandColumn = 0;  // 1-based select-list column
    Column format;                // type of the aggregate's value
};

// Where the engine sends what a batch produces, in order.
class ResultSink {
public:
    virtual ~ResultSink() = default;
    virtual void rowFormat(std::span<const Column> columns) = 0;
    virtual void row(std::span<const Value> values) = 0;
    // COMPUTE: the format once per result set and compute id (after rowFormat),
    // then a computeRow wherever the clause produces one.
    virtual void computeFormat(std::uint16_t computeId, std::span<const ComputeColumn> columns,
                               std::span<const std::uint8_t> byColumns) = 0;
    virtual void computeRow(std::uint16_t computeId, std::span<const Value> values) = 0;
    virtual void orderBy(std::span<const std::uint8_t> columns) = 0;
    virtual void message(const Message& message) = 0;
    virtual void done(DoneKind kind, std::uint16_t status, std::uint16_t currentCommand,
                      std::int32_t count) = 0;
    virtual void returnStatus(std::int32_t status) = 0;
    virtual void outputParams(std::span<const Column> columns, std::span<const Value> values) = 0;
    virtual void databaseChanged(const std::string& newName, const std::string& oldName) = 0;
    // True once the client asked to cancel: the engine stops producing rows and
    // returns; the protocol layer then sends the attention acknowledgement.
    virtual bool cancelled() = 0;
};

// One parameter of a remote procedure call.
struct RpcParam {
    std::string name;    // with its '@', may be empty (positional)
    Column format;
    Value value;
    bool output = false;
};

class Server;

class Session {
public:
    virtual ~Session() = default;
    virtual const std::string& database() const = 0;
    virtual std::int32_t spid() const = 0;
    // Runs every statement of a language batch. Never throws for SQL errors:
    // they become messages and DONE tokens with the error bit.
    virtual void executeBatch(std::string_view sql, ResultSink& sink) = 0;
    // Runs a language batch that came with parameters: each named parameter is
    // a variable the batch can read (jTDS sends "... where a = @P0" this way).
    // An engine without them refuses such a batch rather than run it without.
    virtual void executeBatchWithParams(std::string_view sql, std::span<const RpcParam> params, ResultSink& sink) {
        if (params.empty()) return executeBatch(sql, sink);
        Message m;
        m.number = 4016;
        m.severity = 16;
        m.text = "This server does not accept parameters with a language command.";
        sink.message(m);
        sink.done(DoneKind::Done, kDoneError, 0, 0);
    }
    // Runs a remote procedure call (built-in or created procedure).
    virtual void executeRpc(std::string_view procedure, std::vector<RpcParam>& params,
                            ResultSink& sink) = 0;
    // After a batch with "writetext bulk ...", the client sends the data in a
    // bulk packet; the protocol layer passes it here.
    virtual bool expectsBulkData() const = 0;
    virtual void receiveBulkData(std::string_view data, ResultSink& sink) = 0;
    // After "insert bulk <table>", the client sends the table's rows in a bulk
    // message: the row format they follow (the table's columns), or null when
    // no bulk copy is waiting. The protocol layer decodes the rows and passes
    // them here, or passes what it could not read; either ends the copy.
    virtual const std::vector<Column>* bulkCopyFormat() const { return nullptr; }
    virtual void receiveBulkRows(std::vector<std::vector<Value>>& /*rows*/, const std::string& /*malformed*/,
                                 ResultSink& /*sink*/) {}
    // The connection ended: roll back an open transaction, release locks.
    virtual void close() = 0;
};

class Server {
public:
    virtual ~Server() = default;
    // Checks a login; passwords are stored hashed (salted), never in the clear.
    virtual bool authenticate(std::string_view user, std::string_view password) = 0;
    // A new session for an authenticated user, in its default database.
    virtual std::unique_ptr<Session> openSession(std::string_view user, std::string_view appName,
                                                 std::string_view hostName) = 0;
    virtual std::string serverName() const = 0;
};

struct ServerOptions {
    std::string dataDir;
    std::string user = "sa";
    std::string password;        // hashed at start-up, then forgotten
    std::string serverName = "TDSLITE";
    // How long a writer waits for another session's transaction to end before
    // giving up with 12205 (a session's "set lock wait" overrides it).
    int lockTimeoutMs = 600000;
};

// Opens (creating when needed) the data folder: master.db and one SQLite file
// per database, WAL mode. Throws std::runtime_error when it cannot.
std::unique_ptr<Server> OpenServer(const ServerOptions& options);

}  // namespace tdslite
