// Named text sources: a window that shows text (the plug-in's debug window)
// registers a function that reads its current text, so that the host, which
// cannot call into the plug-in, can read what the window shows.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tb {

using TextSource = std::function<std::string()>;

// Registers (or, with an empty function, removes) the source of that name.
void SetTextSource(std::string_view name, TextSource source);
// The source's current text; empty when no source of that name is registered.
std::string ReadTextSource(std::string_view name);

// The name under which the plug-in's debug window publishes its text.
inline constexpr std::string_view kDebugWindowTextSource = "debug window";

}  // namespace tb
