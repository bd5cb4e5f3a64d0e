// Printing the debug window's text.
#include "plugin/ui/DebugWindowPrint.h"

#include <algorithm>
#include <string>

#include "plugin/core/PluginContext.h"
#include "plugin/ui/DebugText.h"
#include "plugin/ui/DebugWindowView.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/Printing.h"
#include "toolbox/TextEdit.h"

namespace kivo {

namespace {

// Opens the printing manager for a scope.
class PrintingSession {
public:
    PrintingSession() { tb::PrOpen(); }
    ~PrintingSession() { tb::PrClose(); }
    PrintingSession(const PrintingSession&) = delete;
    PrintingSession& operator=(const PrintingSession&) = delete;
};

void EnsurePrintRecord(DebugWindowState& screen) {
    if (screen.printRecord != tb::kNullHandle) return;
    screen.printRecord = tb::NewPrintRecord();
    if (screen.printRecord != tb::kNullHandle) tb::PrintDefault(screen.printRecord);
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Draws line `line` of the text area at the pen, run by run in the trace
// style with each character's face; line ends are not drawn.
void DrawTextLine(const PluginContext& context, tb::TEHandle te, std::int32_t line) {
    const std::int32_t start = tb::TEGetLineStart(line, te);
    const std::int32_t end = line + 1 < tb::TEGetLineCount(te) ? tb::TEGetLineStart(line + 1, te) : tb::TEGetTextLength(te);
    std::string run;
    std::uint8_t face = kFacePlain;
    auto flush = [&] {
        if (run.empty()) return;
        const tb::TextStyle style = TraceTextStyle(context, face);
        tb::TextFont(style.font);
        tb::TextSize(style.size);
        tb::TextFace(style.face);
        tb::DrawString(run);
        run.clear();
    };
    for (std::int32_t at = start; at < end; ++at) {
        const char c = tb::TEGetChar(at, te);
        if (IsLineEnd(c)) continue;
        const std::uint8_t charFace = tb::TEGetStyleAt(at, te).face;
        if (charFace != face) {
            flush();
            face = charFace;
        }
        run += c;
    }
    flush();
}

// Prints every line of the text area, re-wrapped to the page's width.
void PrintPages(const PluginContext& context, TraceState& trace) {
    DebugWindowState& s = trace.screen;
    const tb::Rect page = tb::PrintPageRect(s.printRecord);
    const tb::Rect savedDest = tb::TEGetDestRect(s.textArea);
    const tb::Rect savedView = tb::TEGetViewRect(s.textArea);
    tb::Rect pageDest = page;
    tb::OffsetRect(&pageDest, savedView.left - page.left, savedView.top - page.top);
    tb::TESetRects(pageDest, pageDest, s.textArea);

    const std::int32_t lineHeight = std::max<std::int32_t>(1, s.lineHeight);
    const std::int32_t linesPerPage = std::max<std::int32_t>(1, page.height() / lineHeight);
    const tb::FontInfo font = tb::MeasureFont(TraceTextStyle(context, kFacePlain));
    const std::int32_t lines = tb::TEGetLineCount(s.textArea);
    tb::TPPrPort port = tb::PrOpenDoc(s.printRecord);
    for (std::int32_t first = 0; first < lines && tb::PrError() == 0; first += linesPerPage) {
        tb::PrOpenPage(port);
        for (std::int32_t line = first; line < std::min(lines, first + linesPerPage); ++line) {
            tb::MoveTo(page.left, static_cast<std::int16_t>(page.top + (line - first) * lineHeight + font.ascent));
            DrawTextLine(context, s.textArea, line);
        }
        tb::PrClosePage(port);
    }
    tb::PrCloseDoc(port);
    if (tb::PrError() == 0 && tb::PrIsSpooled(s.printRecord)) tb::PrPicFile(s.printRecord);

    tb::TESetRects(savedDest, savedView, s.textArea);
    LayoutDebugWindow(trace);
}

}  // namespace

void RunPageSetUp(TraceState& trace) {
    PrintingSession session;
    EnsurePrintRecord(trace.screen);
    if (trace.screen.printRecord != tb::kNullHandle) tb::PrStlDialog(trace.screen.printRecord);
}

void PrintDebugText(const PluginContext& context, TraceState& trace) {
    PrintingSession session;
    EnsurePrintRecord(trace.screen);
    if (trace.screen.printRecord == tb::kNullHandle || trace.screen.textArea == nullptr) return;
    if (!tb::PrJobDialog(trace.screen.printRecord)) return;
    const tb::GrafPtr savedPort = tb::GetPort();
    PrintPages(context, trace);
    tb::SetPort(savedPort);
}

}  // namespace kivo
