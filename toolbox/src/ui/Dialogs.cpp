// Dialogs in the model: creation from templates, items and their texts,
// user items' drawing, and the modal loop that takes the next event for the
// front dialog (from a person through the driver, or from a script), lets
// the filter see it first and turns the rest into item hits.
#include <algorithm>
#include <utility>

#include "Model.h"
#include "TemplateFormat.h"
#include "toolbox/Alerts.h"
#include "toolbox/Scrap.h"

namespace tb {
namespace {

constexpr std::int16_t kWholeText = 32767;
constexpr std::uint32_t kPumpTicks = 6;  // how long the window driver waits for a person per pass
constexpr std::int16_t kCancelItem = 2;
constexpr std::int16_t kFirstButton = 1;

// Masks off the high bit of the kind. ItemEnabled tests itemDisable on the unmasked kind instead.
std::int16_t BaseKind(const DialogItem& item) { return static_cast<std::int16_t>(item.t.kind & 0x7F); }
bool IsControlKind(std::int16_t kind) { return (kind & ctrlItem) != 0 && kind < statText; }

// The three standard kinds fix their own control type; for the others the template's procID
// decides.
std::int16_t ControlProcFor(const DialogItemTemplate& t) {
    switch (t.kind & 0x7F) {
        case ctrlItem | btnCtrl: return pushButProc;
        case ctrlItem | chkCtrl: return checkBoxProc;
        case ctrlItem | radCtrl: return radioButProc;
        default: return t.procID;
    }
}

void MakeItems(WindowPtr d, const std::vector<DialogItemTemplate>& items) {
    // Item numbers start at 1, so item n sits at index n - 1 of d->items.
    std::int16_t number = 0;
    for (const auto& t : items) {
        ++number;
        DialogItem item;
        item.t = t;
        // The item is added before its control is made and stays even if NewControl fails;
        // otherwise the later items would be numbered differently from the template.
        d->items.push_back(std::move(item));
        if (!IsControlKind(static_cast<std::int16_t>(t.kind & 0x7F))) continue;
        const std::int16_t proc = ControlProcFor(t);
        const bool resCtrlItem = (t.kind & 0x7F) == (ctrlItem | resCtrl);
        // Only a resource control takes value and range from the template; the others start at 0
        // in a range of 0 to 1. For a pop-up menu t.min reaches NewControl as the menu ID.
        ControlHandle c = NewControl(d, t.box, t.text, true, resCtrlItem ? t.value : 0, resCtrlItem ? t.min : 0,
                                     resCtrlItem ? t.max : 1, proc, 0);
        if (c != nullptr) c->item = number;
        d->items.back().control = c;
    }
    // The first editable text gets the keyboard focus with all its text selected, so the first key
    // typed replaces it. In a dialog without one the focus stays as it was.
    for (std::size_t i = 0; i < d->items.size(); ++i)
        if (BaseKind(d->items[i]) == editText) {
            d->focusItem = static_cast<std::int16_t>(i + 1);
            d->items[i].selStart = 0;
            d->items[i].selEnd = static_cast<std::int16_t>(d->items[i].t.text.size());
            break;
        }
}

// An item with a control must pass two tests: its own flags, and the control's visibility and
// highlight.
bool ItemEnabled(const DialogItem& item) {
    if (item.hidden || (item.t.kind & itemDisable) != 0) return false;
    if (item.control != nullptr) return item.control->hilite != kControlInactive && item.control->visible;
    return true;
}

// The lowest-numbered item wins where boxes overlap, unlike FindControl, which takes the last
// control. Disabled items are found too, so they shield whatever lies behind them.
std::int16_t ItemAt(WindowPtr d, Point local) {
    for (std::size_t i = 0; i < d->items.size(); ++i)
        if (!d->items[i].hidden && PtInRect(local, d->items[i].t.box)) return static_cast<std::int16_t>(i + 1);
    return 0;
}

// The most characters an editable text holds.
constexpr std::size_t kMaxItemText = 255;

// An editable text's selection, within its text.
std::pair<std::size_t, std::size_t> ClampedSelection(const DialogItem& item) {
    // The start is clamped first and then bounds the end, so the result is in order. With 3
    // characters, a stored 5 and 1 become 3 and 3.
    const int size = static_cast<int>(item.t.text.size());
    const int start = std::clamp<int>(item.selStart, 0, size);
    return {static_cast<std::size_t>(start), static_cast<std::size_t>(std::clamp<int>(item.selEnd, start, size))};
}

// A key typed into the focused editable text.
void TypeIntoItem(DialogItem& item, char key) {
    std::string& text = item.t.text;
    auto [start, end] = ClampedSelection(item);
    switch (key) {
        case kBackspaceChar:
            // With nothing selected the range is widened by one character to the left, so the same
            // erase serves both cases. At the start of the text it stays empty and nothing is
            // erased.
            if (start == end && start > 0) --start;
            text.erase(start, end - start);
            end = start;
            break;
        case kDeleteChar:
            if (start == end && end < text.size()) ++end;
            text.erase(start, end - start);
            end = start;
            break;
        // An arrow first collapses a selection to the edge on its side; only a bare caret moves by
        // one character.
        case kLeftArrowChar: start = end = start == end && start > 0 ? start - 1 : start; break;
        case kRightArrowChar: start = end = start == end && end < text.size() ? end + 1 : end; break;
        default:
            // The cast keeps characters from 128 up, which would be negative where char is signed.
            // A full text still accepts a key when a selection makes room: 255 characters with 1
            // selected count as 254.
            if (static_cast<unsigned char>(key) < 32 || text.size() - (end - start) >= kMaxItemText) return;
            text.replace(start, end - start, 1, key);
            start = end = start + 1;
            break;
    }
    item.selStart = static_cast<std::int16_t>(start);
    item.selEnd = static_cast<std::int16_t>(end);
}

// What a paste puts into a one-line text: its first line, without control characters.
std::string OneLine(std::string_view text) {
    // For example "ab", a tab, "c", a return and "d" give "abc".
    std::string line;
    for (char c : text) {
        if (c == kReturnChar || c == '\n') break;
        if (static_cast<unsigned char>(c) >= 32) line += c;
    }
    return line;
}

// Tells ModalDialog how to go on: None drops the key, Unchanged redraws and keeps looping, and
// Changed redraws and returns the item as hit.
enum class EditResult { None, Changed, Unchanged };

// The editing commands of a text item: Command-X, -C, -V and -A. A masked
// item never gives its characters to the clipboard (cut and copy beep).
EditResult EditItemText(DialogItem& item, char key) {
    std::string& text = item.t.text;
    const auto [start, end] = ClampedSelection(item);
    switch (key) {
        case 'x': case 'X':
        case 'c': case 'C':
            if (item.masked) {
                SysBeep(1);
                return EditResult::Unchanged;
            }
            // Cutting or copying an empty selection leaves the clipboard as it was.
            if (start == end) return EditResult::Unchanged;
            PutScrapText(std::string_view(text).substr(start, end - start));
            if (key == 'c' || key == 'C') return EditResult::Unchanged;
            text.erase(start, end - start);
            item.selStart = item.selEnd = static_cast<std::int16_t>(start);
            return EditResult::Changed;
        case 'v': case 'V': {
            // The selected characters count as free room, since the paste replaces them: 250
            // characters with 10 selected leave 15. OneLine runs before the cut, so dropped
            // control characters use up none of it.
            const std::size_t room = kMaxItemText - (text.size() - (end - start));
            const std::string pasted = OneLine(GetScrapText()).substr(0, room);
            text.replace(start, end - start, pasted);
            item.selStart = item.selEnd = static_cast<std::int16_t>(start + pasted.size());
            return EditResult::Changed;
        }
        case 'a': case 'A':
            item.selStart = 0;
            item.selEnd = static_cast<std::int16_t>(text.size());
            return EditResult::Unchanged;
        default: return EditResult::None;
    }
}

// A check box a person can reach with Tab and toggle with Space.
bool IsFocusableCheckBox(const DialogItem& item) {
    const ControlRecord* c = item.control;
    return c != nullptr && c->procID == checkBoxProc && c->visible && c->hilite != kControlInactive && !item.hidden &&
           ItemEnabled(item);
}

// Tab: the next editable text or check box in item order (Shift+Tab: the one before).
void MoveFocus(WindowPtr d, bool backwards) {
    const auto n = static_cast<std::int16_t>(d->items.size());
    // The last step comes back to the current item, so Tab in a dialog's only editable text
    // selects it all again. A dialog without items skips the loop.
    for (std::int16_t step = 1; step <= n; ++step) {
        // Adding n before the second remainder is needed because % keeps the sign in C++. With 5
        // items, focus on 1 and going backwards, -1 % 5 is -1, then 4, which is item 5.
        std::int16_t i = static_cast<std::int16_t>(((d->focusItem - 1 + (backwards ? -step : step)) % n + n) % n + 1);
        const DialogItem& item = d->items[static_cast<std::size_t>(i - 1)];
        if (BaseKind(item) == editText && !item.hidden) {
            // SelectDialogItemText cuts kWholeText to the text's real length.
            SelectDialogItemText(d, i, 0, kWholeText);
            return;
        }
        if (IsFocusableCheckBox(item)) {
            d->focusItem = i;
            M().Changed(d);
            return;
        }
    }
}

// The next event meant for dialog `d`: queued for it (or for nobody), or its update.
std::optional<QueuedEvent> TakeDialogEvent(WindowPtr d) {
    Model& m = M();
    for (auto it = m.queue.begin(); it != m.queue.end(); ++it) {
        // Keys and mouse events may come without a target and then go to the dialog that asks.
        // Update and activate events name their window in `message`. The rest stay queued in their
        // order.
        const bool forUs = it->target == d ||
                           (it->target == nullptr && (it->event.what == keyDown || it->event.what == autoKey ||
                                                      it->event.what == mouseDown || it->event.what == mouseUp)) ||
                           ((it->event.what == updateEvt || it->event.what == activateEvt) &&
                            it->event.message == reinterpret_cast<std::uintptr_t>(d));
        if (!forUs) continue;
        QueuedEvent q = *it;
        m.queue.erase(it);
        return q;
    }
    // Reached only when nothing queued fits, so waiting keys and clicks are handled before a
    // redraw.
    if (d->needsUpdate) return UpdateEventFor(d);
    return std::nullopt;
}

bool IsButton(WindowPtr d, std::int16_t item) {
    const DialogItem* i = ItemOf(d, item);
    return i != nullptr && BaseKind(*i) == (ctrlItem | btnCtrl);
}

// The item a dialog ends with when nobody (or nothing more) answers it.
std::int16_t CancelItem(WindowPtr d, bool scriptEnded) {
    // A plain dialog answers item 2 without checking that it exists. An alert answers item 1,
    // unless a script ended it and item 2 is a push button.
    if (d->tag != WindowKindTag::Alert) return kCancelItem;
    return scriptEnded && IsButton(d, kCancelItem) ? kCancelItem : kFirstButton;
}

// Default handling of a mouse down on an enabled item; returns the item hit.
std::int16_t ClickItem(WindowPtr d, std::int16_t hit, const QueuedEvent& q) {
    DialogItem& item = d->items[static_cast<std::size_t>(hit - 1)];
    if (item.control != nullptr && item.control->procID == popupMenuProc && q.popupChoice) {
        const std::int16_t choice = *q.popupChoice;
        // A choice that is disabled in the menu leaves the value alone, yet the item still counts
        // as hit.
        if (IsMenuItemEnabled(item.control->menu, choice)) SetControlValue(item.control, choice);
    }
    // A click that moves the focus puts the caret at the end of the text. A click on the text
    // already in focus keeps its selection.
    if (BaseKind(item) == editText && d->focusItem != hit) {
        d->focusItem = hit;
        item.selStart = item.selEnd = static_cast<std::int16_t>(item.t.text.size());
        M().Changed(d);
    }
    return hit;
}

// An alert's first button carries the default outline: a 3-pixel frame with
// rounded corners 4 pixels outside it.
void DrawDefaultOutline(WindowPtr d) {
    const DialogItem* first = ItemOf(d, kFirstButton);
    if (first == nullptr || !IsButton(d, kFirstButton)) return;
    // The caller's port and the dialog's pen are both put back at the end. The pen belongs to the
    // port, so it is read after SetPort and restored before the old port returns.
    const GrafPtr saved = GetPort();
    SetPort(d);
    PenState pen;
    GetPenState(&pen);
    Rect r = first->t.box;
    // A negative inset grows the box by 4 on each side. The 3-pixel frame is drawn inside that,
    // which leaves a 1-pixel gap around the button.
    InsetRect(&r, -4, -4);
    PenSize(3, 3);
    FrameRoundRect(r, 16, 16);
    SetPenState(pen);
    SetPort(saved);
}

}  // namespace

DialogPtr GetNewDialog(std::int16_t id, WindowPtr behind, std::int16_t requestedId) {
    DialogTemplate t;
    std::vector<DialogItemTemplate> items;
    if (!GetDialogTemplate(id, &t, &items)) return nullptr;
    // Created hidden, so that the items are in place before ShowWindow runs for a template marked
    // visible.
    WindowPtr d = NewWindow(t.bounds, t.title, false, t.procID, behind, t.goAway, t.refCon);
    if (d == nullptr) return nullptr;
    d->tag = WindowKindTag::Dialog;
    d->templateId = id;
    // Keeps the number the caller first asked for when another template stands in for it; 0 means
    // they are the same.
    d->requestedId = requestedId != 0 ? requestedId : id;
    MakeItems(d, items);
    if (t.visible) ShowWindow(d);
    M().Changed(d);
    return d;
}

// Builds an alert's dialog (ParamText already put into its texts by the caller).
DialogPtr NewAlertDialog(std::int16_t alertId, const Rect& bounds, const std::vector<DialogItemTemplate>& items) {
    WindowPtr d = NewWindow(bounds, "", false, dBoxProc, kInFront, false, 0);
    if (d == nullptr) return nullptr;
    d->tag = WindowKindTag::Alert;
    d->templateId = d->requestedId = d->alertId = alertId;
    MakeItems(d, items);
    return d;
}

void DisposeDialog(DialogPtr dialog) { DisposeWindow(dialog); }

// Alerts count as dialogs here too.
bool IsDialog(WindowPtr window) { return M().IsLive(window) && window->tag != WindowKindTag::Document; }
std::int16_t GetDialogNumber(DialogPtr dialog) { return IsDialog(dialog) ? dialog->templateId : 0; }
std::int16_t GetDialogRequestedNumber(DialogPtr dialog) { return IsDialog(dialog) ? dialog->requestedId : 0; }

std::int16_t CountDITL(DialogPtr dialog) {
    return IsDialog(dialog) ? static_cast<std::int16_t>(dialog->items.size()) : 0;
}

// Each output is optional, and a missing item sets those given to zero, nullptr or an empty box.
void GetDialogItem(DialogPtr dialog, std::int16_t item, std::int16_t* kind, ControlHandle* control, Rect* box) {
    const DialogItem* i = ItemOf(dialog, item);
    if (kind != nullptr) *kind = i ? i->t.kind : 0;
    if (control != nullptr) *control = i ? i->control : nullptr;
    if (box != nullptr) *box = i ? i->t.box : Rect{};
}

ControlHandle GetDialogItemControl(DialogPtr dialog, std::int16_t item) {
    const DialogItem* i = ItemOf(dialog, item);
    return i ? i->control : nullptr;
}

void SetDialogItemRect(DialogPtr dialog, std::int16_t item, const Rect& box) {
    DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr) return;
    i->t.box = box;
    // ItemAt tests the item's box and FindControl the control's bounds, so both have to move
    // together.
    if (i->control != nullptr) i->control->bounds = box;
    M().Changed(dialog);
}

