// The real tdslite program spoken to directly in TDS, for the requests
// DB-Library never sends but other clients do: the older language packet
// (jTDS, FreeTDS ODBC), a language command with parameters (jTDS),
// OPTIONCMD (Client-Library, DBD::Sybase), DYNAMIC prepared statements,
// capability masks of other lengths (jTDS), an older TDS login, and a cancel
// or a server stop while SQLite is busy computing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "ProtocolSamples.h"
#include "ServerFixture.h"
#include "protocol/Packet.h"
#include "protocol/TdsConstants.h"

namespace tdslite::testing {
namespace {

using protocol::Bytes;
using protocol::ByteOrder;
using protocol::PacketType;
namespace samples = protocol::samples;

constexpr auto kLanguage = static_cast<std::uint8_t>(PacketType::Normal);

// A raw connection: whole messages out, whole replies in.
class RawClient {
public:
    explicit RawClient(const std::string& address) {
        const int port = std::stoi(address.substr(address.rfind(':') + 1));
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A guard against a hang: a reply that never comes fails the test.
        timeval tv{60, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) close();
    }
    ~RawClient() { close(); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    void send(std::uint8_t type, const Bytes& payload) {
        const Bytes packets = samples::Packets(type, payload, 512);
        ASSERT_EQ(::send(fd_, packets.data(), packets.size(), MSG_NOSIGNAL), static_cast<ssize_t>(packets.size()));
    }
    // The payload of the next reply message; empty when the connection ended.
    Bytes reply() {
        Bytes all;
        for (;;) {
            std::uint8_t header[protocol::kPacketHeaderSize];
            if (!readAll(header, sizeof header)) return {};
            const std::size_t length = (std::size_t{header[2]} << 8) | header[3];
            if (length < sizeof header) return {};
            const std::size_t at = all.size();
            all.resize(at + length - sizeof header);
            if (!readAll(all.data() + at, length - sizeof header)) return {};
            if (header[1] & protocol::kPacketStatusLast) return all;
        }
    }
    Bytes exchange(std::uint8_t type, const Bytes& payload) {
        send(type, payload);
        return reply();
    }
    Bytes login(const Bytes& loginPayload) { return exchange(static_cast<std::uint8_t>(PacketType::Login), loginPayload); }
    Bytes login() {
        samples::LoginFields f;
        f.password = kPassword;
        return login(samples::LoginPayload(f));
    }

private:
    bool readAll(std::uint8_t* to, std::size_t n) {
        while (n > 0) {
            const ssize_t got = ::recv(fd_, to, n, 0);
            if (got <= 0) return false;
            to += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    int fd_ = -1;
};

bool Contains(const Bytes& reply, const Bytes& part) {
    return std::search(reply.begin(), reply.end(), part.begin(), part.end()) != reply.end();
}
bool Contains(const Bytes& reply, const std::string& text) { return Contains(reply, Bytes(text.begin(), text.end())); }

// The status of the reply's last token, a DONE (9 bytes: token, status, state, count).
std::uint16_t FinalDoneStatus(const Bytes& reply) {
    if (reply.size() < 9 || reply[reply.size() - 9] != static_cast<std::uint8_t>(protocol::Token::Done)) return 0xFFFF;
    return static_cast<std::uint16_t>(reply[reply.size() - 8] | (reply[reply.size() - 7] << 8));
}

Bytes Language(const std::string& sql) { return samples::LanguagePayload(sql); }

// LANGUAGE with status 1 and the parameters @n (int, output bit set) and @s
// (varchar) of a sample DBRPC.
Bytes LanguageWithParams(const std::string& sql, std::int32_t n, const std::string& s) {
    const Bytes rpc = samples::RpcPayload("p", n, s);
    Bytes lang = {0x21, 0, 0, 0, 0, protocol::kLanguageHasParams};
    const auto length = static_cast<std::uint32_t>(sql.size() + 1);
    for (int i = 0; i < 4; ++i) lang[1 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    lang.insert(lang.end(), sql.begin(), sql.end());
    lang.insert(lang.end(), rpc.begin() + 7, rpc.end());  // past DBRPC "p" and its options
    return lang;
}

Bytes Dynamic(protocol::DynamicType type, const std::string& id, const std::string& statement = "",
              const Bytes& intParam = {}) {
    Bytes b = {0xe7, 0, 0, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(intParam.empty() ? 0 : 1),
               static_cast<std::uint8_t>(id.size())};
    b.insert(b.end(), id.begin(), id.end());
    b.push_back(static_cast<std::uint8_t>(statement.size()));
    b.push_back(static_cast<std::uint8_t>(statement.size() >> 8));
    b.insert(b.end(), statement.begin(), statement.end());
    b[1] = static_cast<std::uint8_t>(b.size() - 3);
    if (!intParam.empty()) {
        // PARAMFMT: one unnamed INT4; PARAMS: its value.
        const Bytes format = {0xec, 0x0a, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x38, 0x00, 0xd7};
        b.insert(b.end(), format.begin(), format.end());
        b.insert(b.end(), intParam.begin(), intParam.end());
    }
    return b;
}

Bytes Option(protocol::OptionCommand command, protocol::ClientOption option, const Bytes& argument) {
    Bytes b = {0xa6, static_cast<std::uint8_t>(3 + argument.size()), 0x00, static_cast<std::uint8_t>(command),
               static_cast<std::uint8_t>(option), static_cast<std::uint8_t>(argument.size())};
    b.insert(b.end(), argument.begin(), argument.end());
    return b;
}

constexpr std::uint16_t kDoneError = 0x0002;
constexpr std::uint16_t kDoneAttention = 0x0020;

class ServerClientRequests : public TdsliteServer {
protected:
    void SetUp() override {
        TdsliteServer::SetUp();
        client_ = std::make_unique<RawClient>(server_->address());
        const Bytes ack = client_->login();
        ASSERT_TRUE(Contains(ack, Bytes{0xad})) << "no LOGINACK";
        ASSERT_EQ(FinalDoneStatus(ack), 0);
    }
    RawClient& client() { return *client_; }
    std::unique_ptr<RawClient> client_;
};

TEST_F(ServerClientRequests, TheOlderLanguagePacketRunsItsText) {
    const std::string sql = "select 'que' + 'ry'";
    Bytes reply = client().exchange(static_cast<std::uint8_t>(PacketType::Query), Bytes(sql.begin(), sql.end()));
    EXPECT_TRUE(Contains(reply, std::string("query")));
    EXPECT_EQ(FinalDoneStatus(reply) & kDoneError, 0);
    reply = client().exchange(kLanguage, Language("select 'still' + 'open'"));
    EXPECT_TRUE(Contains(reply, std::string("stillopen"))) << "the connection stays";
}

TEST_F(ServerClientRequests, LanguageParametersAreVariables) {
    const Bytes reply = client().exchange(kLanguage, LanguageWithParams("select @s + 'x', @n + 1", 41, "abc"));
    EXPECT_TRUE(Contains(reply, std::string("abcx")));
    EXPECT_TRUE(Contains(reply, Bytes{42, 0, 0, 0})) << "@n + 1";
    EXPECT_EQ(FinalDoneStatus(reply) & kDoneError, 0);
}

TEST_F(ServerClientRequests, PrepareExecuteAndDeallocate) {
    using protocol::DynamicType;
    client().exchange(kLanguage, Language("create table dyn_people (name varchar(20), age int)\n"
                                          "insert dyn_people values ('ann', 30)\ninsert dyn_people values ('bob', 40)"));
    Bytes reply = client().exchange(kLanguage, Dynamic(DynamicType::Prepare, "age",
                                                       "select name from dyn_people where age = ?"));
    EXPECT_TRUE(Contains(reply, Bytes{0xe7, 0x06, 0x00, 0x20, 0x00, 0x03, 'a', 'g', 'e'})) << "acknowledged";
    EXPECT_TRUE(Contains(reply, std::string("name"))) << "the output is described";
    EXPECT_EQ(FinalDoneStatus(reply) & kDoneError, 0);

    reply = client().exchange(kLanguage, Dynamic(DynamicType::Execute, "age", "", {40, 0, 0, 0}));
    EXPECT_TRUE(Contains(reply, std::string("bob")));
    EXPECT_FALSE(Contains(reply, std::string("ann")));
    reply = client().exchange(kLanguage, Dynamic(DynamicType::Execute, "age", "", {30, 0, 0, 0}));
    EXPECT_TRUE(Contains(reply, std::string("ann")));

    reply = client().exchange(kLanguage, Dynamic(DynamicType::Deallocate, "age"));
    EXPECT_TRUE(Contains(reply, Bytes{0xe7, 0x06, 0x00, 0x20}));
    EXPECT_EQ(FinalDoneStatus(reply) & kDoneError, 0);
    reply = client().exchange(kLanguage, Dynamic(DynamicType::Execute, "age", "", {30, 0, 0, 0}));
    EXPECT_NE(FinalDoneStatus(reply) & kDoneError, 0) << "a deallocated statement is gone";

    reply = client().exchange(kLanguage, Dynamic(DynamicType::Prepare, "bad", "select nope from no_such_table"));
    EXPECT_NE(FinalDoneStatus(reply) & kDoneError, 0) << "a statement that cannot compile is refused";
}

TEST_F(ServerClientRequests, OptionTextSizeLetsLongTextThrough) {
    using protocol::ClientOption;
    using protocol::OptionCommand;
    client().exchange(kLanguage, Language("create table opt_text (t text)\n"
                                          "insert opt_text values (replicate('a', 255))\n"
                                          "update opt_text set t = replicate(convert(varchar(255), t), 160)"));
    const std::string whole(40800, 'a');
    Bytes reply = client().exchange(kLanguage, Language("select t from opt_text"));
    EXPECT_FALSE(Contains(reply, whole)) << "cut at the default 32768 bytes";

    reply = client().exchange(kLanguage, Option(OptionCommand::Set, ClientOption::TextSize, {0xa0, 0x86, 0x01, 0x00}));
    EXPECT_EQ(FinalDoneStatus(reply) & kDoneError, 0);
    reply = client().exchange(kLanguage, Option(OptionCommand::List, ClientOption::TextSize, {}));
    EXPECT_TRUE(Contains(reply, Bytes{0xa6, 0x07, 0x00, 0x04, 0x02, 0x04, 0xa0, 0x86, 0x01, 0x00}));
    reply = client().exchange(kLanguage, Language("select t from opt_text"));
    EXPECT_TRUE(Contains(reply, whole));
}

TEST_F(TdsliteServer, CapabilitiesAreAnsweredInTheLengthsTheClientSent) {
    // jTDS: an 11-byte request mask and a 10-byte response mask.
    samples::LoginFields f;
    f.password = kPassword;
    f.capabilities = false;
    Bytes login = samples::LoginPayload(f);
    const Bytes caps = {0xe2, 0x19, 0x00, 0x01, 0x0b, 0x00, 0x00, 0x00, 0x08, 0xff, 0xff, 0xff, 0xff, 0xff,
                        0xff, 0xff, 0x02, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    login.insert(login.end(), caps.begin(), caps.end());
    RawClient client(server_->address());
    const Bytes ack = client.login(login);
    ASSERT_TRUE(Contains(ack, Bytes{0xad}));
    EXPECT_TRUE(Contains(ack, Bytes{0xe2, 0x19, 0x00, 0x01, 0x0b})) << "request mask of 11 bytes";
    EXPECT_TRUE(Contains(ack, Bytes{0x02, 0x0a, 0x00})) << "response mask of 10 bytes";
    EXPECT_EQ(FinalDoneStatus(ack), 0);
}

TEST_F(TdsliteServer, AnOlderTdsLoginIsRefusedWithAMessage) {
    // A TDS 4.2 record: protocol version 4.2 and no CAPABILITY after it.
    samples::LoginFields f;
    f.password = kPassword;
    f.capabilities = false;
    Bytes login = samples::LoginPayload(f);
    login[protocol::login::kProtocolVersion] = 4;
    login[protocol::login::kProtocolVersion + 1] = 2;
    login.insert(login.end(), {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0});
    RawClient client(server_->address());
    const Bytes reply = client.login(login);
    ASSERT_FALSE(reply.empty()) << "the connection was dropped without an answer";
    EXPECT_TRUE(Contains(reply, std::string("TDS 5.0")));
    EXPECT_TRUE(Contains(reply, Bytes{0xad, 0x14, 0x00, 0x06})) << "LOGINACK: failed";
}

// A select SQLite computes for a very long time without producing a row.
constexpr char kEndlessQuery[] =
    "select count(*) from syscolumns a, syscolumns b, syscolumns c, syscolumns d, syscolumns e";

TEST_F(ServerClientRequests, AttentionInterruptsAComputingQuery) {
    client().send(kLanguage, Language(kEndlessQuery));
    ::usleep(200 * 1000);  // let it start
    const Bytes reply = client().exchange(static_cast<std::uint8_t>(PacketType::Attention), {});
    ASSERT_FALSE(reply.empty()) << "no acknowledgement";
    EXPECT_NE(FinalDoneStatus(reply) & kDoneAttention, 0);
    const Bytes after = client().exchange(kLanguage, Language("select 'after' + 'cancel'"));
    EXPECT_TRUE(Contains(after, std::string("aftercancel")));
}

TEST(TdsliteStop, ServerStopsWhileClientsComputeOrGoAway) {
    const fs::path dir = FreshDir("stop");
    ServerProcess server(dir / "data");
    ASSERT_TRUE(server.started());
    RawClient busy(server.address());
    ASSERT_FALSE(busy.login().empty());
    busy.send(kLanguage, Language(kEndlessQuery));
    {
        RawClient leaving(server.address());
        ASSERT_FALSE(leaving.login().empty());
        leaving.send(kLanguage, Language(kEndlessQuery));
    }
    ::usleep(200 * 1000);
    EXPECT_EQ(server.stop(), 0) << "SIGTERM must stop the server although statements are running";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tdslite::testing
