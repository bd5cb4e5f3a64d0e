// The window driver's work: metrics from FLTK's fonts, windows kept in step
// with the model, a person's events pumped into the model's queue, file
// choosers, PostScript printing and screenshots.
#include "WindowDriver.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_PostScript.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "DesktopFrame.h"
#include "ModelWindow.h"
#include "Painter.h"
#include "PngFile.h"
#include "toolbox/Files.h"
#include "toolbox/Scrap.h"
#include "ui/HeadlessDriver.h"

namespace tb::fltk {
namespace {

constexpr double kTicksPerSecond = 60.0;
constexpr int kShotSettleRounds = 5;

class WindowDriver final : public ui::Driver {
public:
    std::string Name() const override { return "window"; }
    bool Headless() const override { return !Display(); }

    std::int16_t TextWidth(const TextStyle& style, std::string_view text) override {
        if (!Display()) return static_cast<std::int16_t>(ui::HeadlessCharWidth(style) * static_cast<int>(text.size()));
        SelectFont(style);
        const std::string utf8 = ToUtf8(text);
        return static_cast<std::int16_t>(fl_width(utf8.c_str(), static_cast<int>(utf8.size())) + 0.5);
    }

    FontInfo Metrics(const TextStyle& style) override {
        if (!Display()) return ui::HeadlessMetrics(style);
        SelectFont(style);
        FontInfo info;
        info.descent = static_cast<std::int16_t>(fl_descent());
        info.ascent = static_cast<std::int16_t>(fl_height() - fl_descent());
        info.leading = 1;
        info.widMax = static_cast<std::int16_t>(fl_width('W'));
        return info;
    }

    Rect Screen() override {
        if (!Display()) return Rect{0, 0, 768, 1024};
        int x = 0, y = 0, w = 0, h = 0;
        Fl::screen_xywh(x, y, w, h, 0);
        return Rect{static_cast<std::int16_t>(y), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y + h),
                    static_cast<std::int16_t>(x + w)};
    }

    std::int16_t MenuBarHeight() override {
        if (!Display()) return 20;
        int x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0, sw = 0, sh = 0;
        Fl::screen_work_area(x, y, w, h, 0);
        Fl::screen_xywh(sx, sy, sw, sh, 0);
        return static_cast<std::int16_t>(y - sy);
    }

    void WindowChanged(WindowPtr window) override { dirty_.insert(window); }

    void WindowDisposed(WindowPtr window) override {
        dirty_.erase(window);
        auto it = windows_.find(window);
        if (it == windows_.end()) return;
        it->second->hide();
        windows_.erase(it);
        if (Display()) Fl::check();
    }

    void MenuBarChanged() override {
        for (const auto& [w, _] : windows_) dirty_.insert(w);
    }

    void Pump(std::uint32_t ticks) override {
        if (!Display()) return;
        SyncDirty();
        if (ticks == 0) Fl::check();
        else Fl::wait(ticks / kTicksPerSecond);
        for (auto& [w, window] : windows_) {
            window->ReadBackFrame();
            window->ReadBackPlace();
        }
        // A release no window took (its window went away) still ends a held button.
        if (Fl::event_buttons() == 0) M().buttonDown = false;
        SyncDirty();
        Fl::flush();
    }

    void Beep() override {
        if (Display()) fl_beep();
    }

    void CursorChanged(CursorKind kind) override {
        if (!Display()) return;
        Fl_Cursor cursor = FL_CURSOR_DEFAULT;
        switch (kind) {
            case CursorKind::Arrow: cursor = FL_CURSOR_DEFAULT; break;
            case CursorKind::IBeam: cursor = FL_CURSOR_INSERT; break;
            case CursorKind::Watch: cursor = FL_CURSOR_WAIT; break;
            case CursorKind::Cross: cursor = FL_CURSOR_CROSS; break;
            case CursorKind::Hidden: cursor = FL_CURSOR_NONE; break;
        }
        for (auto& [w, window] : windows_)
            if (window->shown()) window->cursor(cursor);
        Fl::check();
    }

    void ScrapChanged(const std::string& text) override {
        if (!Display()) return;
        const std::string utf8 = ToUtf8(ScrapToDesktop(text));
        Fl::copy(utf8.c_str(), static_cast<int>(utf8.size()), 1);
    }

    // The chooser keeps the address of its title, so the title's text lives
    // until the chooser is gone. It opens on the current folder with an empty
    // name (or the proposed one) for a person to type.
    std::optional<std::string> ChooseFile(bool save, const std::string& prompt, const std::string& defaultName,
                                          const std::string& pattern, std::optional<Point> where) override {
        if (!Display()) return std::nullopt;
        SyncDirty();
        const std::string title = ToUtf8(prompt);
        const std::string folder = DefaultFolder();
        Fl_File_Chooser chooser(folder.c_str(), pattern.c_str(), save ? Fl_File_Chooser::CREATE : Fl_File_Chooser::SINGLE,
                                title.c_str());
        chooser.preview(0);
        chooser.directory(folder.c_str());
        chooser.value(defaultName.empty() ? nullptr : JoinPath(folder, defaultName).c_str());
        Fl_Window* window = chooser.newButton->window();
        chooser.show();  // it puts itself under the pointer: placed after
        PlaceDialog(*window, where);
        MarkAsDialog(*window);
        while (chooser.shown()) Fl::wait();
        if (chooser.count() < 1 || chooser.value() == nullptr) return std::nullopt;
        return std::string(chooser.value());
    }

