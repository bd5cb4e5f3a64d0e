// The handlers of host.ui.on and host.ui.always, and the runner that plays
// them inside the plug-in's modal loops: a handler runs as a Lua coroutine,
// resumed each time the modal loop has no event left; d:click and the other
// actions queue their events and yield, so the plug-in handles them and the
// next resume sees the new state. A handler that returns while its dialog is
// open has it cancelled (item 2) with a warning on stderr.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "toolbox/Ui.h"

struct lua_State;

namespace kivohost {

class Processes;

class UiScriptHost final : public tb::ui::ScriptHost {
public:
    explicit UiScriptHost(Processes& processes) : processes_(processes) {}

    // `which`: a dialog number, an alert number (with isAlertNumber unknown:
    // matched against both) or the text "alert"; the function is at `fnIndex` of L.
    void Add(lua_State* L, const std::string& which, int fnIndex, bool always);
    void Clear(lua_State* L);
    // Whether a handler raised an error (the script then ends with status 1).
    bool Failed() const { return failed_; }

    tb::ui::StepResult DialogStep(tb::DialogPtr dialog, bool isAlert) override;
    void DialogClosed(tb::DialogPtr dialog) override;

private:
    struct Handler {
        std::string which;
        int fnRef = 0;
        bool always = false;
    };
    struct Running {
        lua_State* thread = nullptr;
        int threadRef = 0;
        bool finished = false;
    };
    bool Matches(const Handler& h, tb::DialogPtr dialog, bool isAlert) const;
    int TakeHandler(tb::DialogPtr dialog, bool isAlert);  // a function reference, 0 when none
    void Release(Running& run);

    Processes& processes_;
    lua_State* owner_ = nullptr;
    std::vector<Handler> handlers_;  // oldest first
    std::map<tb::DialogPtr, Running> running_;
    bool failed_ = false;
};

// Pushes the Lua object of a dialog (methods of host-runner.md).
void PushDialogObject(lua_State* L, tb::DialogPtr dialog);

}  // namespace kivohost
