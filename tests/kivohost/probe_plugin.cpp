// A probe plug-in for kivohost's tests: it exports KivoPack like the real
// plug-in. Command selectors 1..122 log the arguments they receive (decoded
// by the command table's shapes) and store recognisable results; selectors
// from 200 on give the test script raw access to a HostBlock, four HostValue
// records and toolbox handles, call host services, and run a host process.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "kivo/HostAbi.h"
#include "plugin/core/CommandTable.h"
#include "toolbox/Alerts.h"
#include "toolbox/Dialogs.h"
#include "toolbox/Lists.h"
#include "toolbox/Printing.h"
#include "toolbox/StandardFile.h"
#include "toolbox/TextEdit.h"
#include "toolbox/Memory.h"

namespace {

namespace abi = kivo::abi;
using kivo::ArgShape;

// Selectors of the probe's own operations.
enum ProbeOp : std::int32_t {
    kPutInt = 200,        // area, offset, width (1, 2, 4), value
    kGetInt = 201,        // area, offset, width → value (1: unsigned byte, 2 and 4 signed)
    kPutBytes = 202,      // area, offset, string
    kCallService = 203,   // service → error word
    kRefOf = 204,         // area (0..4) → address reference of that buffer
    kProcedureRef = 205,  // → address reference of the probe's process procedure
    kNewHandle = 206,     // size → handle
    kHandleSize = 207,    // handle → size (-1 when invalid)
    kDispose = 208,       // handle
    kSetHandleSize = 209, // handle, size → 1 or 0
    kFill = 210,          // area, byte: fills the whole area
    kProcessState = 213,  // which (0 started, 1 steps, 2 stopped by the host, 3 ended, 4 last method result)
    kProcessConfig = 214, // iterations (-1: until the host asks to stop)
    kInitInfo = 216,      // which (0 host version, 1 real size answer, 2 real-size error word, 3 data value) → value
    kLogLength = 217,     // → length of the argument log (area 5)
    kEntryIsSet = 218,    // → 1 while a host entry is kept
    kShowAlert = 219,     // id, four parameter texts → the item hit
    kProcessMethod = 220, // method number the process calls on every pass (0: none)
    kRunDialog = 221,     // asked number, template number → the item that ended it (1 or 2)
    kStartWindow = 222,   // → process number of a process running the probe window
    kBeep = 223,          // sounds the beep
    kFileDialog = 224,    // 0 open (text files) or 1 save → length of the chosen path, 0 when cancelled
    kPrintText = 225,     // prints a page with a text
    kWindowState = 226,   // which (0 menu choices seen, 1 window open) → value
};

constexpr int kBlockArea = 0;
constexpr int kFirstValueArea = 1, kLastValueArea = 4;
constexpr int kLogArea = 5;

abi::HostEntry gEntry = nullptr;
std::array<std::uint8_t, abi::kHostBlockSize> gBlock{};
std::array<std::array<std::uint8_t, abi::kHostValueSize>, 4> gValues{};
std::string gLog;
std::int32_t gInitInfo[4] = {};

struct ProcessCounters {
    int iterations = -1, started = 0, steps = 0, stopped = 0, ended = 0;
    std::int32_t method = 0, methodResult = 0;
} gProcess;

// The bytes of an area: a probe buffer or, for larger numbers, a toolbox handle.
std::uint8_t* Area(std::int32_t area, std::size_t& size) {
    if (area == kBlockArea) { size = gBlock.size(); return gBlock.data(); }
    if (area >= kFirstValueArea && area <= kLastValueArea) {
        size = abi::kHostValueSize;
        return gValues[static_cast<std::size_t>(area - kFirstValueArea)].data();
    }
    if (area == kLogArea) { size = gLog.size(); return reinterpret_cast<std::uint8_t*>(gLog.data()); }
    const auto h = static_cast<tb::Handle>(area);
    size = tb::GetHandleSize(h);
    return tb::HandleAddress(h);
}

void CallHost(abi::HostService service, std::uint8_t* block) {
    if (gEntry == nullptr) { abi::Put16(block + abi::hb::Error, abi::kNoHostEntryError); return; }
    gEntry(-static_cast<std::int32_t>(service), block);
}

void ProbeProcess() {
    ++gProcess.started;
    for (int i = 0; gProcess.iterations < 0 || i < gProcess.iterations; ++i) {
        ++gProcess.steps;
        std::array<std::uint8_t, abi::kHostBlockSize> block{};
        if (gProcess.method != 0) {  // a project method run from this process; its result is a long integer
            tb::OwnedHandle records(tb::NewHandle(abi::kHostValueSize));
            tb::HandleAddress(records.get())[abi::hv::Kind] = static_cast<std::uint8_t>(abi::ValueKind::LongInteger);
            abi::Put32(block.data() + abi::hb::Pointer, records.get());
            abi::Put32(block.data() + abi::hb::Result, gProcess.method);
            CallHost(abi::HostService::CallMethod, block.data());
            gProcess.methodResult = abi::Get32(tb::HandleAddress(records.get()) + abi::hv::Payload);
            block.fill(0);
        }
        CallHost(abi::HostService::Yield, block.data());
        block.fill(0);
        abi::Put32(block.data() + abi::hb::Result, 1);
        CallHost(abi::HostService::CheckStop, block.data());
        if (abi::Get32(block.data() + abi::hb::Result2) == abi::kCheckStopStop) { ++gProcess.stopped; break; }
    }
    std::array<std::uint8_t, abi::kHostBlockSize> block{};
    CallHost(abi::HostService::EndProcess, block.data());
    ++gProcess.ended;
}

// ---- dialogs and a window, as the plug-in's toolkit runs them -------------------
bool ProbeFilter(tb::DialogPtr dialog, tb::EventRecord* event, std::int16_t* item) {
    if (event->what != tb::keyDown) return false;
    const char key = static_cast<char>(event->message & tb::charCodeMask);
    const bool cancel = key == '.' && (event->modifiers & tb::cmdKey) != 0;
    if (key != tb::kReturnChar && !cancel) return false;
    const std::int16_t button = cancel ? 2 : 1;
    if (tb::GetControlHilite(tb::GetDialogItemControl(dialog, button)) == tb::kControlInactive) {
        event->what = tb::nullEvent;
        return false;
    }
    *item = button;
    return true;
}

constexpr std::int16_t kListItem = 9;

void FrameItem(tb::DialogPtr dialog, std::int16_t item) {
    tb::Rect box;
    tb::GetDialogItem(dialog, item, nullptr, nullptr, &box);
    tb::FrameRect(box);
}

// A list of three rows in item 9 (the standard cell drawing), framed.
tb::ListHandle MakeList(tb::DialogPtr d) {
    tb::Rect box;
    tb::GetDialogItem(d, kListItem, nullptr, nullptr, &box);
    tb::InsetRect(&box, 1, 1);
    box.right = static_cast<std::int16_t>(box.right - 16);
    tb::ListHandle list = tb::LNew(box, 0, 1, tb::Point{}, 0, d, true, false, false, true);
    tb::LSetSelFlags(tb::lOnlyOne, list);
    const char* rows[] = {"alpha", "beta", "gamma"};
    tb::LAddRow(3, 0, list);
    for (std::int16_t r = 0; r < 3; ++r)
        tb::LSetCell(rows[r], static_cast<std::int16_t>(std::strlen(rows[r])), tb::Cell{r, 0}, list);
    tb::SetUserItemProc(d, kListItem, FrameItem);
    return list;
}

// Runs a dialog until item 1 or 2: check boxes toggle, radio buttons turn
// on, a double click in the list ends it with item 1.
std::int32_t RunDialog(std::int16_t asked, std::int16_t templateId) {
    tb::DialogPtr d = tb::GetNewDialog(templateId, tb::kInFront, asked);
    if (d == nullptr) return -1;
    tb::SetDialogItemMasked(d, 6, true);
    tb::SetPort(d);
    tb::ListHandle list = MakeList(d);
    tb::ShowWindow(d);
    std::int16_t item = 0;
    do {
        tb::ModalDialog(ProbeFilter, &item);
        if (item == kListItem) {
            tb::Point where = tb::LastDialogEvent().where;
            tb::GlobalToLocal(&where);
            if (tb::LClick(where, tb::LastDialogEvent().modifiers, list)) item = 1;
        }
        std::int16_t kind = 0;
        tb::ControlHandle control = nullptr;
        tb::GetDialogItem(d, item, &kind, &control, nullptr);
        if ((kind & 0x7F) == (tb::ctrlItem | tb::chkCtrl)) tb::SetControlValue(control, 1 - tb::GetControlValue(control));
        if ((kind & 0x7F) == (tb::ctrlItem | tb::radCtrl)) tb::SetControlValue(control, 1);
    } while (item != 1 && item != 2);
    tb::DisposeDialog(d);
    return item;
}

struct WindowCounters {
    int choices = 0;
    bool open = false;
} gWindow;

void WindowProcess() {
    tb::Handle bar = tb::GetNewMBar(610);
    tb::SetMenuBar(bar);
    tb::WindowPtr w = tb::NewWindow(tb::Rect{60, 40, 300, 440}, "Probe window", true, tb::zoomDocProc, tb::kInFront, true, 0);
    tb::SetPort(w);
    tb::TEHandle te = tb::TEStyleNew(tb::Rect{0, 0, 240, 400}, tb::Rect{0, 0, 240, 400});
    gWindow.open = true;
    std::array<std::uint8_t, abi::kHostBlockSize> block{};
    bool running = true;
    while (running) {
        block.fill(0);
        CallHost(abi::HostService::Yield, block.data());
        tb::EventRecord event;
        tb::WaitNextEvent(tb::everyEvent, &event, 60);
        block.fill(0);
        CallHost(abi::HostService::CheckStop, block.data());
        if (abi::Get32(block.data() + abi::hb::Result2) == abi::kCheckStopStop) break;
        if (event.what == tb::updateEvt) {
            tb::BeginUpdate(w);
            tb::EndUpdate(w);
        }
        if (event.what != tb::mouseDown) continue;
        tb::WindowPtr where = nullptr;
        const std::int16_t part = tb::FindWindow(event.where, &where);
        if (part == tb::inGoAway && tb::TrackGoAway(w, event.where)) running = false;
        if (part != tb::inMenuBar) continue;
        const std::int32_t choice = tb::MenuSelect(event.where);
        if (choice == 0) continue;
        ++gWindow.choices;
        tb::TEInsert("menu " + std::to_string(tb::MenuIdOf(choice)) + " item " + std::to_string(tb::MenuItemOf(choice)) + "\r", te);
        if (choice == ((601 << 16) | 3)) running = false;
        if (choice == ((602 << 16) | 2)) tb::TEInsert("dialog " + std::to_string(RunDialog(500, 500)) + "\r", te);
    }
    tb::TEDispose(te);
    tb::DisposeWindow(w);
    tb::DisposeHandle(bar);
    gWindow.open = false;
    block.fill(0);
    CallHost(abi::HostService::EndProcess, block.data());
}

std::int32_t StartWindow() {
    std::array<std::uint8_t, abi::kHostBlockSize> block{};
    abi::Put32(block.data() + abi::hb::Pointer, static_cast<std::int32_t>(tb::RefFromAddress(reinterpret_cast<void*>(&WindowProcess))));
    CallHost(abi::HostService::StartProcess, block.data());
    return abi::Get32(block.data() + abi::hb::Result);
}

std::int32_t FileDialog(std::int32_t kind) {
    tb::StandardFileReply reply;
    if (kind == 0) {
        const tb::ResType text[] = {tb::FourCC("TEXT")};
        tb::StandardGetFile("Open a text", text, &reply);
    } else {
        tb::StandardPutFile("Save as", "log.txt", tb::FourCC("TEXT"), &reply);
    }
    return reply.sfGood ? static_cast<std::int32_t>(reply.path.size()) : 0;
}

void PrintText(const std::string& text) {
    tb::THPrint print = tb::NewPrintRecord();
    if (tb::PrJobDialog(print)) {
        tb::TPPrPort port = tb::PrOpenDoc(print);
        tb::PrOpenPage(port);
        tb::MoveTo(20, 30);
        tb::DrawString(text);
        tb::PrClosePage(port);
        tb::PrCloseDoc(port);
    }
    tb::DisposeHandle(print);
}

std::int32_t Int(void* p) { return p ? abi::Get32(static_cast<std::uint8_t*>(p)) : 0; }
std::string PStr(void* p) {
    auto* s = static_cast<std::uint8_t*>(p);
    return s ? std::string(reinterpret_cast<char*>(s + 1), s[0]) : std::string();
}

std::int32_t ProbeOperation(std::int32_t op, void** params) {
    std::size_t size = 0;
    switch (op) {
        case kPutInt: {
            std::uint8_t* area = Area(Int(params[0]), size);
            const auto offset = static_cast<std::size_t>(Int(params[1]));
            const std::int32_t width = Int(params[2]);
            if (area == nullptr || offset + static_cast<std::size_t>(width) > size) return -1;
            if (width == 1) area[offset] = static_cast<std::uint8_t>(Int(params[3]));
            if (width == 2) abi::Put16(area + offset, Int(params[3]));
            if (width == 4) abi::Put32(area + offset, Int(params[3]));
            return 0;
        }
        case kGetInt: {
            std::uint8_t* area = Area(Int(params[0]), size);
            const auto offset = static_cast<std::size_t>(Int(params[1]));
            const std::int32_t width = Int(params[2]);
            if (area == nullptr || offset + static_cast<std::size_t>(width) > size) return -1;
            return width == 1 ? area[offset] : width == 2 ? abi::Get16(area + offset) : abi::Get32(area + offset);
        }
        case kPutBytes: {
            std::uint8_t* area = Area(Int(params[0]), size);
            const auto offset = static_cast<std::size_t>(Int(params[1]));
            const std::string bytes = PStr(params[2]);
            if (area == nullptr || offset + bytes.size() > size) return -1;
            std::memcpy(area + offset, bytes.data(), bytes.size());
            return 0;
        }
        case kCallService:
            CallHost(static_cast<abi::HostService>(Int(params[0])), gBlock.data());
            return abi::Get16(gBlock.data() + abi::hb::Error);
        case kRefOf: {
            std::uint8_t* area = Area(Int(params[0]), size);
            return static_cast<std::int32_t>(tb::RefFromAddress(area));
        }
        case kProcedureRef: return static_cast<std::int32_t>(tb::RefFromAddress(reinterpret_cast<void*>(&ProbeProcess)));
        case kNewHandle: return static_cast<std::int32_t>(tb::NewHandle(static_cast<std::size_t>(Int(params[0]))));
        case kHandleSize: {
            const auto h = static_cast<tb::Handle>(Int(params[0]));
            return tb::IsValidHandle(h) ? static_cast<std::int32_t>(tb::GetHandleSize(h)) : -1;
        }
        case kDispose: tb::DisposeHandle(static_cast<tb::Handle>(Int(params[0]))); return 0;
        case kSetHandleSize:
            return tb::SetHandleSize(static_cast<tb::Handle>(Int(params[0])), static_cast<std::size_t>(Int(params[1]))) ? 1 : 0;
        case kFill: {
            std::uint8_t* area = Area(Int(params[0]), size);
            if (area != nullptr) std::memset(area, Int(params[1]) & 0xFF, size);
            return 0;
        }
        case kProcessState: {
            const int which = Int(params[0]);
            switch (which) {
                case 0: return gProcess.started;
                case 1: return gProcess.steps;
                case 2: return gProcess.stopped;
                case 3: return gProcess.ended;
                default: return gProcess.methodResult;
            }
        }
        case kProcessConfig: gProcess.iterations = Int(params[0]); return 0;
        case kProcessMethod: gProcess.method = Int(params[0]); return 0;
        case kInitInfo: return gInitInfo[Int(params[0]) & 3];
        case kLogLength: return static_cast<std::int32_t>(gLog.size());
        case kEntryIsSet: return gEntry != nullptr ? 1 : 0;
        case kShowAlert:
            tb::ParamText(PStr(params[1]), PStr(params[2]), PStr(params[3]), PStr(params[4]));
            return tb::Alert(static_cast<std::int16_t>(Int(params[0])));
        case kRunDialog: return RunDialog(static_cast<std::int16_t>(Int(params[0])), static_cast<std::int16_t>(Int(params[1])));
        case kStartWindow: return StartWindow();
        case kBeep: tb::SysBeep(1); return 0;
        case kFileDialog: return FileDialog(Int(params[0]));
        case kPrintText: PrintText(PStr(params[0])); return 0;
        case kWindowState: return Int(params[0]) == 0 ? gWindow.choices : gWindow.open;
        default: return 0;
    }
}

// Appends one argument, decoded by its shape, to the log.
void LogArgument(ArgShape shape, void* p) {
    auto* b = static_cast<std::uint8_t*>(p);
    std::string item(1, static_cast<char>(shape));
    item += ':';
    if (b == nullptr) {
        item += "null";
    } else {
        switch (shape) {
            case ArgShape::Handle:
            case ArgShape::Long: item += std::to_string(abi::Get32(b)); break;
            case ArgShape::Integer: item += std::to_string(abi::Get16(b)); break;
            case ArgShape::Flag: item += std::to_string(b[0]); break;
            case ArgShape::String:
            case ArgShape::Object: item += PStr(b); break;
            case ArgShape::Text: {
                const int length = abi::Get16(b + abi::kTextBlockLength);
                const tb::Handle h = abi::GetU32(b + abi::kTextBlockHandle);
                item += std::to_string(length) + ":";
                if (tb::IsValidHandle(h))
                    item.append(reinterpret_cast<char*>(tb::HandleAddress(h)), std::min<std::size_t>(static_cast<std::size_t>(length), tb::GetHandleSize(h)));
                else
                    item += "<no handle>";
                break;
            }
            case ArgShape::Array:
                item += std::to_string(b[abi::hv::Kind]) + "/" + std::to_string(abi::Get32(b + abi::hv::ArrayCount));
                break;
        }
    }
    gLog += item + "|";
}

void RunCommand(const kivo::CommandSpec& command, void** params, abi::ResultSlot* result) {
    if (command.name.empty()) return;  // 50 and 93: no effect
    gLog = std::to_string(command.selector) + "|";
    const int count = command.argCount();
    for (int i = 0; i < count; ++i) {
        const kivo::ArgSpec& a = command.args[static_cast<std::size_t>(i)];
        const bool variadic = (command.flags & kivo::kVariadicObjects) && i == count - 1;
        if (!variadic) {
            if (!a.out || a.shape == ArgShape::Text) LogArgument(a.shape, params[i]);
            continue;
        }
        for (int j = i; j < i + kivo::kMaxVariadicObjects && params[j] != nullptr && static_cast<std::uint8_t*>(params[j])[0] != 0; ++j)
            LogArgument(a.shape, params[j]);
    }
    // Out arguments get recognisable values.
    for (int i = 0; i < count; ++i) {
        const kivo::ArgSpec& a = command.args[static_cast<std::size_t>(i)];
        auto* p = static_cast<std::uint8_t*>(params[i]);
        if (!a.out || p == nullptr) continue;
        const std::string out = "out" + std::to_string(command.selector);
        switch (a.shape) {
            case ArgShape::String: p[0] = static_cast<std::uint8_t>(out.size()); std::memcpy(p + 1, out.data(), out.size()); break;
            case ArgShape::Long: abi::Put32(p, command.selector * 1000 + command.selector); break;
            case ArgShape::Integer: abi::Put16(p, -command.selector); break;
            case ArgShape::Text: {  // edited: the text gets a suffix, in a new handle
                const int length = abi::Get16(p);
                const tb::Handle old = abi::GetU32(p + abi::kTextBlockHandle);
                std::string text(reinterpret_cast<char*>(tb::HandleAddress(old)), static_cast<std::size_t>(length));
                text += "+edited";
                tb::Handle h = tb::NewHandleFromBytes(text.data(), text.size());
                tb::DisposeHandle(old);
                abi::Put16(p, static_cast<std::int32_t>(text.size()));
                abi::Put32(p + abi::kTextBlockHandle, h);
                break;
            }
            default: break;
        }
    }
    const std::string text = "r" + std::to_string(command.selector);
    switch (command.result) {
        case kivo::ResultKind::Number:
        case kivo::ResultKind::Flag:
        case kivo::ResultKind::Code: result->number = command.selector * 1000 + count; break;
        case kivo::ResultKind::String:
            result->string[0] = static_cast<std::uint8_t>(text.size());
            std::memcpy(result->string + 1, text.data(), text.size());
            break;
        case kivo::ResultKind::Text: {
            const std::string t = "text" + std::to_string(command.selector);
            abi::Put16(result->text, static_cast<std::int32_t>(t.size()));
            abi::Put32(result->text + abi::kTextBlockHandle, tb::NewHandleFromBytes(t.data(), t.size()));
            break;
        }
        case kivo::ResultKind::None: break;
    }
}

void Initialise(void** params, std::int32_t* data) {
    gEntry = reinterpret_cast<abi::HostEntry>(params[abi::kHostEntryArgSlot]);
    if (data) *data = 1;
    std::array<std::uint8_t, abi::kHostBlockSize> block{};
    CallHost(abi::HostService::GetVersion, block.data());
    gInitInfo[0] = abi::Get16(block.data() + abi::hb::Result2);
    block.fill(0);
    abi::Put32(block.data() + abi::hb::Long, abi::kInfoReal);
    CallHost(abi::HostService::GetInfo, block.data());
    gInitInfo[1] = abi::Get16(block.data() + abi::hb::Integer);
    gInitInfo[2] = abi::Get16(block.data() + abi::hb::Error);
    gInitInfo[3] = data ? *data : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void KivoPack(std::int32_t selector, void** params, std::int32_t* data,
                                                                void* result) {
    if (selector == abi::kInitialiseSelector) { Initialise(params, data); return; }
    if (selector == abi::kShutdownSelector) {
        std::printf("probe: shutdown (process started=%d stopped=%d ended=%d)\n", gProcess.started, gProcess.stopped, gProcess.ended);
        std::fflush(stdout);
        gEntry = nullptr;
        return;
    }
    auto* slot = static_cast<abi::ResultSlot*>(result);
    if (const kivo::CommandSpec* command = kivo::FindCommand(selector)) { RunCommand(*command, params, slot); return; }
    if (selector >= kPutInt && selector <= kWindowState) slot->number = ProbeOperation(selector, params);
    // Any other selector: no effect, the result slot is untouched.
}
