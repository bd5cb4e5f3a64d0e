// Progress of long transfers: the plug-in tells the host of every row it
// transfers (RowTick). On a terminal a command running longer than a second
// shows a line with the rows so far and the rate; a script's
// host.on_progress(rows, command) is called for every row, with the rows so far.
#pragma once

#include <string>

namespace kivohost {

struct Host;
class RunningCommand;

// Whether the progress line is drawn (stderr a terminal and not --quiet).
void ShowProgressLine(bool on);

// The plug-in's tick for a row of the running command.
void CountRow(Host& host);

// Erases the command's progress line.
void EndProgressLine(RunningCommand& command);

// The line's text: "COMMAND: N rows, R rows/s".
std::string ProgressText(const RunningCommand& command, double seconds);

}  // namespace kivohost
