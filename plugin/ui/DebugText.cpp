// The debug window's text and the append routines of the trace.
#include "plugin/ui/DebugText.h"

#include <algorithm>

#include "plugin/ui/DebugTextLog.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/TextSources.h"

namespace kivo {

std::size_t DebugText::MakeRoom(std::size_t incoming) {
    const std::size_t length = chars_.size();
    if (length + incoming <= kMaxTraceTextLength) return 0;
    const std::size_t from = std::min(length + incoming - kMaxTraceTextLength, length);
    const std::size_t lineEnd = chars_.find(kCarriageReturn, from);
    const std::size_t count = lineEnd == std::string::npos ? length : lineEnd + 1;
    DeleteFront(count);
    return count;
}

void DebugText::DeleteFront(std::size_t count) {
    chars_.erase(0, count);
    std::vector<StyleRun> kept;
    for (const StyleRun& run : runs_) {
        const std::size_t start = run.start > count ? run.start - count : 0;
        if (start >= chars_.size()) break;
        if (!kept.empty() && kept.back().start == start) kept.pop_back();  // a run deleted whole
        kept.push_back({start, run.face});
    }
    runs_ = std::move(kept);
}

void DebugText::Insert(std::string_view text, std::uint8_t face) {
    if (text.empty()) return;
    if (runs_.empty() || runs_.back().face != face) runs_.push_back({chars_.size(), face});
    chars_.append(text);
}

void DebugText::Clear() {
    chars_.clear();
    runs_.clear();
}

void AppendTraceText(TraceState& trace, std::string_view text, std::uint8_t face, bool endLine) {
    trace.text.MakeRoom(text.size());            // 1
    trace.text.Insert(text, face);               // 2
    WriteTraceLog(trace, text);                  // 3
    if (endLine) EndTraceLine(trace);            // 4
}

void EndTraceLine(TraceState& trace) {
    trace.text.Insert(kTraceLineEnd, trace.text.CurrentFace());
    WriteTraceLog(trace, kTraceLineEnd);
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
