// Handlers of the text and image commands: writing a host text, picture or
// binary object into a server column (96, 97), reading a column into a host
// text or picture (102) and the size still to read (103).
#pragma once

namespace kivo {

class CommandCall;

void WriteTextCommand(CommandCall& call);  // 96
void MoreTextCommand(CommandCall& call);   // 97
void ReadTextCommand(CommandCall& call);   // 102
void TextSizeCommand(CommandCall& call);   // 103

}  // namespace kivo
