// Commands 1 and 2: name the host method that receives client-library errors
// (SybSetErrorMethod) or server and plug-in messages (SybSetMessageMethod).
#pragma once

namespace kivo {

class CommandCall;

void SetErrorMethodCommand(CommandCall& call);
void SetMessageMethodCommand(CommandCall& call);

}  // namespace kivo
