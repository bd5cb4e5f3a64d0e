// Preparing, drawing and highlighting two-column cells.
#include "plugin/ui/ListCellDrawing.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "plugin/core/PluginContext.h"
#include "plugin/ui/CellText.h"
#include "toolbox/Memory.h"
#include "toolbox/Quickdraw.h"

namespace kivo {

namespace {

static_assert(std::is_trivially_copyable_v<CellDrawSettings>);

constexpr std::int16_t kTwoByteScriptFont = 1;
constexpr std::int16_t kTextIndent = 4;
constexpr tb::RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

CellDrawSettings InitialSettings() {
    CellDrawSettings settings;
    if (CurrentContext().twoByteScript) settings.firstFont = settings.secondFont = kTwoByteScriptFont;
    return settings;
}

void Prepare(tb::ListHandle list) {
    const CellDrawSettings settings = InitialSettings();
    const tb::Handle handle = tb::NewHandleFromBytes(&settings, sizeof settings);
    if (handle != tb::kNullHandle) tb::SetListUserHandle(list, handle);
}

void Release(tb::ListHandle list) {
    tb::DisposeHandle(tb::GetListUserHandle(list));
    tb::SetListUserHandle(list, tb::kNullHandle);
}

// Draws `text` up to its tab, fitted to `width`, at the pen.
void DrawFitted(std::string_view text, int width) {
    tb::DrawString(FitText(VisiblePart(text), width, [](std::string_view t) { return int{tb::StringWidth(t)}; }));
}

void Draw(bool selected, const tb::Rect& cellRect, tb::Cell cell, std::int16_t dataLength, tb::ListHandle list) {
    std::optional<CellDrawSettings> settings = GetCellDrawSettings(list);
    if (!settings) return;
    tb::RGBColor foreColour, backColour;                                       // 1
    tb::GetForeColor(&foreColour);
    tb::GetBackColor(&backColour);
    const tb::TextStyle portStyle = tb::GetPortTextStyle();
    tb::RGBBackColor(kWhite);
    settings->cellRect = cellRect;                                             // 2
    SetCellDrawSettings(list, *settings);
    tb::TextFont(settings->firstFont);                                         // 3
    tb::TextFace(settings->firstFace);
    tb::TextSize(settings->firstSize);
    tb::FontInfo font;
    tb::GetFontInfo(&font);
    const auto baseline = static_cast<std::int16_t>(cellRect.top + font.ascent);
    tb::MoveTo(static_cast<std::int16_t>(cellRect.left + kTextIndent), baseline);
    tb::EraseRect(cellRect);                                                   // 4
    if (dataLength > 0) {                                                      // 5
        const std::string data = tb::LGetCellData(cell, list);
        const CellTexts texts = SplitCellData(data);
        DrawFitted(texts.first, settings->secondColumnX);
        tb::MoveTo(static_cast<std::int16_t>(cellRect.left + settings->secondColumnX), baseline);
        tb::TextFont(settings->secondFont);
        tb::TextFace(settings->secondFace);
        tb::TextSize(settings->secondSize);
        DrawFitted(texts.second, settings->secondColumnX);
    }
    tb::TextFont(portStyle.font);                                              // 6
    tb::TextFace(portStyle.face);
    tb::TextSize(portStyle.size);
    if (selected) tb::InvertRect(cellRect);
    tb::RGBForeColor(foreColour);
    tb::RGBBackColor(backColour);
}

}  // namespace

void DrawListCell(std::int16_t request, bool selected, const tb::Rect& cellRect, tb::Cell cell, std::int16_t,
                  std::int16_t dataLength, tb::ListHandle list) {
    switch (request) {
        case tb::lInitMsg: Prepare(list); break;
        case tb::lDrawMsg: Draw(selected, cellRect, cell, dataLength, list); break;
        case tb::lHiliteMsg: tb::InvertRect(cellRect); break;
        case tb::lCloseMsg: Release(list); break;
        default: break;
    }
}

void RegisterListCellDrawing() { tb::RegisterListDefinition(kTwoColumnCellDrawing, DrawListCell); }

std::optional<CellDrawSettings> GetCellDrawSettings(tb::ListHandle list) {
    const tb::Handle handle = list != nullptr ? tb::GetListUserHandle(list) : tb::kNullHandle;
    if (tb::GetHandleSize(handle) != sizeof(CellDrawSettings)) return std::nullopt;
    CellDrawSettings settings;
    const tb::HandleLock lock(handle);
    std::memcpy(&settings, lock.data(), sizeof settings);
    return settings;
}

void SetCellDrawSettings(tb::ListHandle list, const CellDrawSettings& settings) {
    const tb::Handle handle = list != nullptr ? tb::GetListUserHandle(list) : tb::kNullHandle;
    if (tb::GetHandleSize(handle) != sizeof(CellDrawSettings)) return;
    const tb::HandleLock lock(handle);
    std::memcpy(lock.data(), &settings, sizeof settings);
}

}  // namespace kivo
