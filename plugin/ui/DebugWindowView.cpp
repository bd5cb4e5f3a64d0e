// The debug window's window, scroll bar and text area, and its layout.
#include "plugin/ui/DebugWindowView.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "plugin/core/PluginContext.h"
#include "plugin/ui/DebugText.h"
#include "plugin/ui/SettingsFile.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/Controls.h"
#include "toolbox/TextEdit.h"

namespace kivo {

namespace {

constexpr std::int16_t kTraceFont = tb::geneva;
constexpr std::int16_t kTraceSize = 11;
constexpr tb::ResType kWindowTemplateType = tb::FourCC("WIND");

// Layout: the scroll bar is 16 pixels wide, from one pixel above the
// content to 14 pixels above its bottom, one pixel past the right edge; the
// text area is the content inset by 5, and by 21 at the right.
constexpr int kScrollBarWidth = 16;
constexpr int kScrollBarOverlap = 1;
constexpr int kScrollBarBottomGap = 14;
constexpr int kTextInset = 5;
constexpr int kTextInsetRight = 21;

// The strip of a window's rectangle that must lie partly on the desktop.
constexpr int kStripTop = 5, kStripHeight = 10, kStripSide = 5;

// Makes the text area follow the trace text. The changes of one append
// (the front cut, the characters, the line end) are applied together when
// the append finishes, so an append costs what it adds.
class TextAreaMirror final : public DebugTextObserver {
public:
    TextAreaMirror(const PluginContext& context, TraceState& trace) : context_(context), trace_(trace) {}

    void FrontDeleted(std::size_t count) override {
        Flush();
        tb::TEDeleteRange(0, static_cast<std::int32_t>(count), te());
    }
    void Appended(std::string_view text, std::uint8_t face) override {
        if (!pending_.empty() && face != pendingFace_) Flush();
        pendingFace_ = face;
        pending_.append(text);
    }
    void Cleared() override {
        pending_.clear();
        tb::TESetText({}, te());
    }
    void AppendFinished() override {
        Flush();
        const std::int16_t range = UpdateScrollRange();                                 // 5
        if (tb::GetControlValue(trace_.screen.scrollBar) != range) {                   // 6
            tb::SetControlValue(trace_.screen.scrollBar, range);
            PlaceDebugText(trace_);
        }
    }

    // ((lines + 1) x line height + 1 - text height) / line height, at least 0.
    std::int16_t UpdateScrollRange() {
        const DebugWindowState& s = trace_.screen;
        const std::int64_t lines = tb::TEGetLineCount(s.textArea);
        const std::int64_t height = tb::TEGetViewRect(s.textArea).height();
        const std::int64_t numerator = (lines + 1) * s.lineHeight + 1 - height;
        const std::int64_t range = numerator < 0 || s.lineHeight <= 0 ? 0 : numerator / s.lineHeight;
        const auto clipped = static_cast<std::int16_t>(std::min<std::int64_t>(range, std::numeric_limits<std::int16_t>::max()));
        if (tb::GetControlMaximum(s.scrollBar) != clipped) tb::SetControlMaximum(s.scrollBar, clipped);
        return clipped;
    }

    // Inserts the characters waiting since the last change at the end.
    void Flush() {
        if (pending_.empty()) return;
        const std::int32_t end = tb::TEGetTextLength(te());
        if (tb::TEGetSelStart(te()) != end || tb::TEGetSelEnd(te()) != end) tb::TESetSelect(end, end, te());
        tb::TEStyleInsert(pending_, TraceTextStyle(context_, pendingFace_), te());
        pending_.clear();
    }

private:
    tb::TEHandle te() const { return trace_.screen.textArea; }

