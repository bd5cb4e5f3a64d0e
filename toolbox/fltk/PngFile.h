// Writing an RGB picture (8 bits a component, rows top first) as a PNG file.
#pragma once

#include <cstdint>
#include <string>

namespace tb::fltk {

bool WritePng(const std::string& path, const std::uint8_t* rgb, int width, int height);

}  // namespace tb::fltk
