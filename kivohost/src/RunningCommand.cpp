// One RunningCommand per call on the stack; each process thread has its own chain.
#include "RunningCommand.h"

#include "Progress.h"

namespace kivohost {

namespace {
thread_local RunningCommand* tCurrent = nullptr;
}

RunningCommand::RunningCommand(std::string_view commandName) : name(commandName), previous_(tCurrent) {
    tCurrent = this;
}

RunningCommand::~RunningCommand() {
    if (progressShown) EndProgressLine(*this);
    tCurrent = previous_;
}

RunningCommand* RunningCommand::Current() { return tCurrent; }

}  // namespace kivohost
