// Where the servers the client can reach are listed on Linux, and their names
// in each file: the Windows-style INI/SQL.INI below SYBASE, else the classic
// $SYBASE/interfaces and FreeTDS's configuration files, in the client's order.
// Shared by the plug-in's server list and kivohost --servers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kivo {

enum class ServerFileFormat {
    Sections,    // "[NAME]" section headers (SQL.INI, freetds.conf; FreeTDS's [global] is no server)
    Interfaces,  // a server name at the start of a line, its address lines indented below
};

struct ServerFile {
    std::string path;
    ServerFileFormat format;
};

struct ConfiguredServer {
    std::string name;
    std::string file;  // where it was found
};

// The server names of one file's text, in file order.
std::vector<std::string> ServerNamesOf(std::string_view text, ServerFileFormat format);

// The files read when INI/SQL.INI cannot be: $SYBASE/interfaces, $FREETDSCONF,
// ~/.freetds.conf and the system freetds.conf, in that order (the ones whose
// variable is unset are left out; a file need not exist).
std::vector<ServerFile> FallbackServerFiles();

// The system-wide FreeTDS configuration read last; tests point it elsewhere.
inline constexpr const char* kSystemFreeTdsConf = "/etc/freetds/freetds.conf";
void SetSystemFreeTdsConf(std::string path);

// The servers of `files` in order; a name found again (in any letter case, as
// the client compares them) is left out.
std::vector<ConfiguredServer> ServersOfFiles(const std::vector<ServerFile>& files);

}  // namespace kivo
