// kivohost's command line: the plug-in, resource file, database, host version,
// real size and UI driver options, then the script and its arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivohost {

enum class UiDriver { Window, Headless };

struct Options {
    std::string plugin;     // the plug-in library
    std::string resources;  // the host's resource file
    std::string db;         // host database file; empty = in memory
    std::int16_t hostVersion = 0x0700;
    int realSize = 8;       // 8 or 10
    std::string uiRequested = "auto";
    std::string prefs;      // the folder HostGetFolderRef names (created when first asked for)
    UiDriver ui = UiDriver::Headless;
    std::string script;
    std::vector<std::string> scriptArgs;
};

struct ParsedCommandLine {
    std::optional<Options> options;  // empty when the command line is bad or help was asked
    std::string error;               // what was wrong (empty for --help and --version)
    bool help = false;
    bool version = false;
};

// `exeDir` is the folder of the kivohost executable (for the defaults);
// `display` the value of DISPLAY (for --ui auto), nullptr when unset.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& exeDir,
                                   const char* display);

const char* UsageText();
const char* HelpNotes();    // printed after the usage by --help
const char* VersionText();

}  // namespace kivohost