void SetDialogItemKind(DialogPtr dialog, std::int16_t item, std::int16_t kind) {
    DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr) return;
    // Only the stored kind changes: no control is made or removed to match it.
    i->t.kind = kind;
    M().Changed(dialog);
}

void HideDialogItem(DialogPtr dialog, std::int16_t item) {
    DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr) return;
    i->hidden = true;
    // The control is hidden along with its item, because FindControl looks only at the control's
    // own flag.
    if (i->control != nullptr) i->control->visible = false;
    M().Changed(dialog);
}

void ShowDialogItem(DialogPtr dialog, std::int16_t item) {
    DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr) return;
    i->hidden = false;
    if (i->control != nullptr) i->control->visible = true;
    M().Changed(dialog);
}

std::string GetDialogItemText(DialogPtr dialog, std::int16_t item) {
    const DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr) return {};
    // An item with a control keeps its live text in the control's title; t.text then holds just
    // what the template said. SetDialogItemText writes by the same rule.
    return i->control != nullptr ? i->control->title : i->t.text;
}

void SetDialogItemText(DialogPtr dialog, std::int16_t item, std::string_view text) {
    DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr) return;
    if (i->control != nullptr) {
        SetControlTitle(i->control, text);
        return;
    }
    i->t.text = std::string(text.substr(0, kMaxItemText));
    // The old selection could lie beyond the new text, so it is replaced by a caret at the end.
    i->selStart = i->selEnd = static_cast<std::int16_t>(i->t.text.size());
    M().Changed(dialog);
}

