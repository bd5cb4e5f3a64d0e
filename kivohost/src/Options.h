// kivohost's command line: the plug-in, resource file, database, host version,
// real size and UI driver options, what to run (a script, standard input,
// chunks given with -e, the prompt, one SQL batch, the server list), then the
// script's arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivohost {

enum class UiDriver { Window, Headless };

// What kivohost runs once the plug-in is initialised.
enum class RunMode {
    Script,       // the script named on the command line ("-": standard input), after any -e chunks
    Chunks,       // only the -e chunks
    Prompt,       // the interactive prompt (after any -e chunks)
    Sql,          // --sql: one batch on the server named by -S/DSQUERY, results as a table
    Servers,      // --servers: the configured servers and where each was found
};

struct Options {
    std::string plugin;     // the plug-in library
    std::string resources;  // the host's resource file
    std::string db;         // host database file; empty = in memory
    std::int16_t hostVersion = 0x0700;
    int realSize = 8;       // 8 or 10
    std::string uiRequested = "auto";
    std::string prefs;      // the folder HostGetFolderRef names (created when first asked for)
    UiDriver ui = UiDriver::Headless;
    bool quiet = false;     // alerts are not printed on stderr
    std::string trace;      // the trace file (KIVO_TRACE for the plug-in); empty = none
    RunMode mode = RunMode::Script;
    bool interactive = false;          // -i: the prompt after the chunks or the script
    std::vector<std::string> chunks;   // -e CODE, in order
    std::string sql;                   // --sql TEXT
    std::string server;                // -S, else DSQUERY
    std::string user;                  // -U, else KIVO_USER, else sa
    std::optional<std::string> password;  // -P, else KIVO_PASSWORD, else asked for on the terminal
    std::string script;     // "-" for standard input
    std::vector<std::string> scriptArgs;
};

struct ParsedCommandLine {
    std::optional<Options> options;  // empty when the command line is bad or help was asked
    std::string error;               // what was wrong (empty for --help and --version)
    bool help = false;
    bool version = false;
};

// `exeDir` is the folder of the kivohost executable (for the defaults);
// `display` the value of DISPLAY (for --ui auto), nullptr when unset;
// `terminal` whether standard input is a terminal (no script: the prompt).
// A -P value is blanked in argv once read, so `ps` does not show it.
ParsedCommandLine ParseCommandLine(int argc, char** argv, const std::string& exeDir, const char* display,
                                   bool terminal);

const char* UsageText();
const char* HelpNotes();    // printed after the usage by --help
const char* VersionText();

}  // namespace kivohost
