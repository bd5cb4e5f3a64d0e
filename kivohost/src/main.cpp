// kivohost: loads the plug-in, opens the host's resource file and database,
// initialises the plug-in, runs what the command line asks (a script, -e
// chunks, the prompt, one SQL batch) as the host's first process, shuts the
// plug-in down. Exit status 0, 1 on a script error, 2 on bad usage.
#include <lua.hpp>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AlertPrinter.h"
#include "Commands.h"
#include "Host.h"
#include "HostServices.h"
#include "LuaBindings.h"
#include "LuaSupport.h"
#include "Progress.h"
#include "Prompt.h"
#include "ResultTable.h"
#include "ServerList.h"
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

// The script's folder first on package.path, so `require` finds the modules
// beside it wherever kivohost runs from.
void PutScriptFolderOnPath(lua_State* L, const std::string& script) {
    std::filesystem::path folder = std::filesystem::path(script).parent_path();
    if (folder.empty()) folder = ".";
    const std::string prefix = folder.string() + "/?.lua;" + folder.string() + "/?/init.lua;";
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const std::string path = prefix + (lua_isstring(L, -1) ? lua_tostring(L, -1) : "");
    lua_pop(L, 1);
    lua_pushstring(L, path.c_str());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
}

// Runs the chunk on top of the stack with `args` in a protected call; false with the message printed on failure.
bool RunLoaded(lua_State* L, const std::vector<std::string>& args) {
    for (const auto& a : args) lua_pushstring(L, a.c_str());
    std::string error;
    if (!ProtectedCall(L, static_cast<int>(args.size()), 0, error)) {
        std::fflush(stdout);
        std::fprintf(stderr, "kivohost: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool LoadFailed(lua_State* L) {
    std::fprintf(stderr, "kivohost: %s\n", lua_tostring(L, -1));
    lua_pop(L, 1);
    return false;
}

// The script ("-": standard input).
bool RunScript(lua_State* L, const Options& options) {
    const bool fromStdin = options.script == "-";
    if (!fromStdin) PutScriptFolderOnPath(L, options.script);
    if (luaL_loadfile(L, fromStdin ? nullptr : options.script.c_str()) != LUA_OK) return LoadFailed(L);
    return RunLoaded(L, options.scriptArgs);
}

// The -e chunks, in order; stops at the first that fails.
bool RunChunks(lua_State* L, const Options& options) {
    for (const std::string& chunk : options.chunks) {
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=(command line)") != LUA_OK) return LoadFailed(L);
        if (!RunLoaded(L, {})) return false;
    }
    return true;
}

bool RunWhatWasAsked(lua_State* L, Host& host) {
    const Options& options = host.options;
    if (options.mode == RunMode::Sql) return RunSqlBatch(L, options);
    if (!RunChunks(L, options)) return false;
    if (options.mode == RunMode::Script && !RunScript(L, options)) return false;
    if (options.mode == RunMode::Prompt || options.interactive) RunPrompt(L);
    return true;
}

// "cannot open the host database PATH: ERROR", naming a folder that does not exist.
void ReportDatabaseError(const std::string& path, const std::string& error) {
    std::error_code ec;
    const auto folder = std::filesystem::absolute(path, ec).parent_path();
    std::string hint;
    if (!std::filesystem::is_directory(folder, ec))
        hint = " (the folder " + folder.string() + " does not exist: create it or give --db another path)";
    std::fprintf(stderr, "kivohost: cannot open the host database %s: %s%s\n", path.c_str(), error.c_str(), hint.c_str());
}

int Run(int argc, char** argv) {
    const std::string self = argv[0];
    ParsedCommandLine parsed =
        ParseCommandLine(argc, argv, ExecutableFolder(argv[0]), std::getenv("DISPLAY"), isatty(STDIN_FILENO) != 0);
    if (parsed.help || parsed.version) {
        if (parsed.help) std::fputs(UsageText(), stdout);
        std::fputs(parsed.help ? HelpNotes() : VersionText(), stdout);
        return kExitOk;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "kivohost: %s\n(kivohost --help lists the options)\n", parsed.error.c_str());
        return kExitUsage;
    }
    if (parsed.options->mode == RunMode::Servers) return PrintServerList(stdout) ? kExitOk : kExitScriptError;

    Host host;
    host.options = std::move(*parsed.options);
    SetTheHost(&host);
    std::error_code ec;
    tb::SetDefaultFolder(std::filesystem::current_path(ec).string());

    std::string error;
    if (!host.data.Open(host.options.db, error)) {
        ReportDatabaseError(host.options.db, error);
        return kExitScriptError;
    }
    host.variables = std::make_unique<Variables>(host.realIs10Bytes());
    if (tb::OpenResFile(host.options.resources, tb::Permission::Read) == tb::kNoResFile) {
        // Every text, dialog and alert of the plug-in lives there: without it nothing would say what went wrong.
        std::fprintf(stderr, "kivohost: cannot open the resource file %s: give --resources FILE (kivohost.rsrc, built into build/lib)\n",
                     host.options.resources.c_str());
        return kExitScriptError;
    }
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
    RegisterResultTable(L);
    SetScriptArgs(L, self, host.options);
    PrintAlerts(!host.options.quiet);
    ShowProgressLine(!host.options.quiet && isatty(STDERR_FILENO) != 0);
    // The plug-in opens its trace file when it starts, as it does for a KIVO_TRACE the user set.
    if (!host.options.trace.empty()) setenv("KIVO_TRACE", host.options.trace.c_str(), 1);

    if (host.options.mode == RunMode::Sql && !host.options.password)
        host.options.password = AskSecret("Password: ").value_or("");

    host.plugin->Initialise(&HostEntryPoint);
    const bool ran = RunWhatWasAsked(L, host);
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
    PrintAlerts(false);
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
