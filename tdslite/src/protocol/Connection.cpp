// One client connection (see Connection.h).
#include "protocol/Connection.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <functional>
#include <variant>

#include "protocol/BulkRows.h"
#include "protocol/DescribeSink.h"
#include "protocol/Login.h"
#include "protocol/Requests.h"
#include "protocol/TokenSink.h"
#include "protocol/Tokens.h"

namespace tdslite::protocol {
namespace {

// Serves one client from login to close. run() logs the client in and then loops: readMessage()
// assembles packets into a message, serve() picks a handler by packet type, and the handler
// answers through reply(). reply() hands its callback a TokenSink, turns exceptions into error
// messages and decides whether the connection goes on. While results are being produced, the sink
// calls pollAttention(), which reports back through attention_ (cancel this reply) and dead_ (end
// the connection). login() must succeed first, as it creates the session, the dialect and the
// output stream that the handlers use.
constexpr char kServerCharset[] = "iso_1";
constexpr std::size_t kMaxAttentionBytes = 512;
// A message over its limit is read to its end and dropped, up to this much.
constexpr std::size_t kMaxDrainBytes = std::size_t{1} << 30;

// Being constexpr lets the result serve as a case label in serve().
constexpr std::uint8_t type(PacketType t) { return static_cast<std::uint8_t>(t); }

}  // namespace

// channel_ is built from the transport and the dump pointer, and members are initialised in the
// order of their declaration, so transport_ and dump_ must be declared before it. With no dump
// directory dump_ is null, which is why each note is guarded.
Connection::Connection(Server& server, std::unique_ptr<Transport> transport, const ConnectionOptions& options,
                       std::uint64_t id)
    : server_(server),
      transport_(std::move(transport)),
      options_(options),
      id_(id),
      dump_(options.dumpDirectory.empty() ? nullptr : std::make_unique<PacketDump>(options.dumpDirectory, id)),
      channel_(*transport_, dump_.get()) {}

Connection::~Connection() = default;

// The flag is set before the shutdown, so when the shutdown ends a read, run() and pollAttention()
// already find it.
void Connection::stop() {
    stopping_ = true;
    transport_->shutdown();
}

// Runs the connection to its end. Exceptions that get past reply(), such as those from reading or
// parsing, are caught here and only noted in the dump, so the session and transport are still
// closed below.
void Connection::run() {
    try {
        if (login()) {
            // Replaces the login timeout, which would otherwise also apply to a client that is
            // idle between requests.
            transport_->setReadTimeout(0);
            WireMessage message;
            while (!stopping_ && !dead_) {
                const Read read = readMessage(message);
                if (read == Read::Closed) break;
                // An oversized message has been read to its end, so the stream stands at a message
                // boundary and the connection can carry on after the error reply.
                const Flow flow = read == Read::Oversized ? replyOversized() : serve(message);
                if (flow == Flow::Close) break;
            }
        }
    } catch (const std::exception& e) {
        if (dump_) dump_->note(std::string("connection ended by an exception: ") + e.what());
    } catch (...) {
        if (dump_) dump_->note("connection ended by an unknown exception");
    }
    // There is no session if the login failed. An exception from close() is swallowed so that the
    // transport is still shut down.
    if (session_) {
        try {
            session_->close();
        } catch (...) {
        }
    }
    transport_->shutdown();
}

// Reads packets until the assembler has a whole message. The result is Closed when the stream ends
// or breaks the rules, and Oversized when the message was too long but could be skipped.
Connection::Read Connection::readMessage(WireMessage& message) {
    Bytes payload;
    auto header = channel_.readPacket(payload);
    if (!header) return Read::Closed;
    // The first packet's type sets the limit for the whole message; types not named below get the
    // request limit.
    std::size_t limit = options_.limits.maxRequestBytes;
    if (header->type == type(PacketType::Bulk)) limit = options_.limits.maxBulkBytes;
    if (header->type == type(PacketType::Login)) limit = options_.limits.maxLoginBytes;
    if (header->type == type(PacketType::Attention)) limit = kMaxAttentionBytes;
    MessageAssembler assembler(limit);
    for (;;) {
        if (!assembler.add(*header, payload)) {
            if (dump_) dump_->note("message rejected: " + assembler.error());
            // Over the limit: read the rest of the message and drop it, then
            // answer with an error; any other fault closes the connection.
            if (!assembler.tooLarge()) return Read::Closed;
            std::size_t drained = 0;
            while (!header->last()) {
                header = channel_.readPacket(payload);
                // The total grows by each dropped payload. A client that disconnects while its
                // message is being skipped also ends here.
                if (!header || (drained += payload.size()) > kMaxDrainBytes) return Read::Closed;
            }
            message = WireMessage{};
            return Read::Oversized;
        }
        if (assembler.complete()) break;
        header = channel_.readPacket(payload);
        if (!header) return Read::Closed;
    }
    message = assembler.take();
    return Read::Message;
}

// Takes the client from the first packet to an open session. Returning false ends the connection:
// without a reply while the message cannot be read as a login, and through refuseLogin() once out_
// exists.
bool Connection::login() {
    transport_->setReadTimeout(options_.limits.loginTimeoutMs);
    WireMessage message;
    // Oversized counts as failure too, so a login over maxLoginBytes is closed without an answer.
    if (readMessage(message) != Read::Message) return false;
    if (message.type != type(PacketType::Login)) {
        // A TDS 7 pre-login or login: closing makes FreeTDS fall back to 5.0.
        if (dump_) dump_->note("not a TDS 5.0 login; closing");
        return false;
    }
    auto parsed = ParseLogin(message.payload);
    // The payload contains the password, so it is zeroed before the parse result is checked, which
    // covers the failure return as well.
    std::fill(message.payload.begin(), message.payload.end(), 0);
    if (!parsed.login) {
        if (dump_) dump_->note("bad login: " + parsed.error);
        return false;
    }
    LoginRequest& request = *parsed.login;
    dialect_ = DialectFor(request);
    // refuseLogin() writes to this stream, so it has to exist before the first refusal below.
    out_ = std::make_unique<OutputStream>(channel_, dialect_.byteOrder, dialect_.packetSize);
    // Only the first byte of the version is compared.
    if (request.protocolVersion[0] != kTdsVersion50[0]) {
        std::fill(request.password.begin(), request.password.end(), '\0');
        return refuseLogin("This server speaks TDS 5.0 only: set the client's TDS version to 5.0.");
    }

    bool accepted = false;
    try {
        accepted = server_.authenticate(request.userName, request.password);
        std::fill(request.password.begin(), request.password.end(), '\0');
        if (accepted) session_ = server_.openSession(request.userName, request.appName, request.hostName);
    } catch (const std::exception& e) {
        if (dump_) dump_->note(std::string("login failed in the engine: ") + e.what());
        // An engine failure then takes the same path as a wrong password; the client sees "Login
        // failed." and the cause goes to the dump alone.
        session_.reset();
    }

    if (!session_) return refuseLogin("Login failed.");

    // A client that lets the server choose gets the preferred packet size.
    std::size_t packetSize = dialect_.packetSize;
    // The size is raised only if the client declared that the server may choose it, and never
    // beyond kMaxPacketSize. With 4096 preferred and 512 from the client, 4096 is announced,
    // unless kMaxPacketSize is lower.
    if (options_.preferredPacketSize > packetSize && request.hasCapabilities &&
        request.capabilities.has(RequestCapability::ServerPacketSize))
        packetSize = std::min(options_.preferredPacketSize, kMaxPacketSize);

    out_->put([&](ByteWriter& w) { EncodeLoginAck(w, LoginAckStatus::Succeeded); });
    out_->put([&](ByteWriter& w) { EncodeEnvChange(w, EnvChangeType::Database, session_->database(), ""); });
    out_->put([](ByteWriter& w) { EncodeEnvChange(w, EnvChangeType::Charset, kServerCharset, kServerCharset); });
    if (packetSize != dialect_.packetSize) {
        out_->put([&](ByteWriter& w) {
            EncodeEnvChange(w, EnvChangeType::PacketSize, std::to_string(packetSize),
                            std::to_string(dialect_.packetSize));
        });
    }
    // A client that sent no capabilities gets an empty set back.
    const Capabilities caps = request.hasCapabilities ? ServerCapabilities(request.capabilities) : Capabilities{};
    out_->put([&](ByteWriter& w) { EncodeCapability(w, caps); });
    out_->put([&](ByteWriter& w) { EncodeDone(w, Token::Done, kDoneFinal, 0, 0); });
    // The login reply itself still goes out in the old packet size, because the client learns the
    // new one from it. Only after finish() may the stream switch.
    if (!out_->finish()) return false;
    dialect_.packetSize = packetSize;
    out_->setPacketSize(packetSize);
    return true;
}

// Sends the error, the failed acknowledgement and the closing DONE straight to out_, as no
// TokenSink exists during login. It returns false so that login() can return its result directly.
bool Connection::refuseLogin(const std::string& text) {
    std::string serverName;
    try {
        // The name only labels the message, so a failure to get it leaves it empty and does not
        // stop the refusal.
        serverName = server_.serverName();
    } catch (...) {
    }
    Message m;
    m.number = kMsgLoginFailed;
    m.severity = kSeverityLoginFailed;
    m.text = text;
    out_->put([&](ByteWriter& w) { EncodeEed(w, m, serverName); });
    out_->put([&](ByteWriter& w) { EncodeLoginAck(w, LoginAckStatus::Failed); });
    out_->put([&](ByteWriter& w) { EncodeDone(w, Token::Done, kDoneError, 0, 0); });
    out_->finish();
    return false;
}

// session_ is set here, since run() gets this far only after login() returned true.
Connection::Flow Connection::serve(const WireMessage& message) {
    switch (message.type) {
    case type(PacketType::Normal):
        return runRequest(message);
    case type(PacketType::Query): {
        // The older language packet: the whole payload is the batch's text.
        const std::string sql(message.payload.begin(), message.payload.end());
        return reply([&](TokenSink& sink) { session_->executeBatch(sql, sink); });
    }
    case type(PacketType::Bulk):
        return runBulk(message);
    case type(PacketType::Attention):
        // Results already sent (or none pending): acknowledge all the same.
        return reply([](TokenSink& sink) { sink.cancel(); });
    default:
        if (dump_) dump_->note("unexpected packet type " + std::to_string(message.type) + "; closing");
        return Flow::Close;
    }
}

Connection::Flow Connection::replyOversized() {
    return reply([this](TokenSink& sink) {
        replyError(sink, kMsgProtocolError, "The request is larger than the server accepts.");
    });
}

// Parses the request and hands it to the handler for its kind. The pointers taken from the variant
// refer to the local parsed, which is enough because reply() runs its callback before it returns.
Connection::Flow Connection::runRequest(const WireMessage& message) {
    auto parsed = ParseRequest(message.payload, dialect_.byteOrder);
    if (!parsed.request) {
        if (dump_) dump_->note("bad request: " + parsed.error);
        return reply([&](TokenSink& sink) {
            replyError(sink, kMsgProtocolError, "The server could not read the request: " + parsed.error + ".");
        });
    }
    Request& request = *parsed.request;
    if (auto* lang = std::get_if<LanguageRequest>(&request))
        return reply([&](TokenSink& sink) { session_->executeBatchWithParams(lang->sql, lang->params, sink); });
    if (auto* rpc = std::get_if<RpcRequest>(&request))
        return reply([&](TokenSink& sink) { session_->executeRpc(rpc->procedure, rpc->params, sink); });
    if (auto* option = std::get_if<OptionRequest>(&request)) return runOption(*option);
    if (auto* dynamic = std::get_if<DynamicRequest>(&request)) return runDynamic(*dynamic);
    // LOGOUT: a final DONE, then the connection ends.
    reply([](TokenSink&) {});
    // The connection closes whether or not the reply was delivered. A request kind that is not
    // tested above would also end here.
    return Flow::Close;
}

// The option is recorded first and its statement runs afterwards, inside reply().
Connection::Flow Connection::runOption(const OptionRequest& request) {
    const ClientOptions::Outcome outcome = clientOptions_.apply(request, dialect_.byteOrder);
    return reply([&](TokenSink& sink) {
        if (!outcome.error.empty()) return replyError(sink, kMsgProtocolError, outcome.error);
        if (outcome.info)
            sink.token([&](ByteWriter& w) { EncodeOptionInfo(w, request.option, *outcome.info); });
        // The batch reports its own completion through the sink, so the plain DONE below is only
        // for a LIST and for options without a statement.
        if (outcome.statement) return session_->executeBatch(*outcome.statement, sink);
        sink.done(DoneKind::Done, kDoneFinal, 0, 0);
    });
}

// A break leads to the "was not prepared" answer at the end, shared by executing and deallocating
// an unknown id.
Connection::Flow Connection::runDynamic(const DynamicRequest& request) {
    switch (static_cast<DynamicType>(request.type)) {
    case DynamicType::Prepare:
        return prepareDynamic(request);
    case DynamicType::Execute:
        if (const PreparedStatement* statement = prepared_.find(request.id)) return executePrepared(*statement, request);
        break;
    case DynamicType::ExecuteImmediate:
        // The temporary statement lives until executePrepared() returns, and the reply is complete
        // by then. Nothing is added to prepared_.
        return executePrepared(PrepareStatement(request.statement), request);
    case DynamicType::Deallocate:
        if (!prepared_.remove(request.id)) break;
        return reply([&](TokenSink& sink) {
            sink.token([&](ByteWriter& w) { EncodeDynamicAck(w, request.id); });
            sink.done(DoneKind::Done, kDoneFinal, 0, 0);
        });
    default:
        return reply([&](TokenSink& sink) {
            replyError(sink, kMsgProtocolError, "Unsupported dynamic SQL request " + std::to_string(request.type) + ".");
        });
    }
    return reply([&](TokenSink& sink) {
        replyError(sink, kMsgUnknownDynamic, "The dynamic statement '" + request.id + "' was not prepared.");
    });
}

// Answers with the acknowledgement, the parameter formats and, for a select, the result's
// description.
Connection::Flow Connection::prepareDynamic(const DynamicRequest& request) {
    PreparedStatement statement = PrepareStatement(request.statement);
    return reply([&](TokenSink& sink) {
        sink.token([&](ByteWriter& w) { EncodeDynamicAck(w, request.id); });
        // The parameters' types are the client's to choose at execute.
        Column parameter;
        parameter.type = SybType::VarChar;
        parameter.maxLength = 255;
        parameter.nullable = true;
        // One nullable varchar(255) for each parameter; with no parameters the list is empty.
        sink.parameterFormat(std::vector<Column>(statement.parameterCount, parameter));
        if (!describePrepared(statement, sink)) return sink.done(DoneKind::Done, kDoneError, 0, 0);
        // The statement is stored only after the description worked. If it failed, the id is not
        // added here, although its acknowledgement has already gone to the sink.
        prepared_.add(request.id, std::move(statement));
        sink.done(DoneKind::Done, kDoneFinal, 0, 0);
    });
}

// Returns true also when nothing was described, so an insert is prepared without a result format.
// False means that the description failed.
bool Connection::describePrepared(const PreparedStatement& statement, TokenSink& sink) {
    // Only a plain select can run with fmtonly and change nothing.
    std::string words = statement.sql;
    std::transform(words.begin(), words.end(), words.begin(), [](unsigned char c) { return std::tolower(c); });
    // Leading blanks and parentheses are skipped, so "(SELECT 1" is recognised at index 1. An
    // empty statement yields npos, and comparing from 0 then simply finds no match.
    const std::size_t first = words.find_first_not_of(" \t\r\n(");
    if (words.compare(first == std::string::npos ? 0 : first, 6, "select") != 0 ||
        words.find(" into ") != std::string::npos)
        return true;
    std::vector<RpcParam> nulls(statement.parameterCount);
    for (RpcParam& p : nulls) {
        p.format.type = SybType::VarChar;
        p.format.maxLength = 255;
        p.format.nullable = true;
    }
    // All three batches report into this one sink, and its failed() decides the result.
    DescribeSink describe(sink);
    session_->executeBatch("set fmtonly on", describe);
    session_->executeBatchWithParams(statement.sql, NameParameters(nulls), describe);
    session_->executeBatch("set fmtonly off", describe);
    return !describe.failed();
}

// Shared by stored and immediate statements. The callback uses statement by reference, so it must
// stay in place until reply() returns.
Connection::Flow Connection::executePrepared(const PreparedStatement& statement, const DynamicRequest& request) {
    const std::vector<RpcParam> params = NameParameters(request.params);
    return reply([&](TokenSink& sink) { session_->executeBatchWithParams(statement.sql, params, sink); });
}

// Bulk data means different things depending on what the session waits for: rows after an insert
// bulk, or one value for a writetext. The row format is asked for first, and without either state
// the data is refused with an error.
Connection::Flow Connection::runBulk(const WireMessage& message) {
    if (const std::vector<Column>* format = session_->bulkCopyFormat()) {
        auto parsed = ParseBulkRows(message.payload, dialect_.byteOrder, *format, dialect_.longChar);
        // Rows and error are passed on together, so the session learns of a parse fault along with
        // the rows read before it.
        return reply([&](TokenSink& sink) { session_->receiveBulkRows(parsed.rows, parsed.error, sink); });
    }
    if (!session_->expectsBulkData()) {
        return reply([&](TokenSink& sink) {
            replyError(sink, kMsgProtocolError, "Bulk data arrived, but no writetext is waiting for it.");
        });
    }
    auto parsed = ParseBulk(message.payload, dialect_.byteOrder);
    if (!parsed.data) {
        return reply([&](TokenSink& sink) {
            replyError(sink, kMsgProtocolError, "The server could not read the bulk data: " + parsed.error + ".");
        });
    }
    return reply([&](TokenSink& sink) { session_->receiveBulkData(*parsed.data, sink); });
}

// Runs produce with a fresh sink and finishes the reply. The callback has completed when this
// returns, so callers may capture locals by reference.
Connection::Flow Connection::reply(const std::function<void(TokenSink&)>& produce) {
    // State left from the previous reply must go, or an attention meant for that one would cancel
    // this one. dead_ is not reset, as it ends the connection.
    attention_ = false;
    pollCounter_ = 0;
    out_->takeSentFlag();
    std::string serverName;
    try {
        serverName = server_.serverName();
    } catch (...) {
    }
    TokenSink sink(*out_, dialect_, serverName, [this] { return pollAttention(); });
    try {
        produce(sink);
    } catch (const std::exception& e) {
        replyError(sink, kMsgInternalError, std::string("Internal error in the server: ") + e.what());
    } catch (...) {
        replyError(sink, kMsgInternalError, "Internal error in the server.");
    }
    // Comes after the callback and the error handling, so a cancelled request is closed off as
    // cancelled however the callback ended.
    if (attention_) sink.cancel();
    const bool delivered = sink.finish();
    // Continue needs both a delivered reply and a client that pollAttention() did not find gone.
    return delivered && !dead_ ? Flow::Continue : Flow::Close;
}

// Sends the message and the error DONE that completes the reply, so a caller must not add another
// DONE.
void Connection::replyError(TokenSink& sink, std::int32_t number, const std::string& text) {
    Message m;
    m.number = number;
    m.severity = kSeverityUserError;
    m.text = text;
    sink.message(m);
    sink.done(DoneKind::Done, kDoneError, 0, 0);
}

// Tells the code producing results whether to stop. Once true it stays true for the rest of the
// reply, without touching the socket again.
bool Connection::pollAttention() {
    if (attention_ || dead_) return true;
    if (stopping_) {
        dead_ = true;
        return true;
    }
    // Look at the socket after packets went out, else every 64th call.
    const bool sent = out_->takeSentFlag();
    // The counter moves only on calls with nothing sent: calls 1 to 63 return at once, and the
    // 64th, where 64 & 63 is 0, goes on to look.
    if (!sent && (++pollCounter_ & 63u) != 0) return false;
    // Reading without this check could block the reply until the client sends something.
    if (!channel_.readable()) return false;
    Bytes payload;
    const auto header = channel_.readPacket(payload);
    if (header && header->type == type(PacketType::Attention)) {
        attention_ = true;
    } else {
        // The client went away, or sent a request while results were pending.
        if (dump_) dump_->note("connection lost (or a request arrived) while results were pending");
        dead_ = true;
    }
    return true;
}

}  // namespace tdslite::protocol
