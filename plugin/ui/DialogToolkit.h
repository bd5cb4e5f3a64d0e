// The dialog toolkit every dialog of the plug-in shares: opening a dialog
// (with the variant rule) and centring it, reading and writing items,
// enabling and flashing buttons, the list font and the cursor. The standard
// filter, the two alerts and lists in user items have files of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolbox/Controls.h"
#include "toolbox/Dialogs.h"

namespace kivo {

struct PluginContext;

// A dialog number n opens template n + 100 when that exists.
inline constexpr std::int16_t kDialogVariantOffset = 100;

// Item numbers every dialog gives its two buttons.
inline constexpr std::int16_t kOkItem = 1;
inline constexpr std::int16_t kCancelItem = 2;

// Highlight values of EnableItem.
inline constexpr std::int16_t kItemEnabled = tb::kControlEnabled;    // 0
inline constexpr std::int16_t kItemDisabled = tb::kControlInactive;  // 255

// Item kinds as the toolkit tests them (the item type masked with 0x7C).
inline constexpr std::int16_t kItemKindMask = 0x7C;

// Ticks a flashed button stays highlighted (1/5 second).
inline constexpr std::int32_t kFlashTicks = 12;

// Creates dialog `number` (or its variant number + 100) in front of all
// windows, invisible, with the picture colour hook. nullptr when neither
// template exists.
tb::DialogPtr OpenDialog(std::int16_t number);

// Moves the dialog, without bringing it to the front: centred horizontally
// on the main screen and a third of the free height down below the menu
// bar; a direction without room keeps the dialog's position.
void CentreDialog(tb::DialogPtr dialog);

// The same rule on alert `alert`'s rectangle, on the whole screen.
void CentreAlert(std::int16_t alert);

// Items.
tb::Rect GetItemBox(tb::DialogPtr dialog, std::int16_t item);
void SetItemBox(tb::DialogPtr dialog, std::int16_t item, const tb::Rect& box);
void RedrawItem(tb::DialogPtr dialog, std::int16_t item);
// A control's value; a text item's text in decimal (the whole text selected).
void SetItemNumber(tb::DialogPtr dialog, std::int16_t item, std::int32_t number);
// A control's value; a text item's text read as a decimal number (0 when it is none).
std::int32_t GetItemNumber(tb::DialogPtr dialog, std::int16_t item);
tb::ControlHandle GetItemControl(tb::DialogPtr dialog, std::int16_t item);  // nullptr for other items
bool IsItemEnabled(tb::DialogPtr dialog, std::int16_t item);   // a control whose highlight is not 255
void EnableItem(tb::DialogPtr dialog, std::int16_t item, std::int16_t highlight);  // controls only
inline void EnableItemIf(tb::DialogPtr dialog, std::int16_t item, bool enabled) {
    EnableItem(dialog, item, enabled ? kItemEnabled : kItemDisabled);
}
// An enabled button is highlighted for 12 ticks; false when it is disabled.
bool FlashButton(tb::DialogPtr dialog, std::int16_t item);
void SetItemText(tb::DialogPtr dialog, std::int16_t item, std::string_view text);
std::string GetItemText(tb::DialogPtr dialog, std::int16_t item);
void SetUserItemProc(tb::DialogPtr dialog, std::int16_t item, tb::UserItemProc proc);
// A control's value (check box, pop-up) and the menu of a pop-up.
std::int16_t GetItemValue(tb::DialogPtr dialog, std::int16_t item);
void SetItemValue(tb::DialogPtr dialog, std::int16_t item, std::int16_t value);
tb::MenuHandle GetItemMenu(tb::DialogPtr dialog, std::int16_t item);

// Font 3 in size 9, or the system font in its default size on a system
// with a two-byte script; in the current port.
void SetListFont(const PluginContext& context);

// Cursors: 0 or 1 the arrow, 2 the text beam, 3 busy, 4 the cross hair,
// any other kind hides the cursor.
void SetCursorKind(std::int16_t kind);
inline void ShowBusyCursor() { SetCursorKind(3); }
inline void ShowArrowCursor() { SetCursorKind(0); }

// The modal dialog pattern's frame: remembers the drawing port, opens the
// dialog (variant rule), centres it and makes it the port; at the end of
// its scope disposes of the dialog and restores the port. The caller sets
// the items, shows the dialog and runs the loop.
class ModalDialogScope {
public:
    explicit ModalDialogScope(std::int16_t number);
    ~ModalDialogScope();
    ModalDialogScope(const ModalDialogScope&) = delete;
    ModalDialogScope& operator=(const ModalDialogScope&) = delete;

    tb::DialogPtr dialog() const { return dialog_; }
    explicit operator bool() const { return dialog_ != nullptr; }
    void Show() const;
    // One pass of the modal loop with the standard filter (or `filter`);
    // answers the item hit (0 for an event the filter handled itself).
    std::int16_t NextItem(tb::ModalFilterProc filter = nullptr) const;

private:
    tb::GrafPtr savedPort_;
    tb::DialogPtr dialog_;
};

}  // namespace kivo
