// The text the debug window shows, for host.trace().
#pragma once

#include <string>

namespace kivohost {

// The debug window's whole text (UTF-8); empty while it is closed.
std::string DebugWindowText();

}  // namespace kivohost
