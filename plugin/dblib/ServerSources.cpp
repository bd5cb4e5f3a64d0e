// Reading server names out of the client configuration files.
#include "plugin/dblib/ServerSources.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "toolbox/Files.h"
#include "toolbox/Platform.h"

namespace kivo {

namespace {

// Collects server names from client configuration files in two layouts, bracketed section headers
// and interfaces entries. FallbackServerFiles builds the list of candidate paths from the
// environment and the system path; ServersOfFiles reads them in order and keeps the first entry of
// each name together with its path. A candidate that cannot be opened yields empty text and so no
// names, which is why the paths are not checked beforehand.
constexpr std::int32_t kLargestConfigFile = 4 * 1024 * 1024;
constexpr std::string_view kFreeTdsGlobalSection = "global";
// Returns a reference to one string, created on first use, so that SetSystemFreeTdsConf replaces
// the path every later FallbackServerFiles call sees.
std::string& SystemFreeTdsConf() {
    static std::string path = kSystemFreeTdsConf;
    return path;
}
// The carriage return counts as a blank, so lines ending in CR LF lose it when trimmed; otherwise
// a section header would not end in a bracket.
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trimmed(std::string_view line) {
    const auto first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = line.find_last_not_of(kBlanks);
    return line.substr(first, last - first + 1);
}

// Needs a non-empty view, because front() has no meaning on an empty one; ServerNamesOf tests for
// that first.
bool IsComment(std::string_view trimmed) { return trimmed.front() == '#' || trimmed.front() == ';'; }

bool SameName(std::string_view a, std::string_view b) {
    // Comparing sizes first keeps std::equal inside b. The casts are needed because tolower is
    // undefined for negative char values other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "[NAME]" gives NAME; FreeTDS's [global] section names no server.
void TakeSectionName(std::string_view trimmed, std::vector<std::string>& names) {
    // "[]" is dropped here for its length, while "[ ]" passes and is dropped below once its name
    // is trimmed to nothing.
    if (trimmed.size() < 3 || trimmed.front() != '[' || trimmed.back() != ']') return;
    const std::string_view name = Trimmed(trimmed.substr(1, trimmed.size() - 2));
    if (!name.empty() && !SameName(name, kFreeTdsGlobalSection)) names.emplace_back(name);
}

// An unindented line's first word is a server name; indented lines are its addresses.
void TakeInterfacesName(std::string_view line, std::string_view trimmed, std::vector<std::string>& names) {
    // The untrimmed line is tested because trimming has already removed the indentation from the
    // other view.
    if (kBlanks.find(line.front()) != std::string_view::npos) return;
    names.emplace_back(trimmed.substr(0, trimmed.find_first_of(kBlanks)));
}

// The whole file (at most a few megabytes); empty when it cannot be read.
std::string FileText(const std::string& path) {
    tb::FileRef ref = 0;
    if (tb::OpenFile(path, tb::Permission::Read, &ref) != tb::noErr) return {};
    std::int32_t length = 0;
    std::string text;
    if (tb::GetFileLength(ref, &length) == tb::noErr && length > 0) {
        text.resize(static_cast<std::size_t>(std::min(length, kLargestConfigFile)));
        // The count goes in as the room available and comes back as the bytes read; the text is
        // then cut to it, so a short read leaves no padding of zero bytes.
        std::int32_t count = static_cast<std::int32_t>(text.size());
        tb::ReadFile(ref, text.data(), &count);
        text.resize(static_cast<std::size_t>(std::max(count, 0)));
    }
    tb::CloseFile(ref);
    return text;
}

// An unset variable and an empty one both give an empty string, so FallbackServerFiles skips
// either.
std::string Variable(const char* name) {
    const char* value = tb::GetEnvironment(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::vector<std::string> ServerNamesOf(std::string_view text, ServerFileFormat format) {
    std::vector<std::string> names;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline is still handled: find gives npos, the line takes all that
        // remains, and the text becomes empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::string_view trimmed = Trimmed(line);
        if (trimmed.empty() || IsComment(trimmed)) continue;
        if (format == ServerFileFormat::Sections)
            TakeSectionName(trimmed, names);
        else
            TakeInterfacesName(line, trimmed, names);
    }
    return names;
}

// The order is a priority, since ServersOfFiles lets the earlier file win when a name occurs
// twice.
std::vector<ServerFile> FallbackServerFiles() {
    std::vector<ServerFile> files;
    if (const std::string sybase = Variable("SYBASE"); !sybase.empty())
        files.push_back({sybase + "/interfaces", ServerFileFormat::Interfaces});
    if (const std::string conf = Variable("FREETDSCONF"); !conf.empty())
        files.push_back({conf, ServerFileFormat::Sections});
    if (const std::string home = Variable("HOME"); !home.empty())
        files.push_back({home + "/.freetds.conf", ServerFileFormat::Sections});
    files.push_back({SystemFreeTdsConf(), ServerFileFormat::Sections});
    return files;
}

void SetSystemFreeTdsConf(std::string path) { SystemFreeTdsConf() = std::move(path); }

std::vector<ConfiguredServer> ServersOfFiles(const std::vector<ServerFile>& files) {
    std::vector<ConfiguredServer> servers;
    for (const ServerFile& file : files) {
        for (std::string& name : ServerNamesOf(FileText(file.path), file.format)) {
            // The comparison ignores case and also covers names from the same file: after "Prod",
            // a later "PROD" is dropped and the first spelling and path stay.
            const bool known = std::any_of(servers.begin(), servers.end(),
                                           [&](const ConfiguredServer& s) { return SameName(s.name, name); });
            if (!known) servers.push_back({std::move(name), file.path});
        }
    }
    return servers;
}

}  // namespace kivo
