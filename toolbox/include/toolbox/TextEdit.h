// Toolbox styled text areas: text in runs of font, size, face and colour,
// wrapped to a width, with a selection, keys, clicks, the clipboard, line
// measures and scrolling. Built so that appending at the end and deleting
// from the start cost in proportion to what is appended or deleted (the
// trace window appends all the time to a text it keeps under a limit).
// Line breaks are carriage returns (13); a line feed (10) takes no room but,
// like any other character, belongs to the line it is on (after a return:
// the next one).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolbox/Quickdraw.h"
#include "toolbox/Windows.h"

namespace tb {

struct TERecord;  // owned by the program (TEDispose) and by its window
using TEHandle = TERecord*;

// A text area in the current port: `dest` is where text wraps (its width),
// `view` the visible part (local coordinates). nullptr when memory is short.
TEHandle TEStyleNew(const Rect& dest, const Rect& view);
void TEDispose(TEHandle te);

// Whole text.
void TESetText(std::string_view text, TEHandle te);      // in the current style; selection at the end
std::string TEGetText(TEHandle te);
std::int32_t TEGetTextLength(TEHandle te);
char TEGetChar(std::int32_t offset, TEHandle te);

// Styles. The current style applies to text inserted next (typing, TEInsert).
void TESetStyle(const TextStyle& style, TEHandle te);
TextStyle TEGetStyleAt(std::int32_t offset, TEHandle te);

// Editing at the selection (which a insertion replaces).
void TEInsert(std::string_view text, TEHandle te);
void TEStyleInsert(std::string_view text, const TextStyle& style, TEHandle te);
void TEDelete(TEHandle te);                               // the selection
void TEKey(char key, TEHandle te);                        // a typed key: backspace, arrows, Return = CR
void TECut(TEHandle te);                                  // the selection to the clipboard (Scrap.h)
void TECopy(TEHandle te);
void TEPaste(TEHandle te);
// Deletes characters start..end-1 (end clipped to the length) wherever the selection is.
void TEDeleteRange(std::int32_t start, std::int32_t end, TEHandle te);

void TESetSelect(std::int32_t start, std::int32_t end, TEHandle te);
std::int32_t TEGetSelStart(TEHandle te);
std::int32_t TEGetSelEnd(TEHandle te);

// Mouse and activity. TEClick places the insertion point at `where` (local)
// or extends the selection to it, then, while the button stays down, drags
// the selection's moving end after the mouse, calling the text area's click
// loop before each step (false from the loop ends the drag).
using TEClickLoopProc = bool (*)(TEHandle te);
void TESetClickLoop(TEClickLoopProc loop, TEHandle te);   // nullptr: none
void TEClick(Point where, bool extend, TEHandle te);
void TEIdle(TEHandle te);                                 // blinks the caret
void TEActivate(TEHandle te);
void TEDeactivate(TEHandle te);
bool TEIsActive(TEHandle te);

// Lines. A line ends after a carriage return or where the text wraps; a
// carriage return at the very end does not start a counted line.
std::int32_t TEGetLineCount(TEHandle te);
std::int32_t TEGetLineStart(std::int32_t line, TEHandle te);  // offset of line (from 0)
std::int32_t TEGetLineOf(std::int32_t offset, TEHandle te);
std::int16_t TEGetLineHeight(TEHandle te);                    // of the tallest style in use
std::int32_t TEGetHeight(std::int32_t endLine, std::int32_t startLine, TEHandle te);  // lines start..end inclusive

// Geometry and scrolling: scrolling moves `dest` against `view`.
Rect TEGetDestRect(TEHandle te);
Rect TEGetViewRect(TEHandle te);
void TESetRects(const Rect& dest, const Rect& view, TEHandle te);  // re-wraps when the width changes
void TECalText(TEHandle te);                                       // re-wraps everything
void TEScroll(std::int16_t dh, std::int16_t dv, TEHandle te);     // positive dv shows earlier text
void TEPinScroll(std::int16_t dh, std::int16_t dv, TEHandle te);  // stops at the ends
void TESelView(TEHandle te);                                        // scrolls the selection into view
void TEUpdate(const Rect& area, TEHandle te);                       // shows the text (of that area)
Point TEGetPoint(std::int32_t offset, TEHandle te);                 // local point of a character (base line)
std::int32_t TEGetOffset(Point where, TEHandle te);

}  // namespace tb
