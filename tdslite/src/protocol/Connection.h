// One client connection, from the login to the end: reads the login record,
// checks the password through the engine's Server, answers with LOGINACK,
// then serves requests one at a time on the connection's own thread
// (language batches, RPCs, writetext bulk data, attention, logout) by running
// them on the engine's Session and streaming the results as tokens.
// A malformed request closes this connection only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Engine.h"
#include "protocol/ClientOptions.h"
#include "protocol/Dialect.h"
#include "protocol/Dump.h"
#include "protocol/PacketStream.h"
#include "protocol/PreparedStatements.h"
#include "protocol/Requests.h"
#include "protocol/Transport.h"

namespace tdslite::protocol {

struct ConnectionLimits {
    std::size_t maxLoginBytes = 4096;              // the login record is 603 bytes
    std::size_t maxRequestBytes = 16 * 1024 * 1024; // one language batch or RPC
    std::size_t maxBulkBytes = 64 * 1024 * 1024;    // one writetext
    int loginTimeoutMs = 30000;                     // a client must log in this fast
};

struct ConnectionOptions {
    ConnectionLimits limits;
    // The packet size the server offers to a client that lets it choose
    // (capability SRVPKTSIZE); 0 keeps the size the client asked for.
    std::size_t preferredPacketSize = 4096;
    std::string dumpDirectory;                      // empty: no TDS dump
};

class Connection {
public:
    Connection(Server& server, std::unique_ptr<Transport> transport, const ConnectionOptions& options,
               std::uint64_t id);
    ~Connection();

    // Serves the connection until it ends; never throws.
    void run();
    // Ends the connection from another thread (server shutdown).
    void stop();

private:
    enum class Flow { Continue, Close };
    enum class Read { Message, Oversized, Closed };

    bool login();
    // Answers a login with the message `text` and a failed LOGINACK; false.
    bool refuseLogin(const std::string& text);
    Flow serve(const WireMessage& message);
    Flow runRequest(const WireMessage& message);
    Flow runBulk(const WireMessage& message);
    Flow runOption(const OptionRequest& request);
    Flow runDynamic(const DynamicRequest& request);
    Flow prepareDynamic(const DynamicRequest& request);
    // Runs a prepared statement with the parameters of the request.
    Flow executePrepared(const PreparedStatement& statement, const DynamicRequest& request);
    // The row format a prepared select produces, found by a run with
    // "set fmtonly on"; false when the statement fails to compile.
    bool describePrepared(const PreparedStatement& statement, class TokenSink& sink);
    Flow replyOversized();
    Flow reply(const std::function<void(class TokenSink&)>& produce);
    void replyError(class TokenSink& sink, std::int32_t number, const std::string& text);
    // Reads a whole message. A message over its size limit is read to its
    // end and dropped (Oversized); Closed when the connection should end.
    Read readMessage(WireMessage& message);
    // Called between rows: true once an attention packet (or the end of the
    // stream) has arrived.
    bool pollAttention();

    Server& server_;
    std::unique_ptr<Transport> transport_;
    ConnectionOptions options_;
    std::uint64_t id_;
    std::unique_ptr<PacketDump> dump_;
    PacketChannel channel_;
    Dialect dialect_;
    ClientOptions clientOptions_;
    PreparedStatements prepared_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<OutputStream> out_;
    std::atomic<bool> stopping_{false};
    bool attention_ = false;
    bool dead_ = false;
    unsigned pollCounter_ = 0;
};

}  // namespace tdslite::protocol
