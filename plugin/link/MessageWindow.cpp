// The message window: the enabled switch, the window itself and the one
// text it shows.
#include "plugin/link/MessageWindow.h"

#include <algorithm>

#include "plugin/core/PluginContext.h"
#include "toolbox/Quickdraw.h"
#include "toolbox/Resources.h"

namespace kivo {

namespace {

constexpr std::int16_t kBelowScreenTop = 60;
constexpr std::int16_t kScreenInset = 15;
constexpr std::int16_t kWindowHeight = 35;
constexpr std::int16_t kMaxWindowWidth = 512;
constexpr std::int16_t kTextMargin = 10;

// The main screen, its top edge 60 pixels down, inset by 15, 35 high, at most 512 wide.
tb::Rect WindowFrame() {
    tb::Rect frame = tb::ScreenBounds();
    frame.top = static_cast<std::int16_t>(frame.top + kBelowScreenTop);
    tb::InsetRect(&frame, kScreenInset, kScreenInset);
    frame.bottom = static_cast<std::int16_t>(frame.top + kWindowHeight);
    frame.right = static_cast<std::int16_t>(frame.left + std::min<int>(frame.width(), kMaxWindowWidth));
    return frame;
}

// The text's line, centred in the window's height, with a margin at both sides.
tb::Rect TextArea(const tb::Rect& port) {
    const tb::FontInfo font = tb::MeasureFont(tb::TextStyle{});
    const int line = font.ascent + font.descent + font.leading;
    tb::Rect area = port;
    tb::InsetRect(&area, kTextMargin, 0);
    area.top = static_cast<std::int16_t>(port.top + std::max(0, (port.height() - line) / 2));
    area.bottom = static_cast<std::int16_t>(std::min<int>(port.bottom, area.top + line));
    return area;
}

// The window from its template (or made directly), in front, without a close box.
tb::WindowPtr NewMessageWindow() {
    const tb::Rect frame = WindowFrame();
    tb::WindowPtr window = tb::GetNewWindow(kMessageWindowTemplate, tb::kInFront);
    if (window == nullptr)
        return tb::NewWindow(frame, kMessageWindowTitle, true, tb::noGrowDocProc, tb::kInFront, false, 0);
    tb::SetWTitle(window, kMessageWindowTitle);
    tb::MoveWindow(window, frame.left, frame.top, true);
    tb::SizeWindow(window, frame.width(), frame.height(), true);
    tb::ShowWindow(window);
    return window;
}

// Opens the window and its text area (the system font in its default size).
void OpenWindow(MessageWindowState& state) {
    state.window = NewMessageWindow();
    if (state.window == nullptr) return;
    const tb::GrafPtr saved = tb::GetPort();
    tb::SetPort(state.window);
    const tb::Rect area = TextArea(tb::GetWindowPortRect(state.window));
    state.textArea = tb::TEStyleNew(area, area);
    if (state.textArea != nullptr) {
        tb::TESetStyle(tb::TextStyle{}, state.textArea);
        tb::TEDeactivate(state.textArea);  // shown, not edited: no caret
    }
    tb::SetPort(saved);
}

void ShowText(MessageWindowState& state) {
    if (state.textArea == nullptr) return;
    const tb::GrafPtr saved = tb::GetPort();
    tb::SetPort(state.window);
    tb::TESetText(state.text, state.textArea);
    tb::TEUpdate(tb::GetWindowPortRect(state.window), state.textArea);
    tb::SetPort(saved);
}

}  // namespace

MessageWindowState& MessageWindowOf(PluginContext& context) { return context.messageWindow; }

void ShowMessageWindowText(PluginContext& context, std::string_view text) {
    MessageWindowState& window = MessageWindowOf(context);
    if (!window.enabled) return;
    if (!window.open || !tb::IsWindow(window.window)) OpenWindow(window);
    window.open = true;
    window.text = std::string(text);  // the latest text replaces the previous one
    ShowText(window);
}

void ShowProgressMessage(PluginContext& context, ProgressItem item, std::string_view text) {
    if (!MessageWindowOf(context).enabled) return;
    ShowMessageWindowText(context, tb::GetIndString(kStrProgressMessages, static_cast<std::int16_t>(item)) +
                                       std::string(text));
}

void CloseMessageWindow(PluginContext& context) {
    MessageWindowState& window = MessageWindowOf(context);
    if (window.window != nullptr && tb::IsWindow(window.window)) {  // its text area goes with it
        if (window.textArea != nullptr) tb::TEDispose(window.textArea);
        tb::DisposeWindow(window.window);
    }
    window.textArea = nullptr;
    window.window = nullptr;
    window.open = false;
    window.text.clear();
}

void ResetMessageWindowState(PluginContext& context) {
    CloseMessageWindow(context);
    MessageWindowOf(context) = MessageWindowState{};
}

}  // namespace kivo
