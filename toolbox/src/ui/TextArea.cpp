// Styled text areas: editing, wrapping, lines, selection and scrolling.
// Appending wraps from the start of the last line; deleting from the front
// drops the runs and line starts before the cut and re-wraps only the line
// the cut falls in, until its breaks meet the old ones again.
#include "TextArea.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "toolbox/Scrap.h"

namespace tb {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kSpace = ' ';

std::int64_t End(const TERecord& te) { return te.base + static_cast<std::int64_t>(te.text.size()); }
char At(const TERecord& te, std::int64_t abs) { return te.text[static_cast<std::size_t>(abs - te.base)]; }

// Appending and cutting the front ask about the last few runs and lines:
// a look-up tries that many from the end before it searches the whole list.
constexpr std::size_t kNearEnd = 4;

// The index of the last element of `starts` (ascending by `key`) at or
// before `abs`; 0 when none is.
template <typename List, typename Key>
std::size_t LastAtOrBefore(const List& starts, std::int64_t abs, Key key) {
    const std::size_t n = starts.size();
    for (std::size_t i = n; i > 0 && i + kNearEnd > n; --i)
        if (key(starts[i - 1]) <= abs) return i - 1;
    auto it = std::upper_bound(starts.begin(), starts.end(), abs,
                               [&key](std::int64_t p, const auto& element) { return p < key(element); });
    return it == starts.begin() ? 0 : static_cast<std::size_t>(it - starts.begin() - 1);
}

// The index of the run holding absolute position `abs` (the last run at the end).
std::size_t RunAt(const TERecord& te, std::int64_t abs) {
    return LastAtOrBefore(te.runs, abs, [](const StyleRun& r) { return r.start; });
}

// Where the run after `run` starts; past every position for the last run.
std::int64_t NextRunStart(const TERecord& te, std::size_t run) {
    return run + 1 < te.runs.size() ? te.runs[run + 1].start : std::numeric_limits<std::int64_t>::max();
}

// The widths of the 256 characters in a style, measured once per text area.
const std::array<std::int16_t, 256>& WidthTable(TERecord& te, const TextStyle& style) {
    auto key = std::make_tuple(style.font, style.size, style.face);
    auto it = te.widths.find(key);
    if (it == te.widths.end()) {
        std::array<std::int16_t, 256> table{};
        for (int i = 0; i < 256; ++i) {
            const char ch = static_cast<char>(i);
            table[static_cast<std::size_t>(i)] = MeasureText(style, std::string_view(&ch, 1));
        }
        it = te.widths.emplace(key, table).first;
    }
    return it->second;
}

std::int16_t Width(const std::array<std::int16_t, 256>& table, char c) {
    if (c == kLF || c == kCR) return 0;
    return table[static_cast<unsigned char>(c)];
}

void NoteStyle(TERecord& te, const TextStyle& style) {
    const FontInfo info = MeasureFont(style);
    te.lineHeight = std::max<std::int16_t>(te.lineHeight, static_cast<std::int16_t>(info.ascent + info.descent + info.leading));
    te.ascent = std::max(te.ascent, info.ascent);
}

// Where the line starting at `start` ends (the start of the next line). The
// last line goes on from where its measuring stopped when only appends came since.
std::int64_t LineEnd(TERecord& te, std::int64_t start) {
    const std::int64_t end = End(te);
    const int width = std::max(1, static_cast<int>(te.dest.width()));
    const bool resume = te.tailStart == start && te.tailMeasured <= end;
    int used = resume ? te.tailUsed : 0;
    std::int64_t lastBreak = resume ? te.tailBreak : -1;
    const std::int64_t from = resume ? te.tailMeasured : start;
    std::size_t run = RunAt(te, from);
    const std::array<std::int16_t, 256>* widths = &WidthTable(te, te.runs[run].style);
    std::int64_t nextRun = NextRunStart(te, run);
    auto character = te.text.begin() + static_cast<std::ptrdiff_t>(from - te.base);
    for (std::int64_t p = from; p < end; ++p, ++character) {
        while (nextRun <= p) {
            widths = &WidthTable(te, te.runs[++run].style);
            nextRun = NextRunStart(te, run);
        }
        ++te.work;
        const char c = *character;
        if (c == kCR) return p + 1;
        used += Width(*widths, c);
        if (used > width && p > start) {
            if (c == kSpace) return p + 1;  // a blank at the edge stays on the line
            return lastBreak > start ? lastBreak : p;
        }
        if (c == kSpace) lastBreak = p + 1;
    }
    te.tailStart = start;
    te.tailMeasured = end;
    te.tailBreak = lastBreak;
    te.tailUsed = used;
    return end;
}

// Any change but an append: the last line is measured anew.
void ForgetTail(TERecord& te) { te.tailStart = -1; }

// A re-wrap that runs to the end of the text.
constexpr std::int64_t kNoMeeting = std::numeric_limits<std::int64_t>::max();

// Re-wraps from line `index` on. Stops once a break falls on an old line
// start after `meetAfter` (where the edit ends, so the lines from there on
// are as they were), keeping the old starts from there on.
void Rewrap(TERecord& te, std::size_t index, std::int64_t meetAfter) {
    const std::int64_t end = End(te);
    if (te.text.empty()) {
        te.lineStarts.clear();
        return;
    }
    if (te.lineStarts.empty()) te.lineStarts.push_back(te.base), index = 0;
    index = std::min(index, te.lineStarts.size() - 1);
    std::int64_t start = te.lineStarts[index];
    const std::size_t oldFirst = index + 1;  // the old starts after the first re-wrapped line
    std::size_t oldAt = oldFirst;
    bool met = false;
    std::vector<std::int64_t> fresh;
    te.work += 1;
    while (true) {
        const std::int64_t next = LineEnd(te, start);
        if (next >= end) break;
        if (next > meetAfter) {
            while (oldAt < te.lineStarts.size() && te.lineStarts[oldAt] < next) ++oldAt;
            if (oldAt < te.lineStarts.size() && te.lineStarts[oldAt] == next) {
                te.work += 1;
                met = true;
                break;
            }
        }
        fresh.push_back(next);
        start = next;
    }
    // The old starts before the meeting point (all of them when none) give way to the fresh ones.
    te.lineStarts.erase(te.lineStarts.begin() + static_cast<std::ptrdiff_t>(oldFirst),
                        met ? te.lineStarts.begin() + static_cast<std::ptrdiff_t>(oldAt) : te.lineStarts.end());
    te.lineStarts.insert(te.lineStarts.begin() + static_cast<std::ptrdiff_t>(oldFirst), fresh.begin(), fresh.end());
}

std::size_t LineIndexOf(const TERecord& te, std::int64_t abs) {
    return LastAtOrBefore(te.lineStarts, abs, [](std::int64_t start) { return start; });
}

void MergeRunsAround(TERecord& te, std::size_t index) {
    // Removes empty runs and joins equal neighbours near `index`.
    for (std::size_t i = index == 0 ? 0 : index - 1; i + 1 < te.runs.size() && i <= index + 1;) {
        const bool empty = te.runs[i + 1].start <= te.runs[i].start;
        if (empty || te.runs[i].style == te.runs[i + 1].style) {
            if (empty) te.runs[i].style = te.runs[i + 1].style;
            te.runs.erase(te.runs.begin() + static_cast<std::ptrdiff_t>(i + 1));
        } else {
            ++i;
        }
    }
    if (!te.runs.empty() && te.runs.size() > 1 && te.runs.back().start >= End(te)) te.runs.pop_back();
}

void Changed(TERecord& te) {
    if (te.window != nullptr) M().Changed(te.window);
}

// Inserts `text` at logical position `at` in `style`.
void InsertAt(TERecord& te, std::int32_t at, std::string_view text, const TextStyle& style) {
    if (text.empty()) return;
    NoteStyle(te, style);
    const std::int64_t abs = te.base + at;
    const bool atEnd = abs == End(te);
    const auto n = static_cast<std::int64_t>(text.size());
    if (!atEnd) ForgetTail(te);
    te.text.insert(te.text.begin() + at, text.begin(), text.end());
    te.work += text.size();
    // Runs: split the run at `abs`, shift the later ones, add the new run.
    if (te.runs.empty()) {
        te.runs.push_back(StyleRun{te.base, style});
    } else if (atEnd) {
        if (!(te.runs.back().style == style)) te.runs.push_back(StyleRun{abs, style});
    } else {
        std::size_t r = RunAt(te, abs);
        for (std::size_t i = r + 1; i < te.runs.size(); ++i) te.runs[i].start += n, ++te.work;
        if (!(te.runs[r].style == style)) {
            const TextStyle before = te.runs[r].style;
            std::size_t pos = r + 1;
            if (te.runs[r].start == abs) {
                te.runs[r].start += n;  // the old run now starts after the insertion
                pos = r;
            } else {
                te.runs.insert(te.runs.begin() + static_cast<std::ptrdiff_t>(r + 1), StyleRun{abs + n, before});
            }
            te.runs.insert(te.runs.begin() + static_cast<std::ptrdiff_t>(pos), StyleRun{abs, style});
            MergeRunsAround(te, pos);
        }
    }
    // Lines: shift the later starts, re-wrap from the line of the insertion.
    std::size_t line = te.lineStarts.empty() ? 0 : LineIndexOf(te, abs);
    for (std::size_t i = line + 1; i < te.lineStarts.size(); ++i) te.lineStarts[i] += n, ++te.work;
    // A word may move back to the line before, unless that one ends with a carriage return.
    if (line > 0 && At(te, te.lineStarts[line] - 1) != kCR) --line;
    Rewrap(te, line, atEnd ? kNoMeeting : abs + n);
}

// Deletes logical positions start..end-1.
void DeleteRange(TERecord& te, std::int32_t start, std::int32_t end) {
    end = std::min<std::int32_t>(end, static_cast<std::int32_t>(te.text.size()));
    if (start < 0 || end <= start) return;
    const std::int64_t a = te.base + start, b = te.base + end, n = b - a;
    // Characters after the cut keep their places (positions are absolute):
    // a cut from the front leaves the last line's measuring good unless it reaches it.
    if (start != 0 || b > te.tailStart) ForgetTail(te);
    te.work += static_cast<std::uint64_t>(n);
    if (start == 0) {
        // From the front: drop what lies before the cut, shift nothing.
        te.text.erase(te.text.begin(), te.text.begin() + end);
        te.base = b;
        while (te.runs.size() > 1 && te.runs[1].start <= b) te.runs.pop_front(), ++te.work;
        if (!te.runs.empty()) te.runs.front().start = b;
        if (te.text.empty()) {
            te.runs.clear();
            te.lineStarts.clear();
            return;
        }
        while (te.lineStarts.size() > 1 && te.lineStarts[1] <= b) te.lineStarts.pop_front(), ++te.work;
        if (!te.lineStarts.empty() && te.lineStarts.front() != b) {
            te.lineStarts.front() = b;
            Rewrap(te, 0, b);
        }
        return;
    }
    te.text.erase(te.text.begin() + start, te.text.begin() + end);
    // Runs: those starting inside the range move to its start, later ones shift.
    for (auto& run : te.runs) {
        ++te.work;
        if (run.start >= b) run.start -= n;
        else if (run.start > a) run.start = a;
    }
    MergeRunsAround(te, RunAt(te, a));
    for (std::size_t i = 0; i + 1 < te.runs.size();) {
        if (te.runs[i + 1].start <= te.runs[i].start) te.runs.erase(te.runs.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }
    if (te.text.empty()) {
        te.runs.clear();
        te.lineStarts.clear();
        return;
    }
    std::size_t line = LineIndexOf(te, a);
    std::deque<std::int64_t> kept;
    for (std::size_t i = 0; i < te.lineStarts.size(); ++i) {
        std::int64_t s = te.lineStarts[i];
        if (i > line && s <= b) continue;
        kept.push_back(s >= b ? s - n : s);
    }
    te.lineStarts = std::move(kept);
    Rewrap(te, line > 0 ? line - 1 : 0, a);
}

void SetSelection(TERecord& te, std::int32_t start, std::int32_t end) {
    const auto len = static_cast<std::int32_t>(te.text.size());
    start = std::clamp(start, 0, len);
    end = std::clamp(end, 0, len);
    if (end < start) std::swap(start, end);
    te.selStart = start;
    te.selEnd = end;
}

void ReplaceSelection(TERecord& te, std::string_view text, const TextStyle& style) {
    DeleteRange(te, te.selStart, te.selEnd);
    InsertAt(te, te.selStart, text, style);
    te.selStart = te.selEnd = te.selStart + static_cast<std::int32_t>(text.size());
    Changed(te);
}

}  // namespace

TEHandle TEStyleNew(const Rect& dest, const Rect& view) {
    auto* te = new TERecord;
    te->dest = dest;
    te->view = view;
    te->window = M().PortWindow();
    te->current = M().Port()->text;
    NoteStyle(*te, te->current);
    if (WindowRecord* w = AsWindow(te->window)) w->textAreas.push_back(te);
    Changed(*te);
    return te;
}

void DetachTextAreas(WindowRecord& window) {
    for (TERecord* te : window.textAreas) te->window = nullptr;
    window.textAreas.clear();
}

void TEDispose(TEHandle te) {
    if (te == nullptr) return;
    if (WindowRecord* w = AsWindow(te->window)) {
        std::erase(w->textAreas, te);
        M().Changed(w);
    }
    delete te;
}

void TESetText(std::string_view text, TEHandle te) {
    if (te == nullptr) return;
    DeleteRange(*te, 0, static_cast<std::int32_t>(te->text.size()));
    InsertAt(*te, 0, text, te->current);
    SetSelection(*te, static_cast<std::int32_t>(te->text.size()), static_cast<std::int32_t>(te->text.size()));
    Changed(*te);
}

std::string TEGetText(TEHandle te) { return te ? std::string(te->text.begin(), te->text.end()) : std::string(); }
std::int32_t TEGetTextLength(TEHandle te) { return te ? static_cast<std::int32_t>(te->text.size()) : 0; }

char TEGetChar(std::int32_t offset, TEHandle te) {
    if (te == nullptr || offset < 0 || static_cast<std::size_t>(offset) >= te->text.size()) return 0;
    return te->text[static_cast<std::size_t>(offset)];
}

void TESetStyle(const TextStyle& style, TEHandle te) {
    if (te == nullptr) return;
    te->current = style;
    NoteStyle(*te, style);
}

TextStyle TEGetStyleAt(std::int32_t offset, TEHandle te) {
    if (te == nullptr) return {};
    if (te->runs.empty()) return te->current;
    return te->runs[RunAt(*te, te->base + offset)].style;
}

void TEInsert(std::string_view text, TEHandle te) {
    if (te != nullptr) ReplaceSelection(*te, text, te->current);
}

void TEStyleInsert(std::string_view text, const TextStyle& style, TEHandle te) {
    if (te != nullptr) ReplaceSelection(*te, text, style);
}

void TEDelete(TEHandle te) {
    if (te == nullptr) return;
    DeleteRange(*te, te->selStart, te->selEnd);
    te->selEnd = te->selStart;
    Changed(*te);
}

void TEDeleteRange(std::int32_t start, std::int32_t end, TEHandle te) {
    if (te == nullptr) return;
    end = std::min<std::int32_t>(end, static_cast<std::int32_t>(te->text.size()));
    if (start < 0 || end <= start) return;
    const std::int32_t n = end - start;
    auto shift = [&](std::int32_t p) { return p >= end ? p - n : (p > start ? start : p); };
    DeleteRange(*te, start, end);
    te->selStart = shift(te->selStart);
    te->selEnd = shift(te->selEnd);
    Changed(*te);
}

void TEKey(char key, TEHandle te) {
    if (te == nullptr) return;
    const auto len = static_cast<std::int32_t>(te->text.size());
    switch (key) {
        case kBackspaceChar:
            if (te->selStart == te->selEnd && te->selStart > 0) te->selStart -= 1;
            TEDelete(te);
            return;
        case kDeleteChar:
            if (te->selStart == te->selEnd && te->selEnd < len) te->selEnd += 1;
            TEDelete(te);
            return;
        case kLeftArrowChar:
            SetSelection(*te, te->selStart == te->selEnd ? te->selStart - 1 : te->selStart,
                         te->selStart == te->selEnd ? te->selStart - 1 : te->selStart);
            Changed(*te);
            return;
        case kRightArrowChar:
            SetSelection(*te, te->selStart == te->selEnd ? te->selEnd + 1 : te->selEnd,
                         te->selStart == te->selEnd ? te->selEnd + 1 : te->selEnd);
            Changed(*te);
            return;
        case kUpArrowChar:
        case kDownArrowChar: {
            const std::int32_t line = TEGetLineOf(te->selStart, te) + (key == kUpArrowChar ? -1 : 1);
            const std::int32_t col = te->selStart - TEGetLineStart(TEGetLineOf(te->selStart, te), te);
            const std::int32_t lines = TEGetLineCount(te);
            std::int32_t to = line < 0 ? 0 : line >= lines ? len : std::min(TEGetLineStart(line, te) + col, len);
            SetSelection(*te, to, to);
            Changed(*te);
            return;
        }
        default: break;
    }
    if (static_cast<unsigned char>(key) < 32 && key != kReturnChar && key != kTabChar) return;
    const char c = key;
    TEInsert(std::string_view(&c, 1), te);
}

void TECut(TEHandle te) {
    if (te == nullptr || te->selStart == te->selEnd) return;
    TECopy(te);
    TEDelete(te);
}

void TECopy(TEHandle te) {
    if (te == nullptr || te->selStart == te->selEnd) return;
    PutScrapText(std::string(te->text.begin() + te->selStart, te->text.begin() + te->selEnd));
}

void TEPaste(TEHandle te) {
    if (te != nullptr) TEInsert(GetScrapText(), te);
}

void TESetSelect(std::int32_t start, std::int32_t end, TEHandle te) {
    if (te == nullptr) return;
    SetSelection(*te, start, end);
    Changed(*te);
}

std::int32_t TEGetSelStart(TEHandle te) { return te ? te->selStart : 0; }
std::int32_t TEGetSelEnd(TEHandle te) { return te ? te->selEnd : 0; }

void TESetClickLoop(TEClickLoopProc loop, TEHandle te) {
    if (te != nullptr) te->clickLoop = loop;
}

void TEClick(Point where, bool extend, TEHandle te) {
    if (te == nullptr) return;
    const std::int32_t at = TEGetOffset(where, te);
    if (extend) SetSelection(*te, std::min(te->selStart, at), std::max(te->selEnd, at));
    else SetSelection(*te, at, at);
    Changed(*te);
    // The end the click made moves with the mouse; the other one stays.
    const std::int32_t anchor = at == te->selStart ? te->selEnd : te->selStart;
    while (StillDown()) {
        if (te->clickLoop != nullptr && !te->clickLoop(te)) break;
        if (te->window == nullptr) break;
        const std::int32_t now = TEGetOffset(ScreenToLocal(te->window, M().mouse), te);
        SetSelection(*te, std::min(anchor, now), std::max(anchor, now));
        Changed(*te);
    }
}

void TEIdle(TEHandle) {}
void TEActivate(TEHandle te) {
    if (te != nullptr) te->active = true, Changed(*te);
}
void TEDeactivate(TEHandle te) {
    if (te != nullptr) te->active = false, Changed(*te);
}
bool TEIsActive(TEHandle te) { return te != nullptr && te->active; }

std::int32_t TEGetLineCount(TEHandle te) { return te ? static_cast<std::int32_t>(te->lineStarts.size()) : 0; }

std::int32_t TEGetLineStart(std::int32_t line, TEHandle te) {
    if (te == nullptr || line < 0) return 0;
    if (static_cast<std::size_t>(line) >= te->lineStarts.size()) return static_cast<std::int32_t>(te->text.size());
    return static_cast<std::int32_t>(te->lineStarts[static_cast<std::size_t>(line)] - te->base);
}

std::int32_t TEGetLineOf(std::int32_t offset, TEHandle te) {
    if (te == nullptr || te->lineStarts.empty()) return 0;
    return static_cast<std::int32_t>(LineIndexOf(*te, te->base + offset));
}

std::int16_t TEGetLineHeight(TEHandle te) { return te ? te->lineHeight : 0; }

std::int32_t TEGetHeight(std::int32_t endLine, std::int32_t startLine, TEHandle te) {
    if (te == nullptr || endLine < startLine) return 0;
    return (endLine - startLine + 1) * te->lineHeight;
}

Rect TEGetDestRect(TEHandle te) { return te ? te->dest : Rect{}; }
Rect TEGetViewRect(TEHandle te) { return te ? te->view : Rect{}; }

void TESetRects(const Rect& dest, const Rect& view, TEHandle te) {
    if (te == nullptr) return;
    const bool rewrap = dest.width() != te->dest.width();
    te->dest = dest;
    te->view = view;
    if (rewrap) TECalText(te);
    Changed(*te);
}

void TECalText(TEHandle te) {
    if (te == nullptr) return;
    ForgetTail(*te);
    te->lineStarts.clear();
    Rewrap(*te, 0, kNoMeeting);
    Changed(*te);
}

void TEScroll(std::int16_t dh, std::int16_t dv, TEHandle te) {
    if (te == nullptr) return;
    OffsetRect(&te->dest, dh, dv);
    Changed(*te);
}

void TEPinScroll(std::int16_t dh, std::int16_t dv, TEHandle te) {
    if (te == nullptr) return;
    const int total = TEGetLineCount(te) * te->lineHeight;
    const int top = te->dest.top + dv;
    const int lowest = te->view.top - std::max(0, total - te->view.height());  // top when the end shows
    const int pinned = std::clamp(top, std::min(lowest, static_cast<int>(te->view.top)), static_cast<int>(te->view.top));
    TEScroll(dh, static_cast<std::int16_t>(pinned - te->dest.top), te);
}

void TESelView(TEHandle te) {
    if (te == nullptr) return;
    const std::int32_t line = TEGetLineOf(te->selEnd, te);
    const int lineTop = te->dest.top + line * te->lineHeight;
    if (lineTop < te->view.top) TEScroll(0, static_cast<std::int16_t>(te->view.top - lineTop), te);
    else if (lineTop + te->lineHeight > te->view.bottom)
        TEScroll(0, static_cast<std::int16_t>(te->view.bottom - (lineTop + te->lineHeight)), te);
}

void TEUpdate(const Rect&, TEHandle te) {
    if (te != nullptr) Changed(*te);
}

Point TEGetPoint(std::int32_t offset, TEHandle te) {
    if (te == nullptr) return {};
    const std::int32_t line = TEGetLineOf(offset, te);
    int h = te->dest.left;
    for (std::int32_t p = TEGetLineStart(line, te); p < offset && p < TEGetTextLength(te); ++p)
        h += Width(WidthTable(*te, TEGetStyleAt(p, te)), te->text[static_cast<std::size_t>(p)]);
    return Point{static_cast<std::int16_t>(te->dest.top + line * te->lineHeight + te->ascent), static_cast<std::int16_t>(h)};
}

std::int32_t TEGetOffset(Point where, TEHandle te) {
    if (te == nullptr || te->text.empty()) return 0;
    const int lh = std::max<int>(1, te->lineHeight);
    const std::int32_t lines = TEGetLineCount(te);
    const std::int32_t line = std::clamp((where.v - te->dest.top) / lh, 0, lines - 1);
    const std::int32_t start = TEGetLineStart(line, te);
    const std::int32_t end = line + 1 < lines ? TEGetLineStart(line + 1, te) : TEGetTextLength(te);
    int h = te->dest.left;
    for (std::int32_t p = start; p < end; ++p) {
        const char c = te->text[static_cast<std::size_t>(p)];
        if (c == kCR) return p;
        const int w = Width(WidthTable(*te, TEGetStyleAt(p, te)), c);
        if (where.h < h + w / 2) return p;
        h += w;
    }
    return end;
}

void ForEachVisibleSegment(const TERecord& te, const TextSegmentSink& sink) {
    auto& t = const_cast<TERecord&>(te);
    const int lh = std::max<int>(1, te.lineHeight);
    const std::size_t lines = te.lineStarts.size();
    const int firstVisible = std::max(0, (te.view.top - te.dest.top) / lh);
    for (std::size_t line = static_cast<std::size_t>(firstVisible); line < lines; ++line) {
        const int top = te.dest.top + static_cast<int>(line) * lh;
        if (top >= te.view.bottom) break;
        const std::int64_t start = te.lineStarts[line];
        const std::int64_t end = line + 1 < lines ? te.lineStarts[line + 1] : End(te);
        int h = te.dest.left;
        std::int64_t p = start;
        while (p < end) {
            const std::size_t run = RunAt(te, p);
            const std::int64_t runEnd = run + 1 < te.runs.size() ? std::min(end, te.runs[run + 1].start) : end;
            std::string piece;
            for (std::int64_t q = p; q < runEnd; ++q) {
                const char c = At(te, q);
                if (c != kCR && c != kLF) piece += c;
            }
            const TextStyle& style = te.runs[run].style;
            if (!piece.empty()) sink(piece, style, Point{static_cast<std::int16_t>(top + te.ascent), static_cast<std::int16_t>(h)});
            for (char c : piece) h += Width(WidthTable(t, style), c);
            p = runEnd;
        }
    }
}

namespace testing {
std::uint64_t TextAreaWork(TEHandle te) { return te ? te->work : 0; }
}  // namespace testing

}  // namespace tb
