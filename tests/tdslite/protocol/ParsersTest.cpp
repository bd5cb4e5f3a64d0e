// The parsers on well-formed input built as FreeTDS sends it: the login
// record, LANGUAGE, DBRPC with parameters, bulk data, and packet assembly;
// and the output stream's cutting of tokens into packets.
#include <gtest/gtest.h>

#include <variant>

#include "ProtocolSamples.h"
#include "protocol/Login.h"
#include "protocol/PacketStream.h"
#include "protocol/Requests.h"

namespace tdslite::protocol {
namespace {

// Feeds hand-built bytes to the parsers and the packet layer and compares the decoded structures
// field by field. A parse result holds an optional value, so the tests assert that it is set
// before they read through it, and a rejected input shows as an empty one. Login tests go one step
// further and derive a Dialect from the parsed record. Input packets go header by header into a
// MessageAssembler. On the output side tokens pass through OutputStream and PacketChannel into
// CaptureTransport, and SplitPackets decodes the captured bytes again, so the wire form itself is
// compared.
TEST(Login, ParsesEveryFieldOfAFreeTdsRecord) {
    const Bytes payload = samples::LoginPayload();
    ASSERT_EQ(payload.size(), 568u + 35u) << "record plus CAPABILITY token";
    const auto r = ParseLogin(payload);
    ASSERT_TRUE(r.login) << r.error;
    EXPECT_EQ(r.login->hostName, "testhost");
    EXPECT_EQ(r.login->userName, "sa");
    EXPECT_EQ(r.login->password, "secret");
    EXPECT_EQ(r.login->appName, "tests");
    EXPECT_EQ(r.login->serverName, "TDSLITE");
    EXPECT_EQ(r.login->libraryName, "DB-Library");
    EXPECT_EQ(r.login->language, "us_english");
    EXPECT_EQ(r.login->requestedPacketSize, 512u);
    EXPECT_EQ(r.login->byteOrder, ByteOrder::Little);
    EXPECT_TRUE(r.login->hasCapabilities);
    EXPECT_TRUE(r.login->capabilities.has(RequestCapability::WideTable));
    const Dialect d = DialectFor(*r.login);
    EXPECT_TRUE(d.wideFormats);
    EXPECT_EQ(d.packetSize, 512u);
}

// Each case changes one field of the builder's defaults, parses the result and checks every
// Dialect setting, so a failure names the one field that caused it, and a setting that should not
// have moved is caught too.
TEST(Login, Variants) {
    struct Case {
        const char* what;
        samples::LoginFields fields;
        bool wide;
        bool longTypes;
        std::size_t packetSize;
        ByteOrder order;
    };
    samples::LoginFields bigEndian;
    bigEndian.order = ByteOrder::Big;
    samples::LoginFields noCaps;
    // Wide formats and long types are both announced in the CAPABILITY token, so leaving it out
    // must switch off both, while the packet size, which stands in the record itself, stays 512.
    noCaps.capabilities = false;
    samples::LoginFields narrow;
    narrow.wideTables = false;
    samples::LoginFields shortTypes;
    shortTypes.longTypes = false;
    samples::LoginFields big;
    big.packetSize = "8192";
    samples::LoginFields junkSize;
    // A size that only starts with digits must fall back to 512 as a whole; reading the leading 12
    // would give a packet barely longer than its own header.
    junkSize.packetSize = "12x";
    samples::LoginFields huge;
    // The length in a packet header has 16 bits, so a larger request is capped at 65535 and not
    // refused: the login still succeeds.
    huge.packetSize = "999999";
    const Case cases[] = {
        {"big-endian", bigEndian, true, true, 512, ByteOrder::Big},
        {"no capability token", noCaps, false, false, 512, ByteOrder::Little},
        {"no wide tables", narrow, false, true, 512, ByteOrder::Little},
        {"no long types", shortTypes, true, false, 512, ByteOrder::Little},
        {"packet size 8192", big, true, true, 8192, ByteOrder::Little},
        {"packet size not a number", junkSize, true, true, 512, ByteOrder::Little},
        {"packet size too large", huge, true, true, 65535, ByteOrder::Little},
    };
    for (const auto& c : cases) {
        const auto r = ParseLogin(samples::LoginPayload(c.fields));
        ASSERT_TRUE(r.login) << c.what << ": " << r.error;
        const Dialect d = DialectFor(*r.login);
        EXPECT_EQ(d.wideFormats, c.wide) << c.what;
        EXPECT_EQ(d.longChar, c.longTypes) << c.what;
        EXPECT_EQ(d.longBinary, c.longTypes) << c.what;
        EXPECT_EQ(d.packetSize, c.packetSize) << c.what;
        EXPECT_EQ(d.byteOrder, c.order) << c.what;
        // The password is checked in every case because a byte order or size change must not shift
        // where the text fields are read.
        EXPECT_EQ(r.login->password, "secret") << c.what;
    }
}

TEST(Login, RecordsTheCapabilityMaskLengths) {
    // jTDS: an 11-byte request mask (language, wide tables) and a 10-byte
    // response mask.
    samples::LoginFields f;
    // The builder's own token is left out so that the handwritten one follows the record directly.
    f.capabilities = false;
    Bytes payload = samples::LoginPayload(f);
    // The length 0x19 is 25: a type byte, a length byte and 11 mask bytes for the request, then
    // the same two bytes and 10 mask bytes for the response, 13 + 12. Changing a mask means
    // changing its own length and this total together.
    const Bytes caps = {0xe2, 0x19, 0x00, 0x01, 0x0b, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x02, 0x02, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80};
    payload.insert(payload.end(), caps.begin(), caps.end());
    const auto r = ParseLogin(payload);
    ASSERT_TRUE(r.login) << r.error;
    EXPECT_EQ(r.login->capabilities.requestLength, 11);
    EXPECT_EQ(r.login->capabilities.responseLength, 10);
    EXPECT_TRUE(r.login->capabilities.has(RequestCapability::Language));
    EXPECT_TRUE(r.login->capabilities.has(RequestCapability::WideTable));
    EXPECT_FALSE(r.login->capabilities.has(RequestCapability::Rpc));
    // The tenth and last byte of the response mask is expected at index 13, not 9: a mask of this
    // length is stored four places further on, not from the start of the array.
    EXPECT_EQ(r.login->capabilities.response[13], 0x80);
}

TEST(Login, AnOlderRecordParsesWithoutCapabilities) {
    // TDS 4.2: what follows the record is no CAPABILITY token.
    samples::LoginFields f;
    f.capabilities = false;
    Bytes payload = samples::LoginPayload(f);
    // The version decides how the trailing bytes are read. With 4.2 they are tolerated and
    // hasCapabilities stays false, whereas RejectsMalformedRecords puts a wrong token byte after a
    // record of the default version and expects a refusal.
    payload[login::kProtocolVersion] = 4;
    payload[login::kProtocolVersion + 1] = 2;
    payload.insert(payload.end(), {0, 0, 0, 3, 0, 0, 0, 0});
    const auto r = ParseLogin(payload);
    ASSERT_TRUE(r.login) << r.error;
    EXPECT_EQ(r.login->protocolVersion[0], 4);
    EXPECT_FALSE(r.login->hasCapabilities);
}

TEST(Login, LongPasswordComesFromTheRemotePasswordField) {
    samples::LoginFields f;
    // 45 characters do not fit the 30-byte password field of the login record, so a parser that
    // read only that field would return a shortened password.
    f.password = std::string(45, 'k');
    const auto r = ParseLogin(samples::LoginPayload(f));
    ASSERT_TRUE(r.login);
    EXPECT_EQ(r.login->password, f.password);
}

TEST(Login, RejectsMalformedRecords) {
    Bytes shortRecord = samples::LoginPayload();
    // 500 bytes end inside the 568-byte record, so the fixed fields cannot all be read.
    shortRecord.resize(500);
    EXPECT_FALSE(ParseLogin(shortRecord).login);
    Bytes badOrder = samples::LoginPayload();
    // 7 is no known byte order code. Guessing an order here would make every later integer
    // unreliable, so the whole login is refused.
    badOrder[login::kInt2Order] = 7;
    EXPECT_FALSE(ParseLogin(badOrder).login);
    Bytes mixedOrder = samples::LoginPayload();
    // The integers stay little-endian while the floats claim big-endian. A Dialect has a single
    // byteOrder, so a record whose orders disagree cannot be represented.
    mixedOrder[login::kFloatOrder] = login::kFloatIeeeBig;
    EXPECT_FALSE(ParseLogin(mixedOrder).login);
    Bytes notCapability = samples::LoginPayload();
    // The byte at kRecordSize is the first one after the record, where the CAPABILITY token
    // starts.
    notCapability[login::kRecordSize] = 0x21;
    EXPECT_FALSE(ParseLogin(notCapability).login);
    Bytes truncatedCaps = samples::LoginPayload();
    // The token still declares its full length, which now reaches five bytes past the end of the
    // payload.
    truncatedCaps.resize(truncatedCaps.size() - 5);
    EXPECT_FALSE(ParseLogin(truncatedCaps).login);
    Bytes overlongName = samples::LoginPayload();
    // The length byte follows directly after the field's kNameLength bytes. Unlike the cases
    // above, a wrong value here is cut down to the field's size, and the login is accepted.
    overlongName[login::kUserName + login::kNameLength] = 200;  // length byte past the field
    const auto r = ParseLogin(overlongName);
    ASSERT_TRUE(r.login);
    EXPECT_EQ(r.login->userName.size(), login::kNameLength) << "a name never runs past its field";
}

TEST(Requests, Language) {
    // The same order goes to the builder and the parser, since the token's length is an integer
    // that would be misread otherwise. The line break inside the text must come back unchanged.
    for (auto order : {ByteOrder::Little, ByteOrder::Big}) {
        const auto r = ParseRequest(samples::LanguagePayload("select 1\nselect 2", order), order);
        ASSERT_TRUE(r.request) << r.error;
        ASSERT_TRUE(std::holds_alternative<LanguageRequest>(*r.request));
        EXPECT_EQ(std::get<LanguageRequest>(*r.request).sql, "select 1\nselect 2");
    }
}

TEST(Requests, RpcWithParameters) {
    const auto r = ParseRequest(samples::RpcPayload("sp_test", -5, "xyz"), ByteOrder::Little);
    ASSERT_TRUE(r.request) << r.error;
    const auto& rpc = std::get<RpcRequest>(*r.request);
    EXPECT_EQ(rpc.procedure, "sp_test");
    ASSERT_EQ(rpc.params.size(), 2u);
    EXPECT_EQ(rpc.params[0].name, "@n");
    EXPECT_TRUE(rpc.params[0].output);
    EXPECT_EQ(rpc.params[0].format.type, SybType::IntN);
    // IntN is a type of variable width, so the format's length of 4 is what tells a four-byte
    // integer; the value -5 then checks that the sign survives widening.
    EXPECT_EQ(rpc.params[0].format.maxLength, 4);
    EXPECT_EQ(rpc.params[0].value.kind, Value::Kind::Integer);
    EXPECT_EQ(rpc.params[0].value.integer, -5);
    EXPECT_EQ(rpc.params[1].name, "@s");
    EXPECT_FALSE(rpc.params[1].output);
    EXPECT_EQ(rpc.params[1].format.type, SybType::VarChar);
    EXPECT_EQ(rpc.params[1].value.bytes, "xyz");
}

TEST(Requests, LanguageWithParameters) {
    // LANGUAGE with status 1, then the PARAMFMT and PARAMS an RPC would carry.
    const std::string sql = "select @n, @s";
    const Bytes rpc = samples::RpcPayload("p", 9, "abc");
    // The token's length counts the status byte and the text: 1 + 13 = 14. Only its low byte is
    // filled in, so the text has to stay below 255 characters.
    Bytes lang = {0x21, static_cast<std::uint8_t>(sql.size() + 1), 0, 0, 0, kLanguageHasParams};
    lang.insert(lang.end(), sql.begin(), sql.end());
    // Seven bytes are skipped: the token, its two-byte length, the name's length byte with its
    // single letter, and two bytes of options. A longer procedure name would move the start of
    // PARAMFMT and break this offset.
    lang.insert(lang.end(), rpc.begin() + 1 + 2 + 2 + 2, rpc.end());  // past DBRPC "p" and its options
    const auto r = ParseRequest(lang, ByteOrder::Little);
    ASSERT_TRUE(r.request) << r.error;
    const auto& request = std::get<LanguageRequest>(*r.request);
    EXPECT_EQ(request.sql, sql);
    ASSERT_EQ(request.params.size(), 2u);
    EXPECT_EQ(request.params[0].name, "@n");
    EXPECT_EQ(request.params[0].value.integer, 9);
    EXPECT_EQ(request.params[1].value.bytes, "abc");
    // The format is still complete here and only the values are short, so the parser must check
    // the end again while it reads PARAMS.
    const Bytes cut(lang.begin(), lang.end() - 2);
    EXPECT_FALSE(ParseRequest(cut, ByteOrder::Little).request) << "truncated parameter values";
}

TEST(Requests, BlobParametersArriveInChunks) {
    // As jTDS sends long text and image: BLOB parameters (text, image, and a
    // NULL text) after a LANGUAGE with status 1.
    Bytes b;
    ByteWriter w(b, ByteOrder::Little);
    const std::string sql = "insert t values (@P0, @P1, @P2)";
    w.u8(0x21);
    w.u32(static_cast<std::uint32_t>(sql.size() + 1));
    w.u8(kLanguageHasParams);
    w.bytes(sql);
    w.u8(0xec);
    // The length is known only after the three formats are written, so its place is kept and
    // filled in afterwards.
    const auto len = w.reserve16();
    w.u16(3);
    for (std::uint8_t blobType : {3, 4, 3}) {
        w.u8(0);  // name
        w.u8(0);  // status
        w.i32(0);
        w.u8(kWireBlob);
        w.u8(blobType);
        w.u16(0);  // class id
        w.u8(0);   // locale
    }
    // The length counts what follows its own two bytes, hence the size less the field's offset and
    // 2.
    w.patch16(len, static_cast<std::uint16_t>(w.size() - len - 2));
    w.u8(0xd7);
    // A chunk is its length with the kBlobChunkMore flag set, then its data. The value goes on
    // until a length of zero, so every value below needs a closing w.u32(0).
    auto chunk = [&](const std::string& data) {
        w.u32(static_cast<std::uint32_t>(data.size()) | kBlobChunkMore);
        w.bytes(data);
    };
    w.zeros(3);
    chunk(std::string(8192, 'a'));
    // The second chunk makes the parser append: the value must be 8192 + 2 = 8194 bytes long, with
    // no trace of the chunk lengths in it.
    chunk("bc");
    w.u32(0);
    w.zeros(3);
    // The explicit 3 is needed because the data starts with a zero byte; without it the string
    // would be built empty.
    chunk(std::string("\x00\x01\x02", 3));
    w.u32(0);
    w.zeros(3);
    // The closing zero comes with no chunk before it, and that is read as NULL, not as an empty
    // text.
    w.u32(0);
    const auto r = ParseRequest(b, ByteOrder::Little);
    ASSERT_TRUE(r.request) << r.error;
    const auto& params = std::get<LanguageRequest>(*r.request).params;
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].format.type, SybType::Text);
    EXPECT_EQ(params[0].value.bytes, std::string(8192, 'a') + "bc");
    EXPECT_EQ(params[1].format.type, SybType::Image);
    EXPECT_EQ(params[1].value.bytes, std::string("\x00\x01\x02", 3));
    EXPECT_TRUE(params[2].value.isNull());
    // The last value takes 3 + 4 = 7 bytes, so dropping six leaves one byte of it. The two
    // complete values before it do not save the request.
    const Bytes cut(b.begin(), b.end() - 6);
    EXPECT_FALSE(ParseRequest(cut, ByteOrder::Little).request) << "a value cut inside its chunks";
}