    bool ConfirmPrinting(bool) override { return true; }

    void DocumentPrinted(const ui::PrintedDocument& doc) override {
        if (!Display()) return;
        const std::string path = JoinPath(DefaultFolder(), "printout-" + std::to_string(++printed_) + ".ps");
        FILE* file = std::fopen(path.c_str(), "w");
        if (file == nullptr) {
            std::fprintf(stderr, "kivo: cannot write the printout %s\n", path.c_str());
            return;
        }
        Fl_PostScript_File_Device device;
        if (device.start_job(file, static_cast<int>(doc.pages.size()), Fl_Paged_Device::LETTER, Fl_Paged_Device::PORTRAIT) == 0) {
            for (const auto& page : doc.pages) {
                device.start_page();
                // The printable area starts half an inch in (72 dots an inch).
                device.origin(36, 36);
                Replay(page, 0, 0);
                device.end_page();
            }
            device.end_job();
        }
        std::fclose(file);
        std::fprintf(stderr, "kivo: printed to %s\n", path.c_str());
    }

    bool Screenshot(WindowPtr window, const std::string& path) override {
        ModelWindow* shown = Shown(window);
        if (shown == nullptr) return false;
        ModelWindow& w = *shown;
        for (int i = 0; i < kShotSettleRounds; ++i) {
            Fl::wait(0.02);
            Fl::flush();
        }
        w.make_current();
        w.flush();
        uchar* rgb = fl_read_image(nullptr, 0, 0, w.w(), w.h());
        const bool ok = rgb != nullptr && WritePng(path, rgb, w.w(), w.h());
        delete[] rgb;
        return ok;
    }

    // A person's hand, done as the window manager would do it to the real
    // window; the model then learns it exactly as from a person.
    void MoveByHand(WindowPtr window, Point topLeft) override {
        ModelWindow* w = Shown(window);
        if (w == nullptr) return ui::Driver::MoveByHand(window, topLeft);
        w->position(topLeft.h, topLeft.v - w->barHeight());
        Settle();
        w->ReadBackPlace();
    }

    void ResizeByHand(WindowPtr window, std::int16_t width, std::int16_t height) override {
        ModelWindow* w = Shown(window);
        if (w == nullptr) return ui::Driver::ResizeByHand(window, width, height);
        w->size(width, height + w->barHeight());
        Settle();
        w->ReadBackFrame();
    }

    // Maximizing: the window manager records the state and gives the window
    // its work area; restoring: the state goes and the earlier place returns.
    void ZoomByHand(WindowPtr window) override {
        ModelWindow* w = Shown(window);
        if (w == nullptr) return ui::Driver::ZoomByHand(window);
        const bool maximize = !w->Maximized();
        w->MarkMaximized(maximize);
        int x = 0, y = 0, width = 0, height = 0;
        if (maximize) {
            Fl::screen_work_area(x, y, width, height, 0);
        } else {
            const Rect& before = window->zoomed ? window->zoomedFrom : window->content;
            x = before.left;
            y = before.top - w->barHeight();
            width = before.width();
            height = before.height() + w->barHeight();
        }
        w->resize(x, y, width, height);
        Settle();
        w->ReadBackFrame();
    }

private:
    ModelWindow* Shown(WindowPtr window) {
        if (!Display()) return nullptr;
        dirty_.insert(window);
        SyncDirty();
        auto it = windows_.find(window);
        return it != windows_.end() && it->second->shown() ? it->second.get() : nullptr;
    }

    // Lets the X server and FLTK finish what was asked of them.
    static void Settle() {
        Fl::flush();
        XSync(fl_display, False);
        Fl::check();
    }

    // FLTK opens the display once a process: a later driver uses the same connection.
    static bool Display() {
        static bool displayChecked_ = false, displayOk_ = false;
        if (displayChecked_) return displayOk_;
        displayChecked_ = true;
        const char* name = std::getenv("DISPLAY");
        ::Display* probe = name != nullptr && *name != '\0' ? XOpenDisplay(nullptr) : nullptr;
        if (probe == nullptr) {
            std::fprintf(stderr, "kivo: no display; windows are not shown (as with --ui headless)\n");
            return displayOk_ = false;
        }
        // FLTK takes this connection: closing it first could reset the
        // server (its last client gone) just as FLTK connects.
        fl_open_display(probe);
        Fl_Window::default_xclass(ProgramName());
        Fl::visible_focus(0);
        Fl::scheme("gtk+");
        return displayOk_ = true;
    }

    void SyncDirty() {
        while (!dirty_.empty()) {
            const WindowPtr w = *dirty_.begin();
            dirty_.erase(dirty_.begin());
            if (!IsWindow(w)) continue;
            auto& window = windows_[w];
            if (!window) window = std::make_unique<ModelWindow>(w);
            window->Sync();
        }
    }

    std::map<WindowPtr, std::unique_ptr<ModelWindow>> windows_;
    std::set<WindowPtr> dirty_;
    int printed_ = 0;
};

}  // namespace

std::unique_ptr<ui::Driver> MakeWindowDriver() { return std::make_unique<WindowDriver>(); }

}  // namespace tb::fltk

extern "C" __attribute__((visibility("default"))) tb::ui::Driver* KivoMakeWindowDriver() {
    return tb::fltk::MakeWindowDriver().release();
}