void SelectDialogItemText(DialogPtr dialog, std::int16_t item, std::int16_t start, std::int16_t end) {
    DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr || BaseKind(*i) != editText) return;
    const auto len = static_cast<std::int16_t>(i->t.text.size());
    dialog->focusItem = item;
    i->selStart = std::clamp<std::int16_t>(start, 0, len);
    // The end is held between the clamped start and the length: 2 and 32767 on 5 characters select
    // 2 to 5.
    i->selEnd = std::clamp<std::int16_t>(end, i->selStart, len);
    M().Changed(dialog);
}

std::int16_t GetDialogKeyboardFocusItem(DialogPtr dialog) { return IsDialog(dialog) ? dialog->focusItem : 0; }

void GetDialogItemSelection(DialogPtr dialog, std::int16_t item, std::int16_t* start, std::int16_t* end) {
    const DialogItem* i = ItemOf(dialog, item);
    if (start != nullptr) *start = i ? i->selStart : 0;
    if (end != nullptr) *end = i ? i->selEnd : 0;
}

void SetDialogItemMasked(DialogPtr dialog, std::int16_t item, bool masked) {
    DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr) return;
    // The characters themselves stay in t.text, so GetDialogItemText still returns them.
    i->masked = masked;
    M().Changed(dialog);
}

