// The resource compiler: readable resource sources (string lists, raw data,
// texts, dialogs, alerts, windows, menus, menu bars, versions, pictures)
// into the entries of a resource file. Source lines:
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
// User-interface resources are blocks up to a line END; inside them each
// line is a keyword and its values: texts in double quotes (with the escapes
// \" \\ \n \r \t), numbers decimal or 0x-hex, rectangles as LEFT TOP WIDTH
// HEIGHT; a # starts a comment:
//
//   DIALOG <id> "<name>"             a dialog ('DLOG' <id>) and its items ('DITL' <id>)
//     title "<text>"                 window title (movable and document kinds show it)
//     kind modal|movable|plain|document    the window's look (default modal)
//     bounds <l> <t> <w> <h>         screen rectangle (the program usually centres it)
//     closebox                       (document kind) a close box
//     items <id>                     use item list <id> of another DIALOG/ALERT instead
//     item <n> <kind> <l> <t> <w> <h> [disabled] [key=value ...] ["<text>"]
//   END
//       item numbers run 1, 2, 3 ... without gaps; kinds and their keys:
//       button, check, radio          the text is the title
//       popup menu=<id> [value=<n>]   a pop-up control showing menu <id>
//       scrollbar [value= min= max=]  a scroll bar control
//       static, edit                  static or editable text ("^0".."^3" in alerts)
//       user                          a user item (lists, text areas, drawings)
//       picture id=<n>, icon id=<n>   a picture ('PICT' <n>) or icon
//   ALERT <id> "<name>"              an alert ('ALRT' <id>, 'DITL' <id>): bounds,
//     bounds ... / items ... / item ...  items as in DIALOG (buttons 1 to 3)
//   END
//   WINDOW <id> "<name>"             a window template ('WIND' <id>)
//     title "<text>"  kind document|zoom|nogrow|modal|movable|plain
//     bounds <l> <t> <w> <h>  [closebox] [visible]
//   END
//   MENU <id> "<name>"               a menu ('MENU' <id>)
//     title "<text>"
//     item "<text>" [key=<c>] [disabled] [checked]   one line per item
//     separator                      a disabled line between groups
//   END
//   MENUBAR <id> "<name>"            a menu bar ('MBAR' <id>)
//     menus <id> <id> ...
//   END
//   VERSION <id> "<name>"            a version resource ('vers' <id>)
//     number <major>.<minor>.<fix>  short "<text>"  long "<text>"
//   END
//   PICTURE <id> "<name>"            a picture ('PICT' <id>)
//     size <w> <h>  [depth 8|32]     (default depth 8: indexed)
//     colour <c> <RRGGBB>            palette: character <c> stands for that colour
//     row "<w characters>"           one per pixel row, top first
//   END
//
// The binary layouts these compile to are in toolbox/src/ui/TemplateFormat.h.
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
