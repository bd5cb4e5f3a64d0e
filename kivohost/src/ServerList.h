// kivohost --servers: every server the client configuration lists, with the
// file it was found in, as the plug-in's server list reads them.
#pragma once

#include <cstdio>

namespace kivohost {

// Prints "NAME<tab>FILE" lines on `out`; with no server found, says on stderr
// which files were searched and returns false.
bool PrintServerList(std::FILE* out);

}  // namespace kivohost