TEST(Requests, LogoutAndUnknownTokens) {
    const Bytes logout = {0x71, 0x00};
    const auto r = ParseRequest(logout, ByteOrder::Little);
    ASSERT_TRUE(r.request);
    EXPECT_TRUE(std::holds_alternative<LogoutRequest>(*r.request));
    const Bytes unknown = {0x99, 0x00};
    EXPECT_FALSE(ParseRequest(unknown, ByteOrder::Little).request);
    // An empty payload has no token to choose a request by, and must fail without reading a first
    // byte.
    EXPECT_FALSE(ParseRequest({}, ByteOrder::Little).request);
}

TEST(Requests, RejectsTruncatedInput) {
    const Bytes rpc = samples::RpcPayload("p", 1, "abc");
    // Every proper prefix is tried, from the empty one to one byte short, so the cuts fall inside
    // fields as well as exactly between two tokens. The full payload is left out because it is
    // valid.
    for (std::size_t n = 0; n < rpc.size(); ++n) {
        const Bytes cut(rpc.begin(), rpc.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(ParseRequest(cut, ByteOrder::Little).request) << "accepted an RPC cut at " << n;
    }
    Bytes lang = samples::LanguagePayload("abc");
    lang[1] = 0x7f;  // length larger than the payload
    EXPECT_FALSE(ParseRequest(lang, ByteOrder::Little).request);
}

TEST(Requests, Bulk) {
    const auto ok = ParseBulk(samples::BulkPayload("hello"), ByteOrder::Little);
    ASSERT_TRUE(ok.data);
    EXPECT_EQ(*ok.data, "hello");
    Bytes bad = samples::BulkPayload("hello");
    // Changing the first byte alone is enough for a refusal, so ParseBulk checks it and does not
    // merely skip it.
    bad[0] = 9;
    EXPECT_FALSE(ParseBulk(bad, ByteOrder::Little).data);
}

// Checks the joining of one message over several packets, then the two reasons for refusing a
// packet, which tooLarge() tells apart.
TEST(Packets, AssemblerJoinsPacketsAndEnforcesLimits) {
    const Bytes payload(1500, 0x41);
    const Bytes stream = samples::Packets(0x0f, payload, 512);
    MessageAssembler assembler(4096);
    std::size_t at = 0, packets = 0;
    while (at < stream.size()) {
        const auto h = DecodePacketHeader(std::span(stream).subspan(at));
        ASSERT_TRUE(h);
        // The header's length includes its own 8 bytes. The assembler gets the payload only, while
        // the position moves on by the full length.
        ASSERT_TRUE(assembler.add(*h, std::span(stream).subspan(at + kPacketHeaderSize, h->payloadSize())));
        at += h->length;
        ++packets;
    }
    // Packets of 512 bytes carry 504 of payload: 504 + 504 + 492 = 1500.
    EXPECT_EQ(packets, 3u);
    ASSERT_TRUE(assembler.complete());
    EXPECT_EQ(assembler.take().payload, payload);

    MessageAssembler small(100);
    PacketHeader h;
    // The header is filled in by hand, so its length must be kept equal to 8 plus the body that is
    // passed with it.
    h.type = 0x0f;
    h.length = 8 + 200;
    const Bytes body(200, 0);
    EXPECT_FALSE(small.add(h, body));
    EXPECT_TRUE(small.tooLarge());

    MessageAssembler mixed(4096);
    h.length = 8 + 10;
    EXPECT_TRUE(mixed.add(h, std::span(body).first(10)));
    h.type = 0x07;
    // The second packet has another type than the first, so it cannot belong to the same message.
    // With 20 bytes against a limit of 4096, tooLarge() must stay false.
    EXPECT_FALSE(mixed.add(h, std::span(body).first(10)));
    EXPECT_FALSE(mixed.tooLarge());
}

// Collects what an OutputStream writes.
class CaptureTransport final : public Transport {
public:
    // Reading reports failure because these tests only write; the stream's output must not depend
    // on an answer.
    bool readExact(std::span<std::uint8_t>) override { return false; }
    // Appends and reports success, so the captured bytes are the packets in the order they were
    // sent.
    bool writeAll(std::span<const std::uint8_t> data) override {
        written.insert(written.end(), data.begin(), data.end());
        return true;
    }
    bool readable() override { return false; }
    void shutdown() override {}
    Bytes written;
};

// The headers in wire order, and the payloads joined without them, so that packet limits and
// content can be checked separately.
struct Split {
    std::vector<PacketHeader> headers;
    Bytes payload;
};
// Steps from header to header by the length each one states, so the input must consist of whole
// packets. It stops at a header that does not decode; what was gathered until then is returned,
// and the callers' comparisons show the gap.
Split SplitPackets(const Bytes& bytes) {
    Split s;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto h = DecodePacketHeader(std::span(bytes).subspan(at));
        if (!h) break;
        s.headers.push_back(*h);
        s.payload.insert(s.payload.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + kPacketHeaderSize),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + h->length));
        at += h->length;
    }
    return s;
}