bool IsDialogItemMasked(DialogPtr dialog, std::int16_t item) {
    const DialogItem* i = ItemOf(dialog, item);
    return i != nullptr && i->masked;
}

void SetUserItemProc(DialogPtr dialog, std::int16_t item, UserItemProc proc) {
    DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr) return;
    i->proc = proc;
    // With this set, TakeDialogEvent produces an update once the queue has nothing for the dialog,
    // and that update runs the new procedure.
    dialog->needsUpdate = true;
}

void SetDialogPictureHook(DialogPtr dialog, PictureHook hook) {
    if (IsDialog(dialog)) dialog->pictureHook = hook;
}

void DrawUserItem(WindowPtr dialog, std::int16_t item) {
    DialogItem* i = ItemOf(dialog, item);
    if (i == nullptr || i->proc == nullptr || i->hidden) return;
    Model& m = M();
    const GrafPtr savedPort = m.currentPort;
    DisplayList* savedTarget = m.recording;
    // A copy of the port's state, put back after the call, so pen or text settings made by one
    // item's procedure do not carry over to the next.
    const PortState savedState = dialog->port;
    // Recording into an empty list makes the new drawing replace the item's old one instead of
    // adding to it.
    DisplayList fresh;
    m.currentPort = dialog;
    m.recording = &fresh;
    i->proc(dialog, item);
    m.recording = savedTarget;
    m.currentPort = savedPort;
    dialog->port = savedState;
    // The item is looked up again because the procedure may have changed the dialog's items, which
    // would leave `i` stale.
    if (DialogItem* again = ItemOf(dialog, item)) again->drawing = std::move(fresh);
}

