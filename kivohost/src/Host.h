// The substitute host's state, one object for the program's life: options,
// host database, variables, project methods, processes, the plug-in and the
// script's Lua state. The plug-in's host entry has no context argument, so
// the services reach it through TheHost().
#pragma once

#include <memory>

#include "HostDataSlot.h"
#include "Methods.h"
#include "Options.h"
#include "Plugin.h"
#include "Processes.h"
#include "UiScriptHost.h"
#include "Variables.h"

struct lua_State;

namespace kivohost {

struct Host {
    Options options;
    HostDataSlot data;
    std::unique_ptr<Variables> variables;
    Methods methods;
    std::unique_ptr<Processes> processes;
    std::unique_ptr<Plugin> plugin;
    std::unique_ptr<UiScriptHost> uiScript;  // plays host.ui handlers in modal loops
    lua_State* lua = nullptr;

    bool realIs10Bytes() const { return options.realSize == 10; }
};

Host& TheHost();
void SetTheHost(Host* host);

}  // namespace kivohost
