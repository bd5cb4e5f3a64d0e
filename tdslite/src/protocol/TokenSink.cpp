// ResultSink to TDS tokens (see TokenSink.h).
#include "protocol/TokenSink.h"

#include "protocol/Tokens.h"

namespace tdslite::protocol {
namespace {

// Kinds other than the two named ones end up as a plain DONE.
Token DoneToken(DoneKind kind) {
    switch (kind) {
    case DoneKind::DoneInProc:
        return Token::DoneInProc;
    case DoneKind::DoneProc:
        return Token::DoneProc;
    case DoneKind::Done:
        break;
    }
    return Token::Done;
}

// The result has one type per column in the same order, as the encoders take types and columns or
// values side by side.
std::vector<WireType> TypesOf(std::span<const Column> columns, const Dialect& dialect) {
    std::vector<WireType> types;
    types.reserve(columns.size());
    for (const auto& c : columns) types.push_back(WireTypeFor(c, dialect.longChar, dialect.longBinary));
    return types;
}

}  // namespace

TokenSink::TokenSink(OutputStream& out, const Dialect& dialect, std::string serverName,
                     std::function<bool()> pollAttention)
    : out_(out), dialect_(dialect), serverName_(std::move(serverName)), pollAttention_(std::move(pollAttention)) {}

// A DONE must tell the client whether more follows, which is known only at the next event. So
// done() holds it back, the next token releases it with `more` true, and finish() releases the
// last with false. The bit is set or cleared here whatever status the engine passed.
void TokenSink::releaseDone(bool more) {
    if (!held_) return;
    HeldDone d = *held_;
    held_.reset();
    if (more)
        d.status |= kDoneMore;
    else
        d.status &= static_cast<std::uint16_t>(~kDoneMore);
    writeDone(d);
}

// `anyDone_` says that the latest token written is a DONE. Methods that write other tokens
// therefore clear it after releaseDone(), which may have set it.
void TokenSink::writeDone(const HeldDone& d) {
    out_.put([&](ByteWriter& w) { EncodeDone(w, DoneToken(d.kind), d.status, d.transactionState, d.count); });
    anyDone_ = true;
}

// The types are kept because row() encodes by them until the next format. Compute formats of the
// previous result are forgotten, so their ids no longer match in computeRow().
void TokenSink::rowFormat(std::span<const Column> columns) {
    if (cancelled_) return;
    releaseDone(true);
    rowTypes_ = TypesOf(columns, dialect_);
    computeTypes_.clear();
    out_.put([&](ByteWriter& w) { EncodeRowFormat(w, dialect_.wideFormats, columns, rowTypes_); });
    anyDone_ = false;
}

// `encode` must write exactly one token, since put() marks a single token end after it.
void TokenSink::token(const std::function<void(ByteWriter&)>& encode) {
    if (cancelled_) return;
    releaseDone(true);
    out_.put(encode);
    anyDone_ = false;
}

void TokenSink::row(std::span<const Value> values) {
    if (cancelled_) return;
    releaseDone(true);
    out_.put([&](ByteWriter& w) { EncodeRow(w, rowTypes_, values); });
    anyDone_ = false;
}

void TokenSink::computeFormat(std::uint16_t computeId, std::span<const ComputeColumn> columns,
                              std::span<const std::uint8_t> byColumns) {
    if (cancelled_) return;
    releaseDone(true);
    std::vector<WireType> types;
    types.reserve(columns.size());
    for (const auto& c : columns) types.push_back(WireTypeFor(c.format, dialect_.longChar, dialect_.longBinary));
    // The name token goes out before the format token, both under the same id.
    out_.put([&](ByteWriter& w) { EncodeAltName(w, computeId, columns); });
    out_.put([&](ByteWriter& w) { EncodeAltFormat(w, computeId, columns, types, byColumns); });
    // Moved only now because the encoder above reads `types` by reference; a repeated id replaces
    // its earlier types.
    computeTypes_[computeId] = std::move(types);
    anyDone_ = false;
}

void TokenSink::computeRow(std::uint16_t computeId, std::span<const Value> values) {
    if (cancelled_) return;
    // Looked up before releaseDone(), so a dropped row does not mark a held DONE as followed by
    // more.
    const auto it = computeTypes_.find(computeId);
    if (it == computeTypes_.end()) return;  // no format announced: the client could not read it
    releaseDone(true);
    out_.put([&](ByteWriter& w) { EncodeAltRow(w, computeId, it->second, values); });
    anyDone_ = false;
}

void TokenSink::orderBy(std::span<const std::uint8_t> columns) {
    if (cancelled_) return;
    releaseDone(true);
    out_.put([&](ByteWriter& w) { EncodeOrderBy(w, columns); });
    anyDone_ = false;
}

void TokenSink::message(const Message& message) {
    if (cancelled_) return;
    releaseDone(true);
    out_.put([&](ByteWriter& w) { EncodeEed(w, message, serverName_); });
    anyDone_ = false;
}

// At most one DONE is held. After counts 3 and 5, the first goes out with the more bit when the
// second arrives, and the second waits for the next token or finish().
void TokenSink::done(DoneKind kind, std::uint16_t status, std::uint16_t currentCommand, std::int32_t count) {
    if (cancelled_) return;
    releaseDone(true);
    held_ = HeldDone{kind, status, currentCommand, count};
}

void TokenSink::returnStatus(std::int32_t status) {
    if (cancelled_) return;
    releaseDone(true);
    out_.put([&](ByteWriter& w) { EncodeReturnStatus(w, status); });
    anyDone_ = false;
}

void TokenSink::outputParams(std::span<const Column> columns, std::span<const Value> values) {
    // Returning before releaseDone() matters: with no columns nothing is sent, so a held DONE must
    // not promise more.
    if (cancelled_ || columns.empty()) return;
    releaseDone(true);
    const auto types = TypesOf(columns, dialect_);
    out_.put([&](ByteWriter& w) { EncodeParamFormat(w, dialect_.wideFormats, columns, types); });
    out_.put([&](ByteWriter& w) { EncodeParams(w, types, values); });
    anyDone_ = false;
}

// Sends the description alone, without the values that outputParams() adds.
void TokenSink::parameterFormat(std::span<const Column> columns) {
    if (cancelled_ || columns.empty()) return;
    releaseDone(true);
    const auto types = TypesOf(columns, dialect_);
    out_.put([&](ByteWriter& w) { EncodeParamFormat(w, dialect_.wideFormats, columns, types); });
    anyDone_ = false;
}

void TokenSink::databaseChanged(const std::string& newName, const std::string& oldName) {
    if (cancelled_) return;
    releaseDone(true);
    out_.put([&](ByteWriter& w) { EncodeEnvChange(w, EnvChangeType::Database, newName, oldName); });
    anyDone_ = false;
}

// Once an attention is seen the answer stays true and polling stops; from then on the methods that
// write tokens return at once. Without a poll function this call does not cancel anything.
bool TokenSink::cancelled() {
    if (!cancelled_ && pollAttention_ && pollAttention_()) cancelled_ = true;
    return cancelled_;
}

bool TokenSink::finish() {
    if (cancelled_) {
        held_.reset();
        // Unsent tokens are dropped before the DONE with the attention bit is written; in the
        // other order that DONE would be discarded with them.
        out_.discardUnsent();
        writeDone({DoneKind::Done, kDoneAttention, 0, 0});
    } else if (held_) {
        releaseDone(false);
    } else if (!anyDone_) {
        // With no DONE held and the latest token not a DONE, a final one with count 0 closes the
        // reply.
        writeDone({DoneKind::Done, kDoneFinal, 0, 0});
    }
    return out_.finish();
}

}  // namespace tdslite::protocol
