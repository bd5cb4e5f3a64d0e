// The standard filter: keys for the two buttons, updates with the default
// button's outline, and the last click.
#include "plugin/ui/StandardFilter.h"

#include "plugin/ui/DialogToolkit.h"

namespace kivo {

namespace {

constexpr char kPeriod = '.';
constexpr std::int16_t kOutlinePen = 3;
constexpr std::int16_t kOutlineGap = 4;
constexpr std::int16_t kOutlineCorner = 16;
constexpr std::int16_t kHandledWithoutItem = 0;

LastClick gLastClick;  // the filter receives no context: the toolkit keeps it

void RememberClick(tb::DialogPtr dialog, const tb::EventRecord& event) {
    const tb::GrafPtr saved = tb::GetPort();
    tb::SetPort(dialog);
    tb::Point where = event.where;
    tb::GlobalToLocal(&where);
    tb::SetPort(saved);
    gLastClick = {where, event.modifiers, event.when};
}

// Return/Enter (item 1), Escape and Command-period (item 2): the button
// flashes and ends the dialog; a disabled one swallows the key.
bool PressButton(tb::DialogPtr dialog, std::int16_t item, tb::EventRecord* event, std::int16_t* itemHit) {
    if (!IsItemEnabled(dialog, item)) {
        event->what = tb::nullEvent;
        return false;
    }
    *itemHit = item;
    FlashButton(dialog, item);
    return true;
}

bool FilterKey(tb::DialogPtr dialog, tb::EventRecord* event, std::int16_t* itemHit) {
    const char key = static_cast<char>(event->message & tb::charCodeMask);
    if (key == tb::kReturnChar || key == tb::kEnterChar) return PressButton(dialog, kOkItem, event, itemHit);
    if (IsCancelKey(*event)) return PressButton(dialog, kCancelItem, event, itemHit);
    return false;
}

void Redraw(tb::DialogPtr dialog) {
    tb::BeginUpdate(dialog);
    DrawDefaultButtonOutline(dialog);
    tb::UpdateDialog(dialog);
    tb::EndUpdate(dialog);
}

}  // namespace

const LastClick& LastDialogClick() { return gLastClick; }

bool IsCancelKey(const tb::EventRecord& event) {
    const char key = static_cast<char>(event.message & tb::charCodeMask);
    return key == tb::kEscapeChar || (key == kPeriod && (event.modifiers & tb::cmdKey) != 0);
}

bool StandardFilter(tb::DialogPtr dialog, tb::EventRecord* event, std::int16_t* itemHit) {
    switch (event->what) {
        case tb::mouseDown:
        case tb::mouseUp:
            RememberClick(dialog, *event);
            return false;
        case tb::keyDown:
            return FilterKey(dialog, event, itemHit);
        case tb::updateEvt:
            if (event->message != reinterpret_cast<std::uintptr_t>(dialog)) return false;  // another window's
            Redraw(dialog);
            *itemHit = kHandledWithoutItem;
            return true;
        default:
            return false;
    }
}

void DrawDefaultButtonOutline(tb::DialogPtr dialog) {
    const tb::GrafPtr savedPort = tb::GetPort();
    tb::SetPort(dialog);
    tb::PenState savedPen;
    tb::GetPenState(&savedPen);
    tb::PenSize(kOutlinePen, kOutlinePen);
    tb::Rect outline = GetItemBox(dialog, kOkItem);
    tb::InsetRect(&outline, -kOutlineGap, -kOutlineGap);
    tb::FrameRoundRect(outline, kOutlineCorner, kOutlineCorner);
    tb::SetPenState(savedPen);
    tb::SetPort(savedPort);
}

}  // namespace kivo
