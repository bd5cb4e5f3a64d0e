// A ResultSink that keeps only what describes a statement: the row format
// and the error messages of a run with "set fmtonly on" go on to the reply,
// rows and DONE tokens stay behind. Used when a client prepares a statement.
#pragma once

#include "Engine.h"

namespace tdslite::protocol {

class DescribeSink final : public ResultSink {
public:
    explicit DescribeSink(ResultSink& reply) : reply_(reply) {}

    void rowFormat(std::span<const Column> columns) override {
        if (!described_) reply_.rowFormat(columns);
        described_ = true;
    }
    void row(std::span<const Value>) override {}
    void computeFormat(std::uint16_t, std::span<const ComputeColumn>, std::span<const std::uint8_t>) override {}
    void computeRow(std::uint16_t, std::span<const Value>) override {}
    void orderBy(std::span<const std::uint8_t>) override {}
    void message(const Message& message) override {
        if (message.severity > 10) {
            failed_ = true;
            reply_.message(message);
        }
    }
    void done(DoneKind, std::uint16_t, std::uint16_t, std::int32_t) override {}
    void returnStatus(std::int32_t) override {}
    void outputParams(std::span<const Column>, std::span<const Value>) override {}
    void databaseChanged(const std::string&, const std::string&) override {}
    bool cancelled() override { return reply_.cancelled(); }

    bool failed() const { return failed_; }

private:
    ResultSink& reply_;
    bool described_ = false;
    bool failed_ = false;
};

}  // namespace tdslite::protocol