    const PluginContext& context_;
    TraceState& trace_;
    std::string pending_;
    std::uint8_t pendingFace_ = kFacePlain;
};

TextAreaMirror* MirrorOf(TraceState& trace) { return static_cast<TextAreaMirror*>(trace.screen.mirror.get()); }

// The window from the saved template when its place is on the screen,
// otherwise from the host's template.
tb::WindowPtr NewDebugWindow(PluginContext& context) {
    tb::WindowPtr window = nullptr;
    {
        SettingsFile settings(context);
        tb::WindowTemplate saved;
        if (settings.isOpen() && tb::Get1Resource(kWindowTemplateType, kDebugWindowSavedTemplate) != tb::kNullHandle &&
            tb::GetWindowTemplate(kDebugWindowSavedTemplate, &saved) && TitleStripOnDesktop(saved.bounds))
            window = tb::GetNewWindow(kDebugWindowSavedTemplate, tb::kInFront);
    }
    if (window == nullptr) window = tb::GetNewWindow(kDebugWindowTemplate, tb::kInFront);
    return window;
}

tb::Rect TextAreaRect(const tb::Rect& port) {
    tb::Rect r = port;
    r.top = static_cast<std::int16_t>(r.top + kTextInset);
    r.left = static_cast<std::int16_t>(r.left + kTextInset);
    r.bottom = static_cast<std::int16_t>(r.bottom - kTextInset);
    r.right = static_cast<std::int16_t>(std::max<int>(r.left + 1, r.right - kTextInsetRight));
    if (r.bottom <= r.top) r.bottom = static_cast<std::int16_t>(r.top + 1);
    return r;
}

tb::Rect ScrollBarRect(const tb::Rect& port) {
    tb::Rect r;
    tb::SetRect(&r, port.right + kScrollBarOverlap - kScrollBarWidth, port.top - 1, port.right + kScrollBarOverlap,
                port.bottom - kScrollBarBottomGap);
    return r;
}

}  // namespace

tb::TextStyle TraceTextStyle(const PluginContext& context, std::uint8_t face) {
    tb::TextStyle style;
    if (context.twoByteScript) {
        style.font = tb::systemFont;
        style.size = tb::kSystemFontSize;
    } else {
        style.font = kTraceFont;
        style.size = kTraceSize;
    }
    style.face = face;
    return style;
}

bool TitleStripOnDesktop(const tb::Rect& content) {
    tb::Rect strip;
    tb::SetRect(&strip, content.left + kStripSide, content.top + kStripTop, content.right - kStripSide,
                content.top + kStripTop + kStripHeight);
    tb::Rect desktop = tb::ScreenBounds();
    desktop.top = static_cast<std::int16_t>(desktop.top + tb::GetMBarHeight());
    tb::Rect meet;
    return !tb::EmptyRect(strip) && tb::SectRect(strip, desktop, &meet);
}

bool CreateDebugWindowView(PluginContext& context, TraceState& trace) {
    DebugWindowState& s = trace.screen;
    tb::WindowPtr window = NewDebugWindow(context);
    if (window == nullptr) return false;
    const tb::Rect port = tb::GetWindowPortRect(window);
    tb::ControlHandle scrollBar =
        tb::NewControl(window, ScrollBarRect(port), {}, true, 0, 0, 0, tb::scrollBarProc, 0);
    tb::ShowWindow(window);
    const tb::TextStyle style = TraceTextStyle(context, kFacePlain);
    const tb::FontInfo font = tb::MeasureFont(style);
    tb::SetPort(window);
    tb::TextFont(style.font);
    tb::TextSize(style.size);
    const tb::Rect area = TextAreaRect(port);
    tb::TEHandle te = tb::TEStyleNew(area, area);
    if (scrollBar == nullptr || te == nullptr) {
        tb::TEDispose(te);
        tb::DisposeWindow(window);
        return false;
    }
    tb::TESetStyle(style, te);
    tb::TEDeactivate(te);  // the trace is read, not edited: no caret
    s.window = window;
    s.scrollBar = scrollBar;
    s.textArea = te;
    s.lineHeight = static_cast<std::int16_t>(font.ascent + font.descent + font.leading);
    s.mirror = std::make_shared<TextAreaMirror>(context, trace);
    trace.text.SetObserver(s.mirror.get());
    LayoutDebugWindow(trace);
    return true;
}

void DisposeDebugWindowView(TraceState& trace) {
    DebugWindowState& s = trace.screen;
    if (trace.text.observer() == s.mirror.get()) trace.text.SetObserver(nullptr);
    s.mirror.reset();
    tb::TEDispose(s.textArea);
    tb::DisposeWindow(s.window);
    s.textArea = nullptr;
    s.scrollBar = nullptr;
    s.window = nullptr;
}

void LayoutDebugWindow(TraceState& trace) {
    DebugWindowState& s = trace.screen;
    if (s.window == nullptr) return;
    const tb::Rect port = tb::GetWindowPortRect(s.window);
    const tb::Rect bar = ScrollBarRect(port);
    tb::MoveControl(s.scrollBar, bar.left, bar.top);
    tb::SizeControl(s.scrollBar, bar.width(), bar.height());
    // A window showing the newest line goes on showing it at its new size.
    const bool atEnd = tb::GetControlValue(s.scrollBar) >= tb::GetControlMaximum(s.scrollBar);
    const tb::Rect view = TextAreaRect(port);
    tb::Rect dest = view;
    tb::OffsetRect(&dest, 0, tb::TEGetDestRect(s.textArea).top - view.top);
    tb::TESetRects(dest, view, s.textArea);  // re-wraps to the new width
    if (s.lineHeight > 0) tb::SetControlViewSize(s.scrollBar, view.height() / s.lineHeight);
    MirrorOf(trace)->Flush();
    const std::int16_t range = MirrorOf(trace)->UpdateScrollRange();
    if (atEnd || tb::GetControlValue(s.scrollBar) > range) tb::SetControlValue(s.scrollBar, range);
    PlaceDebugText(trace);
}

void PlaceDebugText(TraceState& trace) {
    const DebugWindowState& s = trace.screen;
    if (s.textArea == nullptr) return;
    const int wantedTop = tb::TEGetViewRect(s.textArea).top - tb::GetControlValue(s.scrollBar) * s.lineHeight;
    const int dv = wantedTop - tb::TEGetDestRect(s.textArea).top;
    if (dv != 0) tb::TEScroll(0, static_cast<std::int16_t>(std::clamp(dv, -32768, 32767)), s.textArea);
}

void ScrollDebugWindow(TraceState& trace, std::int32_t lines) {
    const DebugWindowState& s = trace.screen;
    if (s.scrollBar == nullptr) return;
    const std::int32_t value = std::clamp<std::int32_t>(tb::GetControlValue(s.scrollBar) + lines, 0,
                                                        tb::GetControlMaximum(s.scrollBar));
    tb::SetControlValue(s.scrollBar, static_cast<std::int16_t>(value));
    PlaceDebugText(trace);
}

std::int32_t DebugPageLines(const TraceState& trace) {
    const DebugWindowState& s = trace.screen;
    if (s.textArea == nullptr || s.lineHeight <= 0) return 1;
    return std::max(1, tb::TEGetViewRect(s.textArea).height() / s.lineHeight - 1);
}

void DrawDebugWindow(TraceState& trace) {
    const DebugWindowState& s = trace.screen;
    tb::BeginUpdate(s.window);
    tb::DrawGrowIcon(s.window);
    tb::Draw1Control(s.scrollBar);
    tb::TEUpdate(tb::TEGetViewRect(s.textArea), s.textArea);
    tb::EndUpdate(s.window);
}

void ActivateDebugWindow(TraceState& trace, bool active) {
    const DebugWindowState& s = trace.screen;
    tb::DrawGrowIcon(s.window);
    tb::HiliteControl(s.scrollBar, active ? tb::kControlEnabled : tb::kControlInactive);
}

void RedrawDebugWindow(TraceState& trace) {
    const DebugWindowState& s = trace.screen;
    if (s.window == nullptr) return;
    LayoutDebugWindow(trace);
    tb::InvalWindowRect(s.window, tb::GetWindowPortRect(s.window));
}

}  // namespace kivo
