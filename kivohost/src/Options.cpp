// Parsing of kivohost's options. Options come before the script; everything
// after the script's path is handed to the script in `arg`.
#include "Options.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace kivohost {
namespace {

constexpr const char* kUsage =
    "usage: kivohost [options] SCRIPT.lua [ARG...]\n"
    "  --plugin PATH         the plug-in library (default: the one built beside it)\n"
    "  --resources PATH      the host's resource file (default: the one built)\n"
    "  --db PATH             host database file (default: in memory)\n"
    "  --host-version N      HostVersion, decimal or 0x-hex (default 0x0700)\n"
    "  --real-size 8|10      size of host reals (default 8)\n"
    "  --ui auto|window|headless   (default auto: window when DISPLAY is set)\n"
    "  --prefs DIR           the folder HostGetFolderRef names, where the plug-in\n"
    "                        keeps its settings file (default: $XDG_CONFIG_HOME/kivohost,\n"
    "                        else ~/.config/kivohost; created when missing)\n";

constexpr const char* kHelpNotes =
    "  --version             print the version and exit\n"
    "  --help                print this text and exit\n"
    "\n"
    "The plug-in and the resource file are found beside kivohost: in ../lib in\n"
    "the build tree, in ../lib/kivopack and ../share/kivopack once installed.\n"
    "\n"
    "Exit status: 0 when the script ran to its end, 1 on a Lua error (the message\n"
    "goes to stderr) or when the plug-in cannot be loaded, 2 on bad usage.\n"
    "\n"
    "Every plug-in command is a Lua global of its name (SybLogin, SybOpen, ...);\n"
    "host.* reads and writes host data. The client library reads the server's\n"
    "address from $SYBASE/interfaces and FreeTDS's configuration ($FREETDSCONF).\n"
    "Try: with-tdslite -- kivohost SCRIPT.lua    (a fresh test server; it sets\n"
    "KIVO_SERVER, KIVO_USER and KIVO_PASSWORD). Guide: docs/kivohost.md; command\n"
    "reference: docs/commands.md.\n";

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

}  // namespace

const char* UsageText() { return kUsage; }
const char* HelpNotes() { return kHelpNotes; }
const char* VersionText() { return "kivohost " KIVO_VERSION "\n"; }

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& exeDir,
                                   const char* display) {
    ParsedCommandLine parsed;
    Options options;
    options.plugin = Beside(exeDir, {"/../lib/libkivopack.so", "/../lib/kivopack/libkivopack.so"});
    options.resources = Beside(exeDir, {"/../lib/kivohost.rsrc", "/../share/kivopack/kivohost.rsrc"});
    options.prefs = DefaultPrefsFolder();
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };

    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        std::string name = args[i];
        if (name == "--") { ++i; break; }
        if (name.size() < 2 || name.compare(0, 2, "--") != 0) break;  // the script
        if (name == "--help") { parsed.help = true; return parsed; }
        if (name == "--version") { parsed.version = true; return parsed; }
        std::string value;
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        } else {
            if (i + 1 >= args.size()) return fail("option " + name + " needs a value");
            value = args[++i];
        }
        if (name == "--plugin") {
            options.plugin = value;
        } else if (name == "--resources") {
            options.resources = value;
        } else if (name == "--db") {
            options.db = value;
        } else if (name == "--host-version") {
            auto number = ParseNumber(value);
            if (!number || *number < 0 || *number > 0x7FFF)
                return fail("--host-version wants a number from 0 to 0x7FFF, not '" + value + "'");
            options.hostVersion = static_cast<std::int16_t>(*number);
        } else if (name == "--real-size") {
            if (value != "8" && value != "10") return fail("--real-size wants 8 or 10, not '" + value + "'");
            options.realSize = value == "8" ? 8 : 10;
        } else if (name == "--prefs") {
            if (value.empty()) return fail("--prefs wants a folder");
            options.prefs = value;
        } else if (name == "--ui") {
            if (value != "auto" && value != "window" && value != "headless")
                return fail("--ui wants auto, window or headless, not '" + value + "'");
            options.uiRequested = value;
        } else {
            return fail("unknown option " + name);
        }
    }
    if (i >= args.size()) return fail("no script given");
    options.script = args[i];
    options.scriptArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());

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
