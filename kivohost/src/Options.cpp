// Parsing of kivohost's options with getopt_long. Options come before the
// script; everything after the script's path is handed to the script in `arg`.
#include "Options.h"

#include <getopt.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace kivohost {
namespace {

constexpr const char* kUsage =
    "usage: kivohost [options] SCRIPT.lua [ARG...]\n"
    "       kivohost [options] [-e CODE]... [-i] [- | SCRIPT.lua [ARG...]]\n"
    "       kivohost [options] --sql TEXT [-S SERVER] [-U USER] [-P PASSWORD]\n"
    "       kivohost --servers\n"
    "  --plugin PATH         the plug-in library (default: the one built beside it)\n"
    "  --resources PATH      the host's resource file (default: the one built)\n"
    "  --db PATH             host database file (default: in memory)\n"
    "  --host-version N      HostVersion, decimal or 0x-hex (default 0x0700)\n"
    "  --real-size 8|10      size of host reals (default 8)\n"
    "  --ui auto|window|headless   (default auto: window when DISPLAY is set)\n"
    "  --prefs DIR           the folder HostGetFolderRef names, where the plug-in\n"
    "                        keeps its settings file (default: $XDG_CONFIG_HOME/kivohost,\n"
    "                        else ~/.config/kivohost; created when missing)\n"
    "  -q, --quiet           do not print alerts and server errors on stderr\n"
    "  --trace FILE          write the command trace to FILE (as KIVO_TRACE=FILE does)\n"
    "  -e, --execute CODE    run the Lua chunk CODE (may be given more than once)\n"
    "  -i, --interactive     read Lua lines at a prompt (after -e and the script)\n"
    "  --sql TEXT            run one SQL batch and print its results as a table\n"
    "  -S, --server NAME     the server for --sql (default: $DSQUERY)\n"
    "  -U, --user NAME       the login for --sql (default: $KIVO_USER, else sa)\n"
    "  -P, --password TEXT   the password for --sql (default: $KIVO_PASSWORD, else asked)\n"
    "  --servers             list the configured servers and where each was found\n";

constexpr const char* kHelpNotes =
    "  -V, --version         print the version and exit\n"
    "  -h, --help            print this text and exit\n"
    "\n"
    "Without a script, kivohost reads Lua lines at a prompt when standard input\n"
    "is a terminal; \"-\" reads the script from standard input.\n"
    "\n"
    "The plug-in and the resource file are found beside kivohost: in ../lib in\n"
    "the build tree, in ../lib/kivopack and ../share/kivopack once installed.\n"
    "\n"
    "Exit status: 0 when the script ran to its end, 1 on a Lua error (the message\n"
    "goes to stderr) or when the plug-in or the resource file cannot be loaded,\n"
    "2 on bad usage.\n"
    "\n"
    "Every plug-in command is a Lua global of its name (SybLogin, SybOpen, ...);\n"
    "host.* reads and writes host data. Every alert and server error is printed\n"
    "on stderr (number, level, text and the command that raised it) unless\n"
    "--quiet is given; host.alerts() lists them all. The client library reads\n"
    "the server's address from $SYBASE/interfaces and FreeTDS's configuration\n"
    "($FREETDSCONF, ~/.freetds.conf, /etc/freetds/freetds.conf).\n"
    "Try: with-tdslite -- kivohost SCRIPT.lua    (a fresh test server; it sets\n"
    "KIVO_SERVER, KIVO_USER and KIVO_PASSWORD). Guide: docs/kivohost.md; command\n"
    "reference: docs/commands.md.\n";

// The long options without a short letter.
enum LongOnly : int {
    kPlugin = 256, kResources, kDb, kHostVersion, kRealSize, kUi, kPrefs, kTrace, kSql, kServers,
};

constexpr const char* kShortOptions = "+:hVqie:S:U:P:";

constexpr option kLongOptions[] = {
    {"plugin", required_argument, nullptr, kPlugin},
    {"resources", required_argument, nullptr, kResources},
    {"db", required_argument, nullptr, kDb},
    {"host-version", required_argument, nullptr, kHostVersion},
    {"real-size", required_argument, nullptr, kRealSize},
    {"ui", required_argument, nullptr, kUi},
    {"prefs", required_argument, nullptr, kPrefs},
    {"trace", required_argument, nullptr, kTrace},
    {"sql", required_argument, nullptr, kSql},
    {"servers", no_argument, nullptr, kServers},
    {"quiet", no_argument, nullptr, 'q'},
    {"execute", required_argument, nullptr, 'e'},
    {"interactive", no_argument, nullptr, 'i'},
    {"server", required_argument, nullptr, 'S'},
    {"user", required_argument, nullptr, 'U'},
    {"password", required_argument, nullptr, 'P'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The first of the candidate paths (relative to the executable's folder) that
// exists: the build tree keeps everything in ../lib, an installed tree keeps
// the libraries in ../lib/kivopack and the resource file in ../share/kivopack.
std::string Beside(const std::string& exeDir, std::initializer_list<const char*> candidates) {
    std::error_code ec;
    for (const char* candidate : candidates)
        if (std::filesystem::exists(exeDir + candidate, ec)) return exeDir + candidate;
    return exeDir + *candidates.begin();
}

std::optional<long> ParseNumber(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// $XDG_CONFIG_HOME/kivohost, else ~/.config/kivohost, else ./kivohost-prefs.
std::string DefaultPrefsFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && *config == '/') return std::string(config) + "/kivohost";
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return std::string(home) + "/.config/kivohost";
    return "kivohost-prefs";
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The option as the user wrote it, for messages: "--colour", "-x".
std::string OptionName(char** argv, int index, int shortOption) {
    if (shortOption != 0 && shortOption < kPlugin) return std::string("-") + static_cast<char>(shortOption);
    std::string name = argv[index];
    if (auto eq = name.find('='); eq != std::string::npos) name.resize(eq);
    return name;
}

// One option's value into `options`; an error message when it is not acceptable.
std::string TakeOption(int option, char* value, Options& options) {
    const std::string text = value != nullptr ? value : "";
    switch (option) {
        case kPlugin: options.plugin = text; break;
        case kResources: options.resources = text; break;
        case kDb: options.db = text; break;
        case kHostVersion: {
            auto number = ParseNumber(text);
            if (!number || *number < 0 || *number > 0x7FFF)
                return "--host-version wants a number from 0 to 0x7FFF, not '" + text + "'";
            options.hostVersion = static_cast<std::int16_t>(*number);
            break;
        }
        case kRealSize:
            if (text != "8" && text != "10") return "--real-size wants 8 or 10, not '" + text + "'";
            options.realSize = text == "8" ? 8 : 10;
            break;
        case kUi:
            if (text != "auto" && text != "window" && text != "headless")
                return "--ui wants auto, window or headless, not '" + text + "'";
            options.uiRequested = text;
            break;
        case kPrefs:
            if (text.empty()) return "--prefs wants a folder";
            options.prefs = text;
            break;
        case kTrace:
            if (text.empty()) return "--trace wants a file";
            options.trace = text;
            break;
        case kSql: options.sql = text; options.mode = RunMode::Sql; break;
        case kServers: options.mode = RunMode::Servers; break;
        case 'q': options.quiet = true; break;
        case 'e': options.chunks.push_back(text); break;
        case 'i': options.interactive = true; break;
        case 'S': options.server = text; break;
        case 'U': options.user = text; break;
        case 'P':
            options.password = text;
            std::memset(value, '*', std::strlen(value));  // not shown by ps from now on
            break;
        default: break;
    }
    return {};
}

// What to run, from the options and what follows them.
std::string ChooseMode(Options& options, bool haveScript, bool terminal) {
    if (options.mode == RunMode::Sql || options.mode == RunMode::Servers) {
        if (haveScript) return "a script cannot be given with --sql or --servers";
        if (options.mode == RunMode::Sql && options.server.empty())
            return "--sql needs a server: give -S NAME or set DSQUERY";
        return {};
    }
    if (haveScript) return {};
    if (options.interactive) options.mode = RunMode::Prompt;
    else if (!options.chunks.empty()) options.mode = RunMode::Chunks;
    else if (terminal) options.mode = RunMode::Prompt;
    else return "no script given (\"-\" reads one from standard input)";
    return {};
}

}  // namespace

const char* UsageText() { return kUsage; }
const char* HelpNotes() { return kHelpNotes; }
const char* VersionText() { return "kivohost " KIVO_VERSION "\n"; }

ParsedCommandLine ParseCommandLine(int argc, char** argv, const std::string& exeDir, const char* display,
                                   bool terminal) {
    ParsedCommandLine parsed;
    Options options;
    options.plugin = Beside(exeDir, {"/../lib/libkivopack.so", "/../lib/kivopack/libkivopack.so"});
    options.resources = Beside(exeDir, {"/../lib/kivohost.rsrc", "/../share/kivopack/kivohost.rsrc"});
    options.prefs = DefaultPrefsFolder();
    options.server = Environment("DSQUERY");
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };

    opterr = 0;
    optind = 0;  // a fresh scan
    for (;;) {
        int longIndex = -1;
        const int option = getopt_long(argc, argv, kShortOptions, kLongOptions, &longIndex);
        if (option == -1) break;
        if (option == 'h') { parsed.help = true; return parsed; }
        if (option == 'V') { parsed.version = true; return parsed; }
        if (option == ':') return fail("option " + OptionName(argv, optind - 1, optopt) + " needs a value");
        if (option == '?') {
            if (optopt != 0) return fail(std::string("unknown option -") + static_cast<char>(optopt));
            return fail("unknown option " + OptionName(argv, optind - 1, 0));
        }
        if (std::string error = TakeOption(option, optarg, options); !error.empty()) return fail(error);
    }
    const bool haveScript = optind < argc;
    if (std::string error = ChooseMode(options, haveScript, terminal); !error.empty()) return fail(error);
    if (haveScript) {
        options.script = argv[optind];
        options.scriptArgs.assign(argv + optind + 1, argv + argc);
    }
    if (options.user.empty()) options.user = Environment("KIVO_USER");
    if (options.user.empty()) options.user = "sa";
    if (!options.password) {
        if (const char* password = std::getenv("KIVO_PASSWORD")) options.password = password;
    }

    if (options.uiRequested == "window")
        options.ui = UiDriver::Window;
    else if (options.uiRequested == "headless")
        options.ui = UiDriver::Headless;
    else
        options.ui = (display != nullptr && *display != '\0') ? UiDriver::Window : UiDriver::Headless;

    parsed.options = std::move(options);
    return parsed;
}

}  // namespace kivohost
