// Sends a batch's events to the ResultSink, holding back each DONE until it
// is known whether more results follow: the held DONE gets the "more" bit
// when anything comes after it and goes out as the final DONE otherwise.
#pragma once

#include <optional>

#include "Engine.h"

namespace tdslite::engine {

class Output {
public:
    explicit Output(ResultSink& sink) : sink_(sink) {}

    // The sink, after releasing a held DONE with the "more" bit.
    ResultSink& sink()
    {
        flush(true);
        return sink_;
    }
    bool cancelled() { return sink_.cancelled(); }
    void done(DoneKind kind, std::uint16_t status, std::int32_t count)
    {
        flush(true);
        held_ = Held{kind, status, count};
    }
    // Ends the batch: the held DONE goes out as the last one; a batch that
    // produced none gets a plain final DONE.
    void finish()
    {
        flush(false);
        if (!anyDone_) sink_.done(DoneKind::Done, kDoneFinal, 0, 0);
    }
    // After a cancel: nothing more goes out; the protocol layer acknowledges.
    void abandon()
    {
        held_.reset();
        anyDone_ = true;
    }

private:
    struct Held {
        DoneKind kind;
        std::uint16_t status;
        std::int32_t count;
    };
    void flush(bool more)
    {
        if (!held_) return;
        sink_.done(held_->kind, static_cast<std::uint16_t>(held_->status | (more ? kDoneMore : 0)), command_++,
                   held_->count);
        held_.reset();
        anyDone_ = true;
    }

    ResultSink& sink_;
    std::optional<Held> held_;
    bool anyDone_ = false;
    std::uint16_t command_ = 0;
};

}  // namespace tdslite::engine
