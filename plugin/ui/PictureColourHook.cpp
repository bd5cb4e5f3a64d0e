// Magenta to the button face.
#include "plugin/ui/PictureColourHook.h"

#include <algorithm>

#include "toolbox/Platform.h"

namespace kivo {

namespace {

constexpr std::uint32_t kMagentaPixel = 0x00FF00FF;
constexpr std::uint16_t kFullComponent = 0xFFFF;
constexpr std::int16_t kDirectDepth = 32;
constexpr std::int16_t kUnchangedDepth = 16;
constexpr std::uint16_t kComponentScale = 257;  // 8-bit to 16-bit: 0xAB -> 0xABAB

struct Rgb8 {
    std::uint8_t red, green, blue;
};

// GetSysColor answers 0x00BBGGRR.
Rgb8 ButtonFace() {
    const std::uint32_t colour = tb::GetSysColor(tb::COLOR_BTNFACE);
    return {static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
            static_cast<std::uint8_t>((colour >> 16) & 0xFF)};
}

bool IsMagenta(const tb::RGBColor& c) { return c.red == kFullComponent && c.blue == kFullComponent && c.green == 0; }

}  // namespace

void PictureColourHook(tb::DialogPtr, tb::PixelMap& pixels) {
    const Rgb8 face = ButtonFace();
    if (pixels.depth == kDirectDepth) {
        const std::uint32_t facePixel = (std::uint32_t{face.red} << 16) | (std::uint32_t{face.green} << 8) | face.blue;
        std::replace(pixels.pixels32.begin(), pixels.pixels32.end(), kMagentaPixel, facePixel);
        return;
    }
    if (pixels.depth == kUnchangedDepth) return;
    const auto entry = std::find_if(pixels.colourTable.begin(), pixels.colourTable.end(), IsMagenta);
    if (entry == pixels.colourTable.end()) return;
    *entry = {static_cast<std::uint16_t>(face.red * kComponentScale),
              static_cast<std::uint16_t>(face.green * kComponentScale),
              static_cast<std::uint16_t>(face.blue * kComponentScale)};
}

}  // namespace kivo
