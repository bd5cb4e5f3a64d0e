// The engine's ResultSink turned into TDS 5.0 tokens on an output stream.
// It keeps the formats it has announced (to encode rows, compute rows and
// output parameters), and it holds back each DONE until it knows whether
// more follows, so the "more" bit is right and a reply always ends with
// exactly one final DONE. After an attention it drops everything and the
// reply ends with DONE and the attention bit.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Engine.h"
#include "protocol/Dialect.h"
#include "protocol/PacketStream.h"
#include "protocol/WireTypes.h"

namespace tdslite::protocol {

class TokenSink final : public ResultSink {
public:
    // `pollAttention` is asked by cancelled(); it returns true once the
    // client has sent an attention (or gone away).
    TokenSink(OutputStream& out, const Dialect& dialect, std::string serverName,
              std::function<bool()> pollAttention);

    void rowFormat(std::span<const Column> columns) override;
    void row(std::span<const Value> values) override;
    void computeFormat(std::uint16_t computeId, std::span<const ComputeColumn> columns,
                       std::span<const std::uint8_t> byColumns) override;
    void computeRow(std::uint16_t computeId, std::span<const Value> values) override;
    void orderBy(std::span<const std::uint8_t> columns) override;
    void message(const Message& message) override;
    void done(DoneKind kind, std::uint16_t status, std::uint16_t currentCommand, std::int32_t count) override;
    void returnStatus(std::int32_t status) override;
    void outputParams(std::span<const Column> columns, std::span<const Value> values) override;
    void databaseChanged(const std::string& newName, const std::string& oldName) override;
    bool cancelled() override;

    // A token of the protocol layer's own (OPTIONCMD INFO, DYNAMIC
    // acknowledgements), in order with the engine's.
    void token(const std::function<void(ByteWriter&)>& encode);

    // PARAMFMT alone: the parameters a prepared statement takes.
    void parameterFormat(std::span<const Column> columns);

    // Ends the reply: the held DONE goes out as the final one (or a final
    // DONE is added), or DONE with the attention bit after a cancel.
    // Returns false when the client is gone.
    bool finish();
    // Marks the reply cancelled (an attention seen outside cancelled()).
    void cancel() { cancelled_ = true; }

private:
    struct HeldDone {
        DoneKind kind;
        std::uint16_t status;
        std::uint16_t transactionState;
        std::int32_t count;
    };
    // Writes the held DONE (with the "more" bit) before any other token.
    void releaseDone(bool more);
    void writeDone(const HeldDone& d);

    OutputStream& out_;
    Dialect dialect_;
    std::string serverName_;
    std::function<bool()> pollAttention_;
    std::vector<WireType> rowTypes_;
    std::map<std::uint16_t, std::vector<WireType>> computeTypes_;
    std::optional<HeldDone> held_;
    bool anyDone_ = false;        // a DONE was the last token written
    bool cancelled_ = false;
};

}  // namespace tdslite::protocol
