// Every alert the plug-in shows is also printed on stderr, once, the way isql
// prints server messages: the command that raised it, number, level and text.
// Scripts still read them all through host.alerts().
#pragma once

#include <string>
#include <string_view>

namespace tb {
struct RecordedAlert;
}

namespace kivohost {

// The line printed for an alert raised while `command` ran (empty: none), UTF-8.
std::string AlertLine(const tb::RecordedAlert& alert, std::string_view command);

// From now on every alert is printed on stderr (off: nothing is printed).
void PrintAlerts(bool on);

}  // namespace kivohost
