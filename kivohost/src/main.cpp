// kivohost: loads the plug-in, opens the host's resource file and database,
// initialises the plug-in, runs the Lua script as the host's first process,
// shuts the plug-in down. Exit status 0, 1 on a script error, 2 on bad usage.
#include <lua.hpp>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "Host.h"
#include "HostServices.h"
#include "LuaBindings.h"
#include "LuaSupport.h"
#include "UiBindings.h"
#include "toolbox/Companions.h"
#include "toolbox/Files.h"
#include "toolbox/Resources.h"
#include "toolbox/Ui.h"
#include "WindowDriver.h"

namespace kivohost {
namespace {

Host* gHost = nullptr;

constexpr int kExitOk = 0;
constexpr int kExitScriptError = 1;
constexpr int kExitUsage = 2;
// The interprocess variable prefixes: item 1 of list 13268 and item 39 of the host's list 104.
constexpr std::int16_t kPrefixList1 = 13268, kPrefixItem1 = 1;
constexpr std::int16_t kPrefixList2 = 104, kPrefixItem2 = 39;
// How often the script's process yields at the end for the other processes to stop.
constexpr int kStopRounds = 10000;

// The window driver comes from its own library, loaded only for `--ui window`.
bool InstallWindowDriver() {
    std::string error;
    auto* make = reinterpret_cast<tb::ui::Driver* (*)()>(
        tb::CompanionEntry(KIVO_WINDOW_DRIVER_LIBRARY, KIVO_WINDOW_DRIVER_ENTRY, error));
    if (make == nullptr) {
        std::fprintf(stderr, "kivohost: cannot load the window driver: %s\n", error.c_str());
        return false;
    }
    tb::ui::InstallDriver(std::unique_ptr<tb::ui::Driver>(make()));
    return true;
}

std::string ExecutableFolder(const char* argv0) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    return exe.parent_path().string();
}

void SetScriptArgs(lua_State* L, const std::string& self, const Options& options) {
    lua_createtable(L, static_cast<int>(options.scriptArgs.size()), 2);
    lua_pushstring(L, self.c_str());
    lua_rawseti(L, -2, -1);
    lua_pushstring(L, options.script.c_str());
    lua_rawseti(L, -2, 0);
    for (std::size_t i = 0; i < options.scriptArgs.size(); ++i) {
        lua_pushstring(L, options.scriptArgs[i].c_str());
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_setglobal(L, "arg");
}

// Runs the script in a protected call; false with the message printed on failure.
bool RunScript(lua_State* L, const Options& options) {
    if (luaL_loadfile(L, options.script.c_str()) != LUA_OK) {
        std::fprintf(stderr, "kivohost: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    for (const auto& a : options.scriptArgs) lua_pushstring(L, a.c_str());
    std::string error;
    if (!ProtectedCall(L, static_cast<int>(options.scriptArgs.size()), 0, error)) {
        std::fflush(stdout);
        std::fprintf(stderr, "kivohost: %s\n", error.c_str());
        return false;
    }
    return true;
}

int Run(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    ParsedCommandLine parsed = ParseCommandLine(args, ExecutableFolder(argv[0]), std::getenv("DISPLAY"));
    if (parsed.help || parsed.version) {
        if (parsed.help) std::fputs(UsageText(), stdout);
        std::fputs(parsed.help ? HelpNotes() : VersionText(), stdout);
        return kExitOk;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "kivohost: %s\n%s", parsed.error.c_str(), UsageText());
        return kExitUsage;
    }

    Host host;
    host.options = std::move(*parsed.options);
    SetTheHost(&host);
    std::error_code ec;
    tb::SetDefaultFolder(std::filesystem::current_path(ec).string());

    std::string error;
    if (!host.data.Open(host.options.db, error)) {
        std::fprintf(stderr, "kivohost: cannot open the host database: %s\n", error.c_str());
        return kExitScriptError;
    }
    host.variables = std::make_unique<Variables>(host.realIs10Bytes());
    if (tb::OpenResFile(host.options.resources, tb::Permission::Read) == tb::kNoResFile)
        std::fprintf(stderr, "kivohost: warning: cannot open the resource file %s\n", host.options.resources.c_str());
    host.variables->SetPrefixes({tb::GetIndString(kPrefixList1, kPrefixItem1), tb::GetIndString(kPrefixList2, kPrefixItem2)});

    host.plugin = Plugin::Load(host.options.plugin, error);
    if (!host.plugin) {
        std::fprintf(stderr, "kivohost: %s\n", error.c_str());
        return kExitScriptError;
    }

    if (host.options.ui == UiDriver::Window && !InstallWindowDriver()) return kExitScriptError;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    host.lua = L;
    host.processes = std::make_unique<Processes>(L);
    host.uiScript = std::make_unique<UiScriptHost>(*host.processes);
    tb::ui::SetScriptHost(host.uiScript.get());
    RegisterHostLibrary(L, host);
    RegisterUiLibrary(L, host);
    RegisterCommands(L, host);
    SetScriptArgs(L, argv[0], host.options);

    host.plugin->Initialise(&HostEntryPoint);
    const bool ran = RunScript(L, host.options);
    const bool allStopped = host.processes->StopAll(kStopRounds);
    host.plugin->Shutdown();
    const bool ok = ran && !host.uiScript->Failed();
    std::fflush(stdout);
    std::fflush(stderr);
    if (!allStopped) {
        // A process that never stops is parked inside the plug-in: leave without unloading anything.
        std::fprintf(stderr, "kivohost: warning: a host process did not stop\n");
        std::_Exit(ok ? kExitOk : kExitScriptError);
    }
    tb::ui::Reset();
    tb::ui::UseHeadlessDriver();  // the window driver goes while FLTK is still there
    tb::ui::SetScriptHost(nullptr);
    host.uiScript.reset();
    host.processes.reset();
    lua_close(L);
    host.lua = nullptr;
    SetTheHost(nullptr);
    return ok ? kExitOk : kExitScriptError;
}

}  // namespace

Host& TheHost() { return *gHost; }
void SetTheHost(Host* host) { gHost = host; }

}  // namespace kivohost

int main(int argc, char** argv) { return kivohost::Run(argc, argv); }