void RedrawDialogItems(DialogPtr dialog) {
    for (std::size_t i = 0; i < dialog->items.size(); ++i) {
        DialogItem& item = dialog->items[i];
        if (BaseKind(item) == picItem && item.t.resourceId != 0) {
            const auto bytes = detail::LoadResourceBytes(detail::kPictureType, item.t.resourceId);
            // A picture that is missing or cannot be decoded leaves the item's earlier picture in
            // place.
            if (auto pixels = bytes ? detail::DecodePicture(*bytes) : std::nullopt) {
                // The hook gets the decoded pixels before they are stored with the item.
                if (dialog->pictureHook != nullptr) dialog->pictureHook(dialog, *pixels);
                item.picture = std::make_shared<const PixelMap>(std::move(*pixels));
            }
        }
        if (item.proc != nullptr) DrawUserItem(dialog, static_cast<std::int16_t>(i + 1));
        // An item's procedure may dispose of the dialog, so this check must come before the loop
        // reads dialog->items again.
        if (!M().IsLive(dialog)) return;
    }
    M().Changed(dialog);
}

void DrawDialog(DialogPtr dialog) {
    if (IsDialog(dialog)) RedrawDialogItems(dialog);
}

void UpdateDialog(DialogPtr dialog) { DrawDialog(dialog); }