TEST(OutputStream, CutsTokensIntoPacketsWithTheLastBitOnlyAtTheEnd) {
    CaptureTransport t;
    PacketChannel channel(t, nullptr);
    OutputStream out(channel, ByteOrder::Little, 512);
    Bytes expected;
    // A token of 30 bytes does not divide 504, so tokens are cut at packet limits: the first
    // packet holds 16 whole tokens and 24 bytes of the next.
    for (int i = 0; i < 100; ++i) {
        out.put([&](ByteWriter& w) {
            for (int k = 0; k < 30; ++k) w.u8(static_cast<std::uint8_t>(i));
        });
        expected.insert(expected.end(), 30, static_cast<std::uint8_t>(i));
    }
    ASSERT_TRUE(out.finish());
    const Split s = SplitPackets(t.written);
    // Five full packets carry 2520 bytes and the sixth the other 480.
    ASSERT_EQ(s.headers.size(), 6u);  // 3000 bytes in 504-byte payloads
    for (std::size_t i = 0; i < s.headers.size(); ++i) {
        EXPECT_EQ(s.headers[i].type, static_cast<std::uint8_t>(PacketType::Reply));
        EXPECT_LE(s.headers[i].length, 512);
        // The last bit ends the message for the client, so setting it early would make it take the
        // remaining packets for something else.
        EXPECT_EQ(s.headers[i].last(), i + 1 == s.headers.size()) << "packet " << i;
    }
    EXPECT_EQ(s.payload, expected);
}

