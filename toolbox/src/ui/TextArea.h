// The styled text area's record: characters in a deque, style runs and
// line starts kept in absolute positions (a position plus the count of
// characters ever deleted from the front), so deleting from the front drops
// only what it deletes and appending wraps only the last line.
#pragma once

#include <cstdint>
#include <deque>
#include <array>
#include <functional>
#include <tuple>
#include <map>
#include <string>

#include "Model.h"

namespace tb {

struct StyleRun {
    std::int64_t start = 0;  // absolute position
    TextStyle style;
};

struct TERecord {
    WindowPtr window = nullptr;
    Rect dest, view;
    std::deque<char> text;
    std::deque<StyleRun> runs;          // cover the text; the first starts at base
    std::deque<std::int64_t> lineStarts;  // absolute; empty only for an empty text
    std::int64_t base = 0;              // characters deleted from the front so far
    TextStyle current;
    std::int32_t selStart = 0, selEnd = 0;
    bool active = true;
    TEClickLoopProc clickLoop = nullptr;
    std::int16_t lineHeight = 0, ascent = 0;
    std::map<std::tuple<std::int16_t, std::int16_t, Style>, std::array<std::int16_t, 256>> widths;
    // Where wrapping the line at tailStart stopped at the end of the text
    // (the width used and the last break so far), so that an append measures
    // only what it adds; tailStart -1 after any other change.
    std::int64_t tailStart = -1, tailMeasured = 0, tailBreak = -1;
    int tailUsed = 0;
    std::uint64_t work = 0;             // characters and runs touched (tests)
};

// One run of same-styled characters of a visible line, for drivers to draw:
// the text, its style and where its base line starts (window coordinates).
using TextSegmentSink = std::function<void(std::string_view text, const TextStyle& style, Point baseLine)>;
void ForEachVisibleSegment(const TERecord& te, const TextSegmentSink& sink);

namespace testing {
// Work counter of a text area: characters wrapped, runs and line starts touched.
std::uint64_t TextAreaWork(TEHandle te);
}  // namespace testing

}  // namespace tb
