// Which host field lies under a point of the screen (HostFieldAtPoint).
// kivohost shows no forms of its own, so a script answers the question with
// host.ui.field_at_point(fn); without one no field lies under any point.
#pragma once

#include <cstdint>

struct lua_State;

namespace kivohost {

struct Host;

// host.ui.field_at_point(fn | nil): fn(x, y) is asked for the screen point
// (x horizontal, y vertical) and returns a table name and a field name, or
// nil when no field lies there; nil removes the function.
int SetFieldAtPoint(lua_State* L);

// The service on a HostBlock: the point at 272 and 276 in, the table and
// field numbers at 0 and 2 out (both 0 for none); returns the error word.
std::int16_t FieldAtPointService(Host& host, std::uint8_t* block);

}  // namespace kivohost
