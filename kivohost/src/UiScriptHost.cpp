// Playing host.ui handlers as coroutines inside the plug-in's modal loops.
#include "UiScriptHost.h"

#include <lua.hpp>

#include <cstdio>

#include "Processes.h"
#include "toolbox/Dialogs.h"

namespace kivohost {
namespace {

constexpr const char* kAnyAlert = "alert";

std::string DialogLabel(tb::DialogPtr dialog, bool isAlert) {
    return (isAlert ? "alert " + std::to_string(tb::ui::AlertNumber(dialog))
                    : "dialog " + std::to_string(tb::GetDialogRequestedNumber(dialog)));
}

}  // namespace

void UiScriptHost::Add(lua_State* L, const std::string& which, int fnIndex, bool always) {
    owner_ = L;
    lua_pushvalue(L, fnIndex);
    handlers_.push_back(Handler{which, luaL_ref(L, LUA_REGISTRYINDEX), always});
}

void UiScriptHost::Clear(lua_State* L) {
    for (const Handler& h : handlers_) luaL_unref(L, LUA_REGISTRYINDEX, h.fnRef);
    handlers_.clear();
}

bool UiScriptHost::Matches(const Handler& h, tb::DialogPtr dialog, bool isAlert) const {
    if (isAlert) return h.which == kAnyAlert || h.which == std::to_string(tb::ui::AlertNumber(dialog));
    return h.which == std::to_string(tb::GetDialogRequestedNumber(dialog));
}

int UiScriptHost::TakeHandler(tb::DialogPtr dialog, bool isAlert) {
    // Handlers for one opening first (oldest first), then those for every opening.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
            if (it->always != (pass == 1) || !Matches(*it, dialog, isAlert)) continue;
            if (it->always) return it->fnRef;
            const int ref = it->fnRef;
            handlers_.erase(it);
            return -ref;  // negative: released after use
        }
    }
    return 0;
}

tb::ui::StepResult UiScriptHost::DialogStep(tb::DialogPtr dialog, bool isAlert) {
    lua_State* L = processes_.CurrentLua();
    auto found = running_.find(dialog);
    int nargs = 0;
    if (found == running_.end()) {
        const int ref = TakeHandler(dialog, isAlert);
        if (ref == 0) return tb::ui::StepResult::Unscripted;
        Running run;
        run.thread = lua_newthread(L);
        run.threadRef = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_rawgeti(run.thread, LUA_REGISTRYINDEX, ref > 0 ? ref : -ref);
        if (ref < 0) luaL_unref(L, LUA_REGISTRYINDEX, -ref);
        PushDialogObject(run.thread, dialog);
        nargs = 1;
        found = running_.emplace(dialog, run).first;
    }
    Running& run = found->second;
    if (run.finished) return tb::ui::StepResult::Cancel;
    int results = 0;
    const int status = lua_resume(run.thread, L, nargs, &results);
    if (status == LUA_YIELD) {
        lua_pop(run.thread, results);
        return tb::ui::StepResult::Queued;
    }
    run.finished = true;
    if (status != LUA_OK) {
        luaL_traceback(L, run.thread, lua_tostring(run.thread, -1), 0);
        std::fprintf(stderr, "kivohost: error in the handler of %s: %s\n", DialogLabel(dialog, isAlert).c_str(),
                     lua_tostring(L, -1));
        lua_pop(L, 1);
        failed_ = true;
    } else if (tb::IsDialog(dialog)) {
        std::fprintf(stderr, "kivohost: warning: the handler of %s returned with the dialog open; it was cancelled\n",
                     DialogLabel(dialog, isAlert).c_str());
    }
    return tb::ui::StepResult::Cancel;
}

void UiScriptHost::Release(Running& run) {
    if (owner_ != nullptr && run.threadRef != 0) luaL_unref(owner_, LUA_REGISTRYINDEX, run.threadRef);
    run.threadRef = 0;
}

void UiScriptHost::DialogClosed(tb::DialogPtr dialog) {
    auto it = running_.find(dialog);
    if (it == running_.end()) return;
    // A coroutine still suspended is simply dropped: its dialog is gone.
    Release(it->second);
    running_.erase(it);
}

}  // namespace kivohost