TEST(OutputStream, AFullPacketAtTheEndCarriesTheLastBit) {
    CaptureTransport t;
    PacketChannel channel(t, nullptr);
    OutputStream out(channel, ByteOrder::Little, 512);
    // 504 bytes fill one packet exactly. The stream must hold it back until it knows whether more
    // follows; sent at once, it would lack the last bit and a second, empty packet would have to
    // carry it.
    out.put([](ByteWriter& w) { w.zeros(504); });
    ASSERT_TRUE(out.finish());
    const Split s = SplitPackets(t.written);
    ASSERT_EQ(s.headers.size(), 1u);
    EXPECT_TRUE(s.headers[0].last());
    EXPECT_EQ(s.headers[0].length, 512);
}

// Discarding has to respect what the client has already received: once part of a token is sent,
// its remaining bytes must follow or the client would read the next token as the missing part.
TEST(OutputStream, DiscardKeepsOnlyTheRestOfATokenAlreadyStarted) {
    CaptureTransport t;
    PacketChannel channel(t, nullptr);
    OutputStream out(channel, ByteOrder::Little, 512);
    out.put([](ByteWriter& w) { w.bytes(Bytes(300, 0xAA)); });
    out.put([](ByteWriter& w) { w.bytes(Bytes(300, 0xBB)); });  // cut by the first packet
    out.put([](ByteWriter& w) { w.bytes(Bytes(100, 0xCC)); });  // not yet on the wire
    // The first packet took 300 bytes of 0xAA and 204 of 0xBB. Of the 196 bytes still held, the 96
    // that complete the 0xBB token stay and the 100 of 0xCC go.
    out.discardUnsent();
    out.put([](ByteWriter& w) { w.u8(0xFD); });
    ASSERT_TRUE(out.finish());
    const Split s = SplitPackets(t.written);
    Bytes expected(300, 0xAA);
    expected.insert(expected.end(), 300, 0xBB);
    expected.push_back(0xFD);
    EXPECT_EQ(s.payload, expected) << "the cut token is completed, the unsent one dropped";

    CaptureTransport t2;
    PacketChannel channel2(t2, nullptr);
    OutputStream out2(channel2, ByteOrder::Little, 512);
    out2.put([](ByteWriter& w) { w.bytes(Bytes(100, 0xAA)); });
    // Here the 100 bytes never filled a packet, so nothing was sent and the whole token can be
    // dropped.
    out2.discardUnsent();
    out2.put([](ByteWriter& w) { w.u8(0xFD); });
    ASSERT_TRUE(out2.finish());
    EXPECT_EQ(SplitPackets(t2.written).payload, Bytes{0xFD});
}

}  // namespace
}  // namespace tdslite::protocol
