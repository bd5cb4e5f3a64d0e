// Opening and centring dialogs, item access, the list font and cursors.
#include "plugin/ui/DialogToolkit.h"

#include <charconv>
#include <string>

#include "plugin/core/PluginContext.h"
#include "plugin/ui/PictureColourHook.h"
#include "plugin/ui/StandardFilter.h"
#include "toolbox/Alerts.h"
#include "toolbox/Cursors.h"
#include "toolbox/Resources.h"

namespace kivo {

namespace {

constexpr tb::ResType kDialogTemplateType = tb::FourCC("DLOG");
constexpr std::int16_t kWholeText = 32767;
constexpr std::int16_t kListFont = tb::geneva;  // font 3
constexpr std::int16_t kListFontSize = 9;
constexpr std::int16_t kDefaultFontSize = 0;    // the font's own default size

std::int16_t ItemKind(tb::DialogPtr dialog, std::int16_t item) {
    std::int16_t kind = 0;
    tb::GetDialogItem(dialog, item, &kind, nullptr, nullptr);
    return static_cast<std::int16_t>(kind & kItemKindMask);
}

bool IsTextItem(std::int16_t maskedKind) { return maskedKind == tb::statText || maskedKind == tb::editText; }

// `rect` moved by the centring rule within `area`: horizontally when the
// area is wider, a third of the free height down when it is taller.
tb::Rect CentredIn(const tb::Rect& area, tb::Rect rect) {
    const int width = rect.width(), height = rect.height();
    int left = rect.left, top = rect.top;
    if (area.width() > width) left = area.left + (area.width() - width) / 2;
    if (area.height() > height) top = area.top + (area.height() - height) / 3;
    tb::OffsetRect(&rect, left - rect.left, top - rect.top);
    return rect;
}

// The port's current, made `port` for the length of a scope.
class PortScope {
public:
    explicit PortScope(tb::GrafPtr port) : saved_(tb::GetPort()) { tb::SetPort(port); }
    ~PortScope() { tb::SetPort(saved_); }
    PortScope(const PortScope&) = delete;
    PortScope& operator=(const PortScope&) = delete;

private:
    tb::GrafPtr saved_;
};

}  // namespace

tb::DialogPtr OpenDialog(std::int16_t number) {
    const auto variant = static_cast<std::int16_t>(number + kDialogVariantOffset);
    const bool hasVariant = tb::GetResource(kDialogTemplateType, variant) != tb::kNullHandle;
    tb::DialogPtr dialog = tb::GetNewDialog(hasVariant ? variant : number, tb::kInFront, number);
    if (dialog != nullptr) tb::SetDialogPictureHook(dialog, PictureColourHook);
    return dialog;
}

void CentreDialog(tb::DialogPtr dialog) {
    if (dialog == nullptr) return;
    tb::Rect screen = tb::ScreenBounds();
    screen.top = static_cast<std::int16_t>(screen.top + tb::GetMBarHeight());
    const tb::Rect place = CentredIn(screen, tb::GetWindowContentRect(dialog));
    tb::MoveWindow(dialog, place.left, place.top, false);
}

void CentreAlert(std::int16_t alert) {
    const tb::Rect bounds = tb::GetAlertBounds(alert);
    if (tb::EmptyRect(bounds)) return;
    tb::SetAlertBounds(alert, CentredIn(tb::ScreenBounds(), bounds));
}

tb::Rect GetItemBox(tb::DialogPtr dialog, std::int16_t item) {
    tb::Rect box;
    tb::GetDialogItem(dialog, item, nullptr, nullptr, &box);
    return box;
}

void SetItemBox(tb::DialogPtr dialog, std::int16_t item, const tb::Rect& box) {
    tb::SetDialogItemRect(dialog, item, box);
}

void RedrawItem(tb::DialogPtr dialog, std::int16_t item) {
    PortScope port(dialog);
    tb::InvalRect(GetItemBox(dialog, item));
}

void SetItemNumber(tb::DialogPtr dialog, std::int16_t item, std::int32_t number) {
    if (tb::ControlHandle control = GetItemControl(dialog, item)) {
        tb::SetControlValue(control, static_cast<std::int16_t>(number));
        return;
    }
    if (!IsTextItem(ItemKind(dialog, item))) return;
    tb::SetDialogItemText(dialog, item, std::to_string(number));
    tb::SelectDialogItemText(dialog, item, 0, kWholeText);
}

std::int32_t GetItemNumber(tb::DialogPtr dialog, std::int16_t item) {
    if (tb::ControlHandle control = GetItemControl(dialog, item)) return tb::GetControlValue(control);
    if (!IsTextItem(ItemKind(dialog, item))) return 0;
    const std::string text = tb::GetDialogItemText(dialog, item);
    std::int32_t number = 0;
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    std::from_chars(begin, text.data() + text.size(), number);
    return number;
}

tb::ControlHandle GetItemControl(tb::DialogPtr dialog, std::int16_t item) {
    if (dialog == nullptr || ItemKind(dialog, item) != tb::ctrlItem) return nullptr;
    return tb::GetDialogItemControl(dialog, item);
}

bool IsItemEnabled(tb::DialogPtr dialog, std::int16_t item) {
    const tb::ControlHandle control = GetItemControl(dialog, item);
    return control != nullptr && tb::GetControlHilite(control) != kItemDisabled;
}

void EnableItem(tb::DialogPtr dialog, std::int16_t item, std::int16_t highlight) {
    if (tb::ControlHandle control = GetItemControl(dialog, item)) tb::HiliteControl(control, highlight);
}

bool FlashButton(tb::DialogPtr dialog, std::int16_t item) {
    if (!IsItemEnabled(dialog, item)) return false;
    const tb::ControlHandle button = GetItemControl(dialog, item);
    tb::HiliteControl(button, tb::inButton);
    tb::Delay(kFlashTicks);
    tb::HiliteControl(button, kItemEnabled);
    return true;
}

void SetItemText(tb::DialogPtr dialog, std::int16_t item, std::string_view text) {
    tb::SetDialogItemText(dialog, item, text);
}

std::string GetItemText(tb::DialogPtr dialog, std::int16_t item) { return tb::GetDialogItemText(dialog, item); }

void SetUserItemProc(tb::DialogPtr dialog, std::int16_t item, tb::UserItemProc proc) {
    tb::SetUserItemProc(dialog, item, proc);
}

std::int16_t GetItemValue(tb::DialogPtr dialog, std::int16_t item) {
    const tb::ControlHandle control = GetItemControl(dialog, item);
    return control != nullptr ? tb::GetControlValue(control) : 0;
}

void SetItemValue(tb::DialogPtr dialog, std::int16_t item, std::int16_t value) {
    if (tb::ControlHandle control = GetItemControl(dialog, item)) tb::SetControlValue(control, value);
}

tb::MenuHandle GetItemMenu(tb::DialogPtr dialog, std::int16_t item) {
    const tb::ControlHandle control = GetItemControl(dialog, item);
    return control != nullptr ? tb::GetControlPopupMenu(control) : tb::kNullHandle;
}

void SetListFont(const PluginContext& context) {
    tb::TextFont(context.twoByteScript ? tb::systemFont : kListFont);
    tb::TextSize(context.twoByteScript ? kDefaultFontSize : kListFontSize);
}

void SetCursorKind(std::int16_t kind) {
    switch (kind) {
        case 0:
        case 1: tb::SetCursor(tb::CursorKind::Arrow); break;
        case 2: tb::SetCursor(tb::CursorKind::IBeam); break;
        case 3: tb::SetCursor(tb::CursorKind::Watch); break;
        case 4: tb::SetCursor(tb::CursorKind::Cross); break;
        default: tb::SetCursor(tb::CursorKind::Hidden); break;
    }
}

ModalDialogScope::ModalDialogScope(std::int16_t number) : savedPort_(tb::GetPort()), dialog_(OpenDialog(number)) {
    if (dialog_ == nullptr) return;
    CentreDialog(dialog_);
    tb::SetPort(dialog_);
}

ModalDialogScope::~ModalDialogScope() {
    if (dialog_ != nullptr) tb::DisposeDialog(dialog_);
    tb::SetPort(savedPort_);
}

void ModalDialogScope::Show() const {
    if (dialog_ != nullptr) tb::ShowWindow(dialog_);
}

std::int16_t ModalDialogScope::NextItem(tb::ModalFilterProc filter) const {
    if (dialog_ == nullptr || !tb::IsWindow(dialog_)) return kCancelItem;  // gone: never loop on it
    std::int16_t item = 0;
    tb::ModalDialog(filter != nullptr ? filter : StandardFilter, &item);
    return item;
}

}  // namespace kivo
