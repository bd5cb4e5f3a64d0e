// The debug window's text: the most recent trace characters with their style
// runs, trimmed to 30000 characters by whole lines, and the two routines
// through which every trace line enters it (and the log file, when open).
// An append costs time in proportion to what it adds and what it trims,
// never to what is kept: the front is cut by moving an offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct TraceState;

inline constexpr std::size_t kMaxTraceTextLength = 30000;

// Style bits of a trace run.
enum TraceFace : std::uint8_t { kFacePlain = 0, kFaceBold = 1, kFaceItalic = 2, kFaceBoldItalic = 3 };

inline constexpr char kCarriageReturn = '\r';
inline constexpr std::string_view kTraceLineEnd = "\r\n";

// A run of characters in one face, from `start` to the next run's start.
struct StyleRun {
    std::size_t start = 0;
    std::uint8_t face = kFacePlain;
};

// Told of every change of the text, in order, so that a view (the window's
// text area) can follow it without reading the whole text again.
class DebugTextObserver {
public:
    virtual ~DebugTextObserver() = default;
    virtual void FrontDeleted(std::size_t count) = 0;
    virtual void Appended(std::string_view text, std::uint8_t face) = 0;
    virtual void Cleared() = 0;
    // After a whole append (steps 5 and 6): the scroll range and the newest line.
    virtual void AppendFinished() = 0;
};

class DebugText {
public:
    std::string_view chars() const { return std::string_view(buffer_).substr(front_); }
    std::size_t size() const { return buffer_.size() - front_; }
    bool empty() const { return size() == 0; }
    // The lines of the text: its carriage returns plus one.
    std::size_t LineCount() const { return carriageReturns_ + 1; }
    // The style runs, their starts counted from the start of the text.
    std::vector<StyleRun> runs() const;

    // Step 1 of an append of `incoming` characters: when the text would pass
    // 30000 characters, deletes from the start up to and including the first
    // carriage return at position L + incoming - 30000 or later (the whole
    // text when there is none). Returns the number of characters deleted.
    std::size_t MakeRoom(std::size_t incoming);
    // Inserts at the end in `face`.
    void Insert(std::string_view text, std::uint8_t face);
    // The face of the last character (plain when empty): the current style.
    std::uint8_t CurrentFace() const { return runs_.empty() ? std::uint8_t{kFacePlain} : runs_.back().face; }
    void Clear();

    // The view told of changes from now on (nullptr: none). Not owned.
    void SetObserver(DebugTextObserver* observer) { observer_ = observer; }
    DebugTextObserver* observer() const { return observer_; }

private:
    void DeleteFront(std::size_t count);
    void Compact();

    // buffer_[front_...] is the text; the characters before front_ are deleted
    // and dropped once they outnumber the text (so each is moved at most once).
    std::string buffer_;
    std::size_t front_ = 0;
    std::deque<StyleRun> runs_;  // starts in buffer_ positions; the first may start before front_
    std::size_t carriageReturns_ = 0;
    DebugTextObserver* observer_ = nullptr;
};

// Appends `text` in the trace style with the style bits `face` (making room
// first), copies it to the log file when one is open, then ends the line
// when `endLine` is set. Callers append only while the window exists.
void AppendTraceText(TraceState& trace, std::string_view text, std::uint8_t face, bool endLine);

// Appends a carriage return and a line feed in the current style, and to the log file.
void EndTraceLine(TraceState& trace);

// Makes the window's text readable outside the plug-in (the substitute
// host's host.trace()) while the window exists; called when it opens or closes.
void PublishDebugText(const TraceState& trace);

}  // namespace kivo
