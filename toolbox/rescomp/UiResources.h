// The resource compiler's user-interface blocks (DIALOG, ALERT, WINDOW,
// MENU, MENUBAR, VERSION, PICTURE; their source format is described in
// ResourceCompiler.h): one block's lines into resource entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb::rescomp {

struct UiSourceLine {
    int number = 0;     // in the source file
    std::string text;   // UTF-8, as written
};

struct UiResource {
    std::uint32_t type = 0;
    std::int16_t id = 0;
    std::string data;
};

struct UiBlockError {
    int line = 0;
    std::string message;
};

bool IsUiKeyword(std::string_view keyword);

// Compiles one block; false with *error set on the first fault.
bool CompileUiBlock(std::string_view keyword, std::int16_t id, const std::vector<UiSourceLine>& lines,
                    std::vector<UiResource>* out, UiBlockError* error);

}  // namespace tb::rescomp
