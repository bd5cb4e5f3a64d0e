// Cell data, visible parts and fitting.
#include "plugin/ui/CellText.h"

#include <algorithm>

namespace kivo {

namespace {

constexpr std::size_t kMaxCellText = 255;

// The length-prefixed text at `data`, and what follows it.
std::string_view TakeText(std::string_view& data) {
    if (data.empty()) return {};
    const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(data.front()), data.size() - 1);
    const std::string_view text = data.substr(1, length);
    data.remove_prefix(1 + length);
    return text;
}

}  // namespace

CellTexts SplitCellData(std::string_view data) {
    CellTexts texts;
    texts.first = TakeText(data);
    texts.second = TakeText(data);
    return texts;
}

std::string JoinCellData(std::string_view first, std::string_view second) {
    std::string data;
    for (std::string_view text : {first, second}) {
        text = text.substr(0, kMaxCellText);
        data += static_cast<char>(text.size());
        data.append(text);
    }
    return data;
}

std::string_view VisiblePart(std::string_view text) { return text.substr(0, text.find('\t')); }

std::string FitText(std::string_view text, int width, const TextWidth& measure) {
    if (text.empty() || measure(text) + kFitMargin < width) return std::string(text);
    const int dots = measure(kThreeDots);
    std::string_view kept = text;
    while (kept.size() > 1 && measure(kept) + dots + kFitMargin > width) kept.remove_suffix(1);
    std::string fitted(kept);
    fitted += kEllipsis;
    return fitted;
}

}  // namespace kivo
