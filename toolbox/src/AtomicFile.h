// Atomic replacement of a whole file: the bytes are written to a temporary
// file in the same folder, flushed to disk, and renamed over the target, so
// a failure at any step leaves the old file as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tb::detail {

// Replaces (or creates) `path` with `bytes`; keeps the old file's mode and
// type and creator, and gives a new file 0644 less the umask. Temporaries
// that killed writes of the same file left behind are removed first.
// Returns 0 or ioErr.
std::int16_t WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace tb::detail