// Handles events for the front dialog until one hits an item, then returns with the dialog still
// open; callers call it again until they get an item that ends it. The dialog is chosen once, at
// the start. A result of 0 can mean that there was no dialog in front, or that it was disposed of
// during the loop.
void ModalDialog(ModalFilterProc filter, std::int16_t* itemHit) {
    std::int16_t scratch = 0;
    if (itemHit == nullptr) itemHit = &scratch;
    *itemHit = 0;
    Model& m = M();
    WindowPtr d = m.Front();
    if (d == nullptr || d->tag == WindowKindTag::Document) return;
    d->inModalLoop = true;
    for (;;) {
        std::optional<QueuedEvent> next = TakeDialogEvent(d);
        if (!next && !m.driver().Headless()) {
            m.driver().Pump(0);  // shown as it is before a script (or a person) acts
            // Pump, the script and the filter can each run code that disposes of the dialog, so
            // `d` is checked after each of them before it is used again.
            if (!m.IsLive(d)) return;
            next = TakeDialogEvent(d);
        }
        if (!next) {
            const ui::StepResult step =
                m.script != nullptr ? m.script->DialogStep(d, d->tag == WindowKindTag::Alert) : ui::StepResult::Unscripted;
            if (!m.IsLive(d)) return;
            // The script has put an event in the queue, so the next pass picks it up.
            if (step == ui::StepResult::Queued) continue;
            // Without a window nobody can answer an unscripted dialog, and the loop would never
            // end; it therefore closes with the cancel item, just as when the script asks for
            // that.
            if (step == ui::StepResult::Cancel || m.driver().Headless()) {
                *itemHit = CancelItem(d, step == ui::StepResult::Cancel);
                return;
            }
            m.driver().Pump(kPumpTicks);
            if (!m.IsLive(d)) return;
            next = TakeDialogEvent(d);
            // If the wait brought nothing, a blank event stamped with the time goes through the
            // loop, so the filter still gets a regular turn.
            if (!next) {
                next.emplace();
                next->event.when = TickCount();
            }
        }
        // An event can name the item it is meant for. The focus moves there first, so that a key
        // lands in the right text.
        if (next->focusItem) SelectDialogItemText(d, *next->focusItem, 0, kWholeText);
        // Made current before the filter runs, because FindControl and TrackControl read the part
        // and thumb value from the current event.
        m.MakeCurrent(*next);
        EventRecord event = next->event;
        std::int16_t item = 0;
        // The filter works on a copy of the event. If it returns true, its item is the result and
        // the default handling below is skipped; `d` is not touched on that path, so the filter
        // may have disposed of it.
        if (filter != nullptr && filter(d, &event, &item)) {
            m.current.event = event;
            *itemHit = item;
            return;
        }
        // Changes the filter made to the event are kept: the switch below acts on them and
        // LastDialogEvent reports them.
        m.current.event = event;
        if (!m.IsLive(d)) return;
        switch (event.what) {
            case updateEvt:
                if (event.message == reinterpret_cast<std::uintptr_t>(d)) {
                    BeginUpdate(d);
                    DrawDialog(d);
                    if (d->tag == WindowKindTag::Alert) DrawDefaultOutline(d);
                    EndUpdate(d);
                }
                break;
            case mouseDown: {
                const std::int16_t hit = ItemAt(d, ScreenToLocal(d, event.where));
                // A click on a disabled item or on none is dropped, and the loop goes on.
                if (hit != 0 && ItemEnabled(d->items[static_cast<std::size_t>(hit - 1)])) {
                    *itemHit = ClickItem(d, hit, *next);
                    return;
                }
                break;
            }
            case keyDown:
            case autoKey: {
                const char key = static_cast<char>(event.message & charCodeMask);
                // Return and Enter press item 1 only when there is no filter; a filter has to
                // handle them itself. If it lets them pass while a text has the focus,
                // TypeIntoItem refuses the character, but the call still returns with the text
                // item as hit.
                if ((key == kReturnChar || key == kEnterChar) && filter == nullptr) {
                    if (const DialogItem* first = ItemOf(d, 1); first != nullptr && ItemEnabled(*first)) {
                        *itemHit = 1;
                        return;
                    }
                    break;
                }
                // Tab moves the focus without ending the call, so the caller does not see it as a
                // hit.
                if (key == kTabChar) {
                    MoveFocus(d, (event.modifiers & shiftKey) != 0);
                    break;
                }
                DialogItem* focus = ItemOf(d, d->focusItem);
                if (focus == nullptr) break;
                if (BaseKind(*focus) != editText) {  // a check box: Space clicks it
                    if (key == ' ' && (event.modifiers & cmdKey) == 0 && IsFocusableCheckBox(*focus)) {
                        *itemHit = ClickItem(d, d->focusItem, *next);
                        return;
                    }
                    break;
                }
                // Each key without Command ends the call with the text item as hit, even one that
                // changes nothing, such as an arrow at the end of the text.
                if ((event.modifiers & cmdKey) == 0) {
                    TypeIntoItem(*focus, key);
                    m.Changed(d);
                    *itemHit = d->focusItem;
                    return;
                }
                const EditResult edit = EditItemText(*focus, key);
                if (edit == EditResult::None) break;
                m.Changed(d);
                // Only cut and paste return to the caller. Copy and select-all redraw the dialog
                // and stay in the loop.
                if (edit == EditResult::Changed) {
                    *itemHit = d->focusItem;
                    return;
                }
                break;
            }
            default: break;
        }
    }
}

// Refers to the model's current event, which the next event overwrites; copy it to keep it longer.
const EventRecord& LastDialogEvent() { return M().current.event; }

}  // namespace tb
