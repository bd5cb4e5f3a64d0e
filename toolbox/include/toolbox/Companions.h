// The toolbox's companion libraries (the window driver, the secret store
// service) are loaded when first needed, from the directory the toolbox
// library itself was loaded from, so a program that never shows a window or
// touches a secret never maps FLTK, X11 or libsecret.
#pragma once

#include <string>

namespace tb {

// The entry `symbol` of the companion library `fileName` (loaded once, never
// unloaded), or nullptr with `error` set.
void* CompanionEntry(const char* fileName, const char* symbol, std::string& error);

}  // namespace tb
