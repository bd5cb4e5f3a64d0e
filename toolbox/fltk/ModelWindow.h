// One FLTK window showing one window of the model: a canvas that draws the
// model's texts, pictures, user items, lists, text areas and recorded
// drawing, native widgets for controls and editable texts, and a menu bar
// for document windows. A person's actions become events in the model's
// queue; the widgets then show the model's state again at the next Sync.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/Model.h"

class Fl_Menu_Bar;
class Fl_Scrollbar;
class Fl_Widget;

namespace tb::fltk {

class ItemInput;
class Canvas;

class ModelWindow : public Fl_Double_Window {
public:
    explicit ModelWindow(WindowPtr window);
    ~ModelWindow() override;

    void Sync();                          // widgets, title, place and visibility from the model
    void ReadBackPlace();                 // a person moved the window: the model follows
    // A person resized or zoomed the window (its window manager, the size
    // grip): the program's loop gets the new frame as an event.
    void ReadBackFrame();
    // Records the window as maximized or not, as a window manager does.
    void MarkMaximized(bool maximized);
    bool Maximized();
    WindowPtr model() const { return model_; }
    int barHeight() const { return barHeight_; }

    // Events from a person, into the model's queue.
    Point Global(int x, int y) const;     // FLTK window coordinates to screen
    void PushMouse(EventKind what, int x, int y, std::uint16_t modifiers, QueuedEvent extra = {});
    void PushClick(const Rect& localBox, QueuedEvent extra = {});
    // The mouse wheel turned `notches` (down positive) over local x, y; false when nothing there scrolls.
    bool WheelAt(int x, int y, int notches);
    bool PushKeyFromEvent();              // the FLTK key event as a keyDown; false when it has no character
    void MarkDirty();
    // Ctrl+V: the desktop's clipboard becomes the scrap, then the key goes to the model.
    void PasteFromDesktop();
    void PushKey(char key, std::uint16_t modifiers);  // a key-down for the model

    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;

private:
    struct MenuEntry {
        std::string path;
        int shortcut = 0, flags = 0;
        std::int32_t choice = 0;  // menu << 16 | item
        friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
    };
    std::vector<MenuEntry> MenuEntries();
    ControlRecord* ScrollBarBeside(const Rect& view) const;
    void SyncTitle();
    void SyncControls();
    void SyncScrollBar(Fl_Scrollbar& bar, const ControlRecord& c);
    void SyncInputs();
    void SyncFocus();
    void SyncPrimarySelection();
    void SyncMenuBar();
    Fl_Widget* MakeControlWidget(ControlRecord* control);

    WindowPtr model_;
    int barHeight_ = 0;
    Canvas* canvas_ = nullptr;
    Fl_Menu_Bar* bar_ = nullptr;
    std::map<ControlRecord*, Fl_Widget*> controls_;
    std::map<std::int16_t, ItemInput*> inputs_;
    std::set<std::int32_t> switches_;     // menu items (menu << 16 | item) that have carried a check mark
    std::vector<MenuEntry> menuEntries_;  // what the menu bar shows
    std::string primary_;                 // the text last made the primary selection
    int placedX_ = -1, placedY_ = -1;
    int syncedW_ = -1, syncedH_ = -1;     // the size Sync last gave the window
    bool awaitingPaste_ = false;
};

// Translates the current FLTK key event: the character (host character set)
// and the modifiers; false for keys without a character (shift alone, ...).
bool KeyFromEvent(char* key, std::uint16_t* modifiers);
std::uint16_t ModifiersFromEvent();

}  // namespace tb::fltk
