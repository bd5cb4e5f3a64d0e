// The event queue seen by a program's own loop (WaitNextEvent), the tick
// clock, the double-click time, the held mouse of a tracked click, and the
// clipboard and cursor state.
#include <algorithm>
#include <chrono>

#include "Model.h"
#include "toolbox/Cursors.h"
#include "toolbox/Scrap.h"

namespace tb {
namespace {

constexpr std::uint32_t kDoubleClickTicks = 30;
// While a script drives the run, a program's wait gives the baton back sooner.
constexpr std::uint32_t kScriptedWaitTicks = 6;
// How long a tracked click waits for a person's mouse to move per pass.
constexpr std::uint32_t kTrackTicks = 4;

bool Matches(EventMask mask, EventKind what) { return what < 16 && (mask & (1u << what)) != 0; }

std::optional<QueuedEvent> Take(EventMask mask, bool remove) {
    Model& m = M();
    for (auto it = m.queue.begin(); it != m.queue.end(); ++it) {
        if (!Matches(mask, it->event.what)) continue;
        // Events for a dialog wait for its modal loop.
        if (it->target != nullptr && it->target->tag != WindowKindTag::Document && it->target->inModalLoop) continue;
        QueuedEvent q = *it;
        if (remove) m.queue.erase(it);
        return q;
    }
    if (!Matches(mask, updateEvt)) return std::nullopt;
    for (WindowPtr w : m.windows)
        if (w->visible && w->needsUpdate) return UpdateEventFor(w);
    return std::nullopt;
}

}  // namespace

bool WaitNextEvent(EventMask mask, EventRecord* event, std::uint32_t sleepTicks) {
    Model& m = M();
    std::optional<QueuedEvent> q = Take(mask, true);
    if (!q) {
        m.driver().Pump(m.driver().Headless() ? 0 : (m.script != nullptr ? std::min(sleepTicks, kScriptedWaitTicks) : sleepTicks));
        q = Take(mask, true);
    }
    if (q) {
        m.MakeCurrent(*q);
    } else {
        m.current = QueuedEvent{};
        m.current.event.when = TickCount();
    }
    if (event != nullptr) *event = m.current.event;
    return q.has_value();
}

bool EventAvail(EventMask mask, EventRecord* event) {
    std::optional<QueuedEvent> q = Take(mask, false);
    if (event != nullptr) *event = q ? q->event : EventRecord{};
    return q.has_value();
}

void FlushEvents(EventMask mask) {
    std::erase_if(M().queue, [mask](const QueuedEvent& q) { return Matches(mask, q.event.what); });
}

std::uint32_t TickCount() {
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * 60 / 1000);
}

std::uint32_t GetDblTime() { return kDoubleClickTicks; }
bool Button() { return M().buttonDown; }

bool StillDown() {
    Model& m = M();
    if (!m.dragPath.empty()) {
        m.mouse = m.dragPath.front();
        m.dragPath.pop_front();
        return true;
    }
    if (m.driver().Headless() || !m.buttonDown) return false;
    m.driver().Pump(kTrackTicks);
    return m.buttonDown;
}

void GetMouse(Point* where) {
    if (where == nullptr) return;
    *where = M().mouse;
    GlobalToLocal(where);
}

void ZeroScrap() {
    M().scrap.clear();
    M().driver().ScrapChanged(M().scrap);
}

std::int32_t PutScrap(std::int32_t length, ResType type, const void* source) {
    if (type != kScrapTextType || length < 0 || (source == nullptr && length > 0)) return 0;
    M().scrap.assign(static_cast<const char*>(source), static_cast<std::size_t>(length));
    M().driver().ScrapChanged(M().scrap);
    return 0;
}

std::int32_t GetScrap(Handle destination, ResType type, std::int32_t* offset) {
    if (offset != nullptr) *offset = 0;
    const std::string& text = M().scrap;
    if (type != kScrapTextType || text.empty()) return noTypeErr;
    if (destination != kNullHandle) {
        if (!SetHandleSize(destination, text.size())) return memFullErr;
        HandleLock lock(destination);
        std::copy(text.begin(), text.end(), lock.data());
    }
    return static_cast<std::int32_t>(text.size());
}

std::string ScrapToDesktop(std::string_view scrap) {
    std::string out(scrap);
    std::replace(out.begin(), out.end(), '\r', '\n');
    return out;
}

std::string ScrapFromDesktop(std::string_view desktop) {
    std::string out;
    out.reserve(desktop.size());
    for (std::size_t i = 0; i < desktop.size(); ++i) {
        if (desktop[i] == '\r' && i + 1 < desktop.size() && desktop[i + 1] == '\n') continue;  // the LF ends it
        out += desktop[i] == '\n' ? '\r' : desktop[i];
    }
    return out;
}

std::string GetScrapText() { return M().scrap; }

void PutScrapText(std::string_view text) { PutScrap(static_cast<std::int32_t>(text.size()), kScrapTextType, text.data()); }

void SetCursor(CursorKind kind) {
    M().cursor = kind;
    M().driver().CursorChanged(kind);
}

CursorKind GetCursorKind() { return M().cursor; }

}  // namespace tb
