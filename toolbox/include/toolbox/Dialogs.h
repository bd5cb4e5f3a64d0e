// Toolbox dialogs: modal dialogs from numbered templates ('DLOG' and its
// 'DITL' item list), their items (buttons, check boxes, radio buttons,
// pop-ups, scroll bars, static, editable and masked texts, user items,
// pictures, icons) and the modal loop with a filter. Which template number
// to open is the caller's choice; the dialog manager opens exactly that one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolbox/Controls.h"
#include "toolbox/Events.h"
#include "toolbox/Windows.h"

namespace tb {

using DialogPtr = WindowPtr;

// Item kinds (GetDialogItem). Controls are ctrlItem plus the control kind;
// pop-ups and scroll bars are ctrlItem + resCtrl (7).
inline constexpr std::int16_t userItem = 0;
inline constexpr std::int16_t ctrlItem = 4;
inline constexpr std::int16_t btnCtrl = 0;
inline constexpr std::int16_t chkCtrl = 1;
inline constexpr std::int16_t radCtrl = 2;
inline constexpr std::int16_t resCtrl = 3;
inline constexpr std::int16_t statText = 8;
inline constexpr std::int16_t editText = 16;
inline constexpr std::int16_t iconItem = 32;
inline constexpr std::int16_t picItem = 64;
inline constexpr std::int16_t itemDisable = 128;  // the item returns no hits

// One item of a template's item list.
struct DialogItemTemplate {
    Rect box;                  // dialog coordinates
    std::int16_t kind = userItem;  // with itemDisable when set
    std::string text;          // title or text
    std::int16_t resourceId = 0;   // picture or icon id
    // ctrlItem + resCtrl: the control (procID, value, min, max), as NewControl takes them.
    std::int16_t procID = 0, value = 0, min = 0, max = 0;
};
struct DialogTemplate {
    Rect bounds;               // screen coordinates
    std::int16_t procID = dBoxProc;
    bool visible = false;
    bool goAway = false;
    std::int32_t refCon = 0;
    std::int16_t itemsId = 0;  // the 'DITL'
    std::string title;
};
// Reads 'DLOG' `id` and its item list through the resource chain; false when missing or malformed.
bool GetDialogTemplate(std::int16_t id, DialogTemplate* out, std::vector<DialogItemTemplate>* items);

// Creates dialog `id` in front of all windows (or behind `behind`),
// invisible until ShowWindow unless its template says visible. `requestedId`
// is the number the program was asked to open (0: `id`), as scripts name it.
// nullptr when the template is missing or memory is short.
DialogPtr GetNewDialog(std::int16_t id, WindowPtr behind = kInFront, std::int16_t requestedId = 0);
void DisposeDialog(DialogPtr dialog);   // also its lists and text areas
bool IsDialog(WindowPtr window);
std::int16_t GetDialogNumber(DialogPtr dialog);           // the template opened
std::int16_t GetDialogRequestedNumber(DialogPtr dialog);  // the number asked for

// Items (numbered from 1).
std::int16_t CountDITL(DialogPtr dialog);
// Kind (with itemDisable), control (nullptr when not a control) and rectangle; null arguments are skipped.
void GetDialogItem(DialogPtr dialog, std::int16_t item, std::int16_t* kind, ControlHandle* control, Rect* box);
ControlHandle GetDialogItemControl(DialogPtr dialog, std::int16_t item);
void SetDialogItemRect(DialogPtr dialog, std::int16_t item, const Rect& box);
void SetDialogItemKind(DialogPtr dialog, std::int16_t item, std::int16_t kind);  // e.g. to add or remove itemDisable
void HideDialogItem(DialogPtr dialog, std::int16_t item);
void ShowDialogItem(DialogPtr dialog, std::int16_t item);

// Texts of static and editable text items (host character set); a
// control's title for a control item.
std::string GetDialogItemText(DialogPtr dialog, std::int16_t item);
void SetDialogItemText(DialogPtr dialog, std::int16_t item, std::string_view text);
// Keyboard focus and selection of an editable text (32767: to the end).
void SelectDialogItemText(DialogPtr dialog, std::int16_t item, std::int16_t start, std::int16_t end);
std::int16_t GetDialogKeyboardFocusItem(DialogPtr dialog);  // 0 when no editable text
void GetDialogItemSelection(DialogPtr dialog, std::int16_t item, std::int16_t* start, std::int16_t* end);
// A masked editable text shows a bullet for each character; the text is unchanged.
void SetDialogItemMasked(DialogPtr dialog, std::int16_t item, bool masked);
bool IsDialogItemMasked(DialogPtr dialog, std::int16_t item);

// User items: the procedure draws the item when the dialog is drawn (with the
// dialog as the port); what it draws is kept per item so both drivers show it.
using UserItemProc = void (*)(DialogPtr dialog, std::int16_t item);
void SetUserItemProc(DialogPtr dialog, std::int16_t item, UserItemProc proc);

// Picture hook: called with a picture's pixels before a picture item or a
// DrawPicture in the dialog is shown; it may change them (colours).
using PictureHook = void (*)(DialogPtr dialog, PixelMap& pixels);
void SetDialogPictureHook(DialogPtr dialog, PictureHook hook);

void DrawDialog(DialogPtr dialog);   // draws every item now
void UpdateDialog(DialogPtr dialog); // draws the items of the invalid part (the update region)

// The modal loop. Takes the next event for the front dialog, gives it to
// `filter` first (nullptr: none); when the filter answers true, returns its
// item. Otherwise: a mouse down on an enabled item returns it (a pop-up
// first lets the user choose: its value changes; an editable text takes the
// focus); a key goes to the focused editable text and returns that item
// (Command-X, -C, -V cut, copy and paste through the clipboard, a paste
// taking one line, and return it when its text changed; Command-A selects
// it all; a masked text is never cut or copied: the beep sounds);
// an update draws the dialog. Mouse ups, activates and null events go to
// the filter only. Button values are the caller's to change (check boxes
// are not toggled here).
using ModalFilterProc = bool (*)(DialogPtr dialog, EventRecord* event, std::int16_t* itemHit);
void ModalDialog(ModalFilterProc filter, std::int16_t* itemHit);

// The event ModalDialog handled last (the filter may have changed it).
const EventRecord& LastDialogEvent();

}  // namespace tb
