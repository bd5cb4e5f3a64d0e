// The debug window's text and the append routines of the trace.
#include "plugin/ui/DebugText.h"

#include <algorithm>

#include "plugin/ui/DebugTextLog.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/TextSources.h"

namespace kivo {

namespace {

std::size_t CountCarriageReturns(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), kCarriageReturn));
}

void InsertLineEnd(TraceState& trace) {
    trace.text.Insert(kTraceLineEnd, trace.text.CurrentFace());
    WriteTraceLog(trace, kTraceLineEnd);
}

// Steps 5 and 6: the view recomputes its scroll range and shows the newest line.
void ShowNewestLine(TraceState& trace) {
    if (DebugTextObserver* view = trace.text.observer()) view->AppendFinished();
}

}  // namespace

std::vector<StyleRun> DebugText::runs() const {
    std::vector<StyleRun> relative;
    relative.reserve(runs_.size());
    for (const StyleRun& run : runs_)
        relative.push_back({run.start > front_ ? run.start - front_ : 0, run.face});
    return relative;
}

std::size_t DebugText::MakeRoom(std::size_t incoming) {
    const std::size_t length = size();
    if (length + incoming <= kMaxTraceTextLength) return 0;
    const std::size_t from = std::min(length + incoming - kMaxTraceTextLength, length);
    const std::size_t lineEnd = chars().find(kCarriageReturn, from);
    const std::size_t count = lineEnd == std::string_view::npos ? length : lineEnd + 1;
    DeleteFront(count);
    return count;
}

void DebugText::DeleteFront(std::size_t count) {
    if (count == 0) return;
    carriageReturns_ -= CountCarriageReturns(chars().substr(0, count));
    front_ += count;
    // Runs that now end at or before the text's start are gone.
    while (runs_.size() > 1 && runs_[1].start <= front_) runs_.pop_front();
    if (front_ == buffer_.size()) {
        buffer_.clear();
        runs_.clear();
        front_ = 0;
    } else if (front_ > buffer_.size() - front_) {
        Compact();
    }
    if (observer_ != nullptr) observer_->FrontDeleted(count);
}

void DebugText::Compact() {
    buffer_.erase(0, front_);
    for (StyleRun& run : runs_) run.start = run.start > front_ ? run.start - front_ : 0;
    front_ = 0;
}

void DebugText::Insert(std::string_view text, std::uint8_t face) {
    if (text.empty()) return;
    if (runs_.empty() || runs_.back().face != face) runs_.push_back({buffer_.size(), face});
    buffer_.append(text);
    carriageReturns_ += CountCarriageReturns(text);
    if (observer_ != nullptr) observer_->Appended(text, face);
}

void DebugText::Clear() {
    buffer_.clear();
    runs_.clear();
    front_ = 0;
    carriageReturns_ = 0;
    if (observer_ != nullptr) observer_->Cleared();
}

void AppendTraceText(TraceState& trace, std::string_view text, std::uint8_t face, bool endLine) {
    trace.text.MakeRoom(text.size());            // 1
    trace.text.Insert(text, face);               // 2
    WriteTraceLog(trace, text);                  // 3
    if (endLine) InsertLineEnd(trace);           // 4
    ShowNewestLine(trace);                       // 5, 6
}

void EndTraceLine(TraceState& trace) {
    InsertLineEnd(trace);
    ShowNewestLine(trace);
}

void PublishDebugText(const TraceState& trace) {
    // The host reads the window's text through the toolbox while the window
    // exists; the source reads the live text, so appends need no publishing.
    if (trace.windowExists)
        tb::SetTextSource(tb::kDebugWindowTextSource, [&trace] { return std::string(trace.text.chars()); });
    else
        tb::SetTextSource(tb::kDebugWindowTextSource, {});
}

}  // namespace kivo
