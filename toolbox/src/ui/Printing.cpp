// Printing: a print record holding the page set-up, the two dialogs (a
// person's through the driver; confirmed headless), and documents whose
// pages record what was drawn; each document's text is kept, and the window
// driver also writes it as PostScript.
#include "toolbox/Printing.h"

#include <algorithm>

#include "Model.h"

namespace tb {
namespace {

// US Letter at 72 dots an inch less half-inch margins.
constexpr Rect kLetterPage{0, 0, 720, 540};
constexpr std::uint8_t kRecordSignature[4] = {'P', 'R', 'N', 'T'};
constexpr std::size_t kRecordSize = 120;  // the size programs expect of a print record
std::int16_t gPrintError = 0;

bool IsPrintRecord(THPrint print) {
    if (!IsValidHandle(print) || GetHandleSize(print) < kRecordSize) return false;
    HandleLock lock(print);
    return std::equal(std::begin(kRecordSignature), std::end(kRecordSignature), lock.data());
}

// The text of a page: strings in drawing order, a new line when the base line moves.
std::string PageText(const DisplayList& page) {
    std::vector<const DrawOp*> texts;
    for (const DrawOp& op : page)
        if (op.kind == DrawOp::Kind::Text) texts.push_back(&op);
    std::string out;
    std::optional<std::int16_t> line;
    for (const DrawOp* op : texts) {
        if (line && *line != op->pen.v) out += '\n';
        line = op->pen.v;
        out += op->text;
    }
    if (line) out += '\n';
    return out;
}

}  // namespace

void PrOpen() { gPrintError = 0; }
void PrClose() {}
std::int16_t PrError() { return gPrintError; }
void PrSetError(std::int16_t error) { gPrintError = error; }

THPrint NewPrintRecord() {
    const THPrint print = NewHandle(kRecordSize);
    if (print != kNullHandle) PrintDefault(print);
    return print;
}

void PrintDefault(THPrint print) {
    if (!IsValidHandle(print)) return;
    if (GetHandleSize(print) < kRecordSize && !SetHandleSize(print, kRecordSize)) return;
    HandleLock lock(print);
    std::fill(lock.data(), lock.data() + kRecordSize, std::uint8_t{0});
    std::copy(std::begin(kRecordSignature), std::end(kRecordSignature), lock.data());
}

bool PrValidate(THPrint print) {
    if (IsPrintRecord(print)) return false;
    PrintDefault(print);
    return true;
}

bool PrStlDialog(THPrint print) {
    PrValidate(print);
    return M().driver().ConfirmPrinting(true);
}

bool PrJobDialog(THPrint print) {
    PrValidate(print);
    const bool ok = M().driver().ConfirmPrinting(false);
    if (!ok) gPrintError = iPrAbort;
    return ok;
}

Rect PrintPageRect(THPrint) { return kLetterPage; }

TPPrPort PrOpenDoc(THPrint print) {
    auto* port = new PrintPort;
    port->record = print;
    M().printPorts.push_back(port);
    SetPort(port);
    gPrintError = 0;
    return port;
}

void PrOpenPage(TPPrPort port) {
    if (port == nullptr) return;
    port->pages.emplace_back();
    port->pageOpen = true;
    port->port.pen = Point{};
    SetPort(port);
}

void PrClosePage(TPPrPort port) {
    if (port != nullptr) port->pageOpen = false;
}

void PrCloseDoc(TPPrPort port) {
    Model& m = M();
    if (port == nullptr || std::find(m.printPorts.begin(), m.printPorts.end(), port) == m.printPorts.end()) return;
    ui::PrintedDocument doc;
    doc.page = kLetterPage;
    for (std::size_t i = 0; i < port->pages.size(); ++i) {
        if (i > 0) doc.text += '\f';
        doc.text += PageText(port->pages[i]);
    }
    doc.pages = std::move(port->pages);
    if (gPrintError == 0) {
        m.printed.push_back(doc.text);
        m.driver().DocumentPrinted(doc);
    }
    std::erase(m.printPorts, port);
    if (m.currentPort == port) m.currentPort = nullptr;
    delete port;
}

bool PrIsSpooled(THPrint) { return false; }
void PrPicFile(THPrint) {}

std::vector<std::string> PrintedTexts() { return M().printed; }

}  // namespace tb
