// The headless driver: shows nothing and creates no window-system object.
// Its text metrics are fixed so tests can count pixels:
//   a character is ceil(size * 0.6) pixels wide, one more in bold;
//   ascent = floor((size * 4 + 4) / 5), descent = floor((size + 4) / 5), leading 1
//   (size 12: 8 wide, ascent 10, descent 3; size 9: 6 wide, ascent 8, descent 2).
// The screen is 1024 by 768 with a 20-pixel menu bar unless a script sets another.
#pragma once

#include <memory>

#include "toolbox/UiDriver.h"

namespace tb::ui {

std::unique_ptr<Driver> MakeHeadlessDriver();

// The fixed metrics above, also usable by other drivers' tests.
std::int16_t HeadlessCharWidth(const TextStyle& style);
FontInfo HeadlessMetrics(const TextStyle& style);

}  // namespace tb::ui
