// Toolbox cursors: the arrow, the text beam, the busy watch, the cross hair,
// or no cursor. The window driver shows it on its windows.
#pragma once

#include <cstdint>

namespace tb {

enum class CursorKind : std::uint8_t { Arrow, IBeam, Watch, Cross, Hidden };

void SetCursor(CursorKind kind);
CursorKind GetCursorKind();

}  // namespace tb
