// The resource compiler: readable resource sources (string lists, raw data
// and text resources) into the entries of a resource file. Source lines:
//
//   # comment                        (also blank lines, outside TEXT bodies)
//   STR# <id> "<name>"               a string list; then its items:
//   <n>: <text>                      item n (1, 2, ... in order); one blank after
//                                    the colon separates, the rest of the line is
//                                    the text; escapes \n \r \t \\ ; "<n>:" is empty
//   DATA '<type>' <id> "<name>"      raw bytes: hex bytes separated by blanks
//   ...                              (a token may hold several, "0A0B"), up to
//   END                              a line END
//   TEXT '<type>' <id> "<name>"      text lines up to a line END, joined with CR
//   ...
//   END
//
// Sources are UTF-8 and are converted to Mac OS Roman.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ResourceFormat.h"

namespace tb::rescomp {

class ResourceCompiler {
public:
    // Compiles one source; false on the first error (see error()).
    bool AddSource(const std::string& fileName, std::string_view text);
    // "file:line: message" of the first error.
    const std::string& error() const { return error_; }
    const std::vector<detail::ResourceEntry>& entries() const { return entries_; }

private:
    class Parser;
    std::vector<detail::ResourceEntry> entries_;
    std::map<std::pair<std::uint32_t, std::int16_t>, std::string> defined_;  // where each was defined
    std::string error_;
};

}  // namespace tb::rescomp
