// The debug window's text: the most recent trace characters with their style
// runs, trimmed to 30000 characters by whole lines, and the two routines
// through which every trace line enters it (and the log file, when open).
#pragma once

#include <cstddef>
#include <cstdint>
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

class DebugText {
public:
    const std::string& chars() const { return chars_; }
    const std::vector<StyleRun>& runs() const { return runs_; }
    std::size_t size() const { return chars_.size(); }
    bool empty() const { return chars_.empty(); }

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

private:
    void DeleteFront(std::size_t count);

    std::string chars_;
    std::vector<StyleRun> runs_;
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
