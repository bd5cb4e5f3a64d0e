// The server list for the terminal: INI/SQL.INI below SYBASE when it exists,
// else the classic interfaces file and FreeTDS's configuration files.
#include "ServerList.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plugin/dblib/ServerSources.h"

namespace kivohost {

namespace {

// Gives either SQL.INI alone or the fallback files, not a mix: with SYBASE=/opt/sybase and
// /opt/sybase/INI/SQL.INI present, that one file is the whole list.
std::vector<kivo::ServerFile> ServerFiles() {
    const char* sybase = std::getenv("SYBASE");
    if (sybase != nullptr && *sybase != '\0') {
        const std::string sqlIni = std::string(sybase) + "/INI/SQL.INI";
        std::error_code ec;
        // With an error code passed, a path that cannot be examined gives false instead of an
        // exception, and the fallback files are used.
        if (std::filesystem::is_regular_file(sqlIni, ec)) return {{sqlIni, kivo::ServerFileFormat::Sections}};
    }
    return kivo::FallbackServerFiles();
}

}  // namespace

bool PrintServerList(std::FILE* out) {
    const std::vector<kivo::ServerFile> files = ServerFiles();
    const std::vector<kivo::ConfiguredServer> servers = kivo::ServersOfFiles(files);
    for (const auto& server : servers) std::fprintf(out, "%s\t%s\n", server.name.c_str(), server.file.c_str());
    if (!servers.empty()) return true;
    std::string searched;
    // Each path brings its own line break, so the list starts on the line below "searched:".
    for (const auto& file : files) searched += "\n  " + file.path;
    std::fprintf(stderr,
                 "kivohost: no server is configured; searched:%s\n"
                 "Set SYBASE (its interfaces file) or FREETDSCONF (a freetds.conf), or add the server to ~/.freetds.conf.\n",
                 searched.c_str());
    return false;
}

}  // namespace kivohost
