// Toolbox printing: a print record (page set-up), the page set-up and print
// dialogs, and a printing port on which pages are drawn with the drawing
// calls of Quickdraw.h. The window driver writes PostScript through the
// platform's printer support; every driver keeps the printed texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolbox/Memory.h"
#include "toolbox/Quickdraw.h"

namespace tb {

using THPrint = Handle;  // a print record: the page set-up; the program owns the handle
struct PrintPort;        // one document being printed
using TPPrPort = PrintPort*;

inline constexpr std::int16_t iPrAbort = 128;  // PrError after the user cancelled printing

void PrOpen();
void PrClose();
std::int16_t PrError();
void PrSetError(std::int16_t error);

THPrint NewPrintRecord();                       // with the defaults (US Letter, portrait); null when memory is short
void PrintDefault(THPrint print);               // resets to the defaults
bool PrValidate(THPrint print);                 // fixes a record; true when it changed
bool PrStlDialog(THPrint print);                // page set-up; true when confirmed
bool PrJobDialog(THPrint print);                // the print dialog; true when confirmed
Rect PrintPageRect(THPrint print);              // the printable area of a page, at 72 dots an inch

// A document: pages between PrOpenPage and PrClosePage are drawn on the
// port, which is current meanwhile.
TPPrPort PrOpenDoc(THPrint print);
void PrOpenPage(TPPrPort port);
void PrClosePage(TPPrPort port);
void PrCloseDoc(TPPrPort port);
bool PrIsSpooled(THPrint print);                 // whether PrPicFile must follow (never, on this platform)
void PrPicFile(THPrint print);

// The text of every document printed in this run, oldest first: the strings
// drawn on each page, a new line wherever the pen moved to another base
// line, pages separated by a form feed (12).
std::vector<std::string> PrintedTexts();

}  // namespace tb
