// The interface between the dialog manager (one model of windows, dialogs,
// items, lists, text areas and menus) and a driver that shows that model:
// the headless driver (nothing shown) or the window driver (FLTK). A driver
// reads the model, draws it, and turns a person's actions into events in
// the model's queue; it never decides what a dialog does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolbox/Cursors.h"
#include "toolbox/Quickdraw.h"
#include "toolbox/Windows.h"

namespace tb::ui {

// One drawing call as recorded on a port (window coordinates).
struct DrawOp {
    enum class Kind : std::uint8_t { Text, Line, Erase, Paint, Invert, Frame, FrameRound, Picture };
    Kind kind = Kind::Text;
    Rect rect;                  // rectangle ops and pictures; Line: (left, top) to (right, bottom)
    Point pen;                  // Text: where the base line starts
    TextStyle style;            // Text: font, size, face, colour
    RGBColor fore{}, back{0xFFFF, 0xFFFF, 0xFFFF};
    std::int16_t penWidth = 1, penHeight = 1, ovalWidth = 0, ovalHeight = 0;
    std::string text;           // host character set
    std::shared_ptr<const PixelMap> picture;
};
using DisplayList = std::vector<DrawOp>;

struct PrintedDocument {
    Rect page;                          // printable area, 72 dots an inch
    std::vector<DisplayList> pages;     // what was drawn on each page
    std::string text;                   // the text, as PrintedTexts keeps it
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual std::string Name() const = 0;
    virtual bool Headless() const = 0;

    // Metrics of text in a style (host character set).
    virtual std::int16_t TextWidth(const TextStyle& style, std::string_view text) = 0;
    virtual FontInfo Metrics(const TextStyle& style) = 0;
    // The screen (before any override by SetScreen).
    virtual Rect Screen() = 0;
    virtual std::int16_t MenuBarHeight() = 0;

    // The model changed what a window shows (created, shown, hidden, moved,
    // items, texts, lists, drawing): show it when convenient.
    virtual void WindowChanged(WindowPtr window) = 0;
    // The window is about to be disposed of: forget it.
    virtual void WindowDisposed(WindowPtr window) = 0;
    virtual void MenuBarChanged() {}
    // Lets a person act for up to `ticks` ticks (0: only what is pending);
    // their actions become events in the model's queue. Returns at once
    // when one arrived.
    virtual void Pump(std::uint32_t ticks) = 0;

    virtual void Beep() {}
    virtual void CursorChanged(CursorKind) {}
    virtual void ScrapChanged(const std::string&) {}
    // A real file dialog titled with its prompt, its top left at `where` on
    // the screen (nullopt: centred); nullopt when cancelled (headless: always).
    virtual std::optional<std::string> ChooseFile(bool save, const std::string& prompt,
                                                  const std::string& defaultName, const std::string& pattern,
                                                  std::optional<Point> where) = 0;
    // The page set-up and print dialogs of a person; headless: confirmed.
    virtual bool ConfirmPrinting(bool pageSetup) = 0;
    virtual void DocumentPrinted(const PrintedDocument&) {}
    virtual bool Screenshot(WindowPtr, const std::string&) { return false; }

    // A person's hand on a window's frame (a script stands in for one):
    // moving the window, dragging its size to width by height, its zoom box.
    // By default the model gets what a window system would report; the
    // window driver acts on the real window and reports what happened to it.
    virtual void MoveByHand(WindowPtr window, Point topLeft);
    virtual void ResizeByHand(WindowPtr window, std::int16_t width, std::int16_t height);
    virtual void ZoomByHand(WindowPtr window);
};

}  // namespace tb::ui
