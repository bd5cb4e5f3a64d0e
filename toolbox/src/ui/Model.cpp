// The model's own state: the driver, the window list and the current port.
#include "Model.h"

#include <algorithm>

#include "HeadlessDriver.h"

namespace tb {

// The headless driver is in place from the start, so driver() can dereference driver_ without a
// null check even before Install is called.
Model::Model() : driver_(ui::MakeHeadlessDriver()) {}

Model& Model::Get() {
    static Model model;
    return model;
}

void Model::Install(std::unique_ptr<Driver> driver) {
    // A null argument brings back the headless driver, which keeps driver_ non-null. The
    // assignment destroys the previous driver, so a reference taken earlier from driver() must not
    // be used after this.
    driver_ = driver ? std::move(driver) : ui::MakeHeadlessDriver();
}

bool Model::IsLive(const void* window) const {
    // Only addresses are compared and the pointer is never followed, so a closed window or a
    // printing port can be passed here.
    return window != nullptr && std::find(windows.begin(), windows.end(), window) != windows.end();
}

WindowPtr Model::Front() const {
    for (WindowPtr w : windows)
        if (w->visible) return w;
    return nullptr;
}

void Model::Remove(WindowPtr window) {
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    // Update and activate events carry the window pointer in their message as well as in target,
    // so both are checked. An event left behind would hand a removed window to whoever takes it
    // from the queue.
    std::erase_if(queue, [window](const QueuedEvent& e) {
        return e.target == window || ((e.event.what == updateEvt || e.event.what == activateEvt) &&
                                      e.event.message == reinterpret_cast<std::uintptr_t>(window));
    });
    if (currentPort == window) currentPort = nullptr;
}

void Model::MakeCurrent(const QueuedEvent& q) {
    current = q;
    // Replaces whatever was left of the previous press's drag; an event without a path leaves
    // dragPath empty.
    dragPath.assign(q.dragPath.begin(), q.dragPath.end());
}

void Model::Changed(WindowPtr window) {
    if (IsLive(window)) driver_->WindowChanged(window);
}

WindowPtr Model::PortWindow() const {
    const GrafPtr port = currentPort.load();
    // The port is an untyped pointer that may also be a PrintPort, so the cast waits until the
    // window list has confirmed it.
    return IsLive(port) ? static_cast<WindowPtr>(port) : nullptr;
}

PrintPort* Model::PortPrinter() const {
    for (PrintPort* p : printPorts)
        if (p == currentPort) return p;
    return nullptr;
}

// Never returns null, so callers dereference the result directly. With no live window or open
// printing document, settings land in the shared scratch state and stay there.
PortState* Model::Port() {
    if (WindowPtr w = PortWindow()) return &w->port;
    if (PrintPort* p = PortPrinter()) return &p->port;
    return &scratch;
}

DisplayList* Model::Target() {
    // Recording wins over the port, so a procedure's drawing goes to its own list and not to the
    // window's.
    if (recording != nullptr) return recording;
    if (WindowPtr w = PortWindow()) return &w->drawing;
    // Between PrClosePage and the next PrOpenPage there is no target, and drawing is dropped.
    if (PrintPort* p = PortPrinter()) return p->pageOpen && !p->pages.empty() ? &p->pages.back() : nullptr;
    return nullptr;
}

QueuedEvent UpdateEventFor(WindowPtr window) {
    QueuedEvent q;
    q.event.what = updateEvt;
    q.event.message = reinterpret_cast<std::uintptr_t>(window);
    q.event.when = TickCount();
    q.target = window;
    return q;
}

WindowRecord* AsWindow(WindowPtr window) { return M().IsLive(window) ? window : nullptr; }

DialogItem* ItemOf(DialogPtr dialog, std::int16_t item) {
    WindowRecord* w = AsWindow(dialog);
    // Item numbers start at 1: with three items, 1 to 3 are accepted and 3 gives items[2]. The
    // result points into the vector, so adding or removing items can invalidate it.
    if (w == nullptr || item < 1 || static_cast<std::size_t>(item) > w->items.size()) return nullptr;
    return &w->items[static_cast<std::size_t>(item - 1)];
}

Point LocalToScreen(WindowPtr window, Point local) {
    if (WindowRecord* w = AsWindow(window)) {
        // With content.left at 100, a local h of 20 becomes 120 on the screen. A window that is
        // not live leaves the point as it was.
        local.h = static_cast<std::int16_t>(local.h + w->content.left);
        local.v = static_cast<std::int16_t>(local.v + w->content.top);
    }
    return local;
}

Point ScreenToLocal(WindowPtr window, Point global) {
    if (WindowRecord* w = AsWindow(window)) {
        global.h = static_cast<std::int16_t>(global.h - w->content.left);
        global.v = static_cast<std::int16_t>(global.v - w->content.top);
    }
    return global;
}

Rect ScreenBounds() {
    Model& m = M();
    // A size given through SetScreen outranks the driver's, and still does after another driver is
    // installed.
    return m.screen ? *m.screen : m.driver().Screen();
}

std::int16_t GetMBarHeight() {
    Model& m = M();
    return m.menuBarHeight ? *m.menuBarHeight : m.driver().MenuBarHeight();
}

namespace ui {

void InstallDriver(std::unique_ptr<Driver> driver) { M().Install(std::move(driver)); }
void UseHeadlessDriver() { M().Install(nullptr); }
std::string DriverName() { return M().driver().Name(); }
bool IsHeadless() { return M().driver().Headless(); }

void SetScreen(std::int16_t width, std::int16_t height, std::int16_t menuBarHeight) {
    // Rect takes top, left, bottom, right, so a width of 640 and a height of 480 give {0, 0, 480,
    // 640}.
    M().screen = Rect{0, 0, height, width};
    M().menuBarHeight = menuBarHeight;
}

}  // namespace ui
}  // namespace tb
