// The headless driver: fixed metrics, a fixed screen, no person.
#include "HeadlessDriver.h"

namespace tb::ui {
namespace {

constexpr std::int16_t kScreenWidth = 1024;
constexpr std::int16_t kScreenHeight = 768;
constexpr std::int16_t kMenuBarHeight = 20;

class HeadlessDriver final : public Driver {
public:
    std::string Name() const override { return "headless"; }
    bool Headless() const override { return true; }
    std::int16_t TextWidth(const TextStyle& style, std::string_view text) override {
        return static_cast<std::int16_t>(HeadlessCharWidth(style) * static_cast<int>(text.size()));
    }
    FontInfo Metrics(const TextStyle& style) override { return HeadlessMetrics(style); }
    Rect Screen() override { return Rect{0, 0, kScreenHeight, kScreenWidth}; }
    std::int16_t MenuBarHeight() override { return kMenuBarHeight; }
    void WindowChanged(WindowPtr) override {}
    void WindowDisposed(WindowPtr) override {}
    void Pump(std::uint32_t) override {}
    std::optional<std::string> ChooseFile(bool, const std::string&, const std::string&, const std::string&,
                                          std::optional<Point>) override {
        return std::nullopt;
    }
    bool ConfirmPrinting(bool) override { return true; }
};

}  // namespace

std::int16_t HeadlessCharWidth(const TextStyle& style) {
    const int size = style.size > 0 ? style.size : kSystemFontSize;
    const int width = (size * 6 + 9) / 10 + ((style.face & bold) ? 1 : 0);
    return static_cast<std::int16_t>(width);
}

FontInfo HeadlessMetrics(const TextStyle& style) {
    const int size = style.size > 0 ? style.size : kSystemFontSize;
    FontInfo info;
    info.ascent = static_cast<std::int16_t>((size * 4 + 4) / 5);
    info.descent = static_cast<std::int16_t>((size + 4) / 5);
    info.leading = 1;
    info.widMax = HeadlessCharWidth(style);
    return info;
}

std::unique_ptr<Driver> MakeHeadlessDriver() { return std::make_unique<HeadlessDriver>(); }

}  // namespace tb::ui
