/* Errors that name what was tried: while dbopen runs, the texts of "server
 * not found" (20012), "host name not known" (20013) and "cannot connect"
 * (20009) name the server, and for the last the host and port the client
 * configuration gives for it. FreeTDS tries a name it does not find in its
 * configuration as a host name: the errors that follow say so. */
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

extern "C" {
#include "Adapter.h"
}

// The program looks dbopen up by name; FreeTDS's header maps the name to tdsdbopen.
#undef dbopen

namespace {

// The server the running dbopen of this thread looks for; empty outside dbopen.
thread_local std::string tOpening;
thread_local bool tNotConfigured = false;  // 20012 was raised during this dbopen
thread_local std::string tText;

constexpr int kServerNotFound = 20012;
constexpr int kHostUnknown = 20013;
constexpr int kCannotConnect = 20009;
constexpr std::string_view kBlanks = " \t\r";

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// "HOST port PORT" of section [server] of a freetds.conf; empty when absent.
std::string AddressInFreeTdsConf(const std::string& path, const std::string& server) {
    std::ifstream in(path);
    std::string line, host, port;
    bool inSection = false;
    while (std::getline(in, line)) {
        const std::string_view t = Trim(line);
        if (t.empty() || t.front() == '#' || t.front() == ';') continue;
        if (t.front() == '[') {
            if (inSection) break;
            inSection = t.back() == ']' && Lower(Trim(t.substr(1, t.size() - 2))) == server;
            continue;
        }
        const auto eq = t.find('=');
        if (!inSection || eq == std::string_view::npos) continue;
        const std::string key = Lower(Trim(t.substr(0, eq)));
        if (key == "host") host = Trim(t.substr(eq + 1));
        if (key == "port") port = Trim(t.substr(eq + 1));
    }
    if (host.empty()) return {};
    return port.empty() ? host : host + " port " + port;
}

// "HOST port PORT" of the server's query line in an interfaces file.
std::string AddressInInterfaces(const std::string& path, const std::string& server) {
    std::ifstream in(path);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#') continue;
        if (kBlanks.find(line.front()) == std::string_view::npos) {
            const std::string_view t = Trim(line);
            inEntry = Lower(t.substr(0, t.find_first_of(kBlanks))) == server;
            continue;
        }
        if (!inEntry) continue;
        // query tcp ether HOST PORT
        std::string words[5];
        std::size_t n = 0, at = 0;
        const std::string_view t = Trim(line);
        while (n < 5 && at < t.size()) {
            const auto end = t.find_first_of(kBlanks, at);
            words[n++] = std::string(t.substr(at, end - at));
            if (end == std::string_view::npos) break;
            at = t.find_first_not_of(kBlanks, end);
        }
        if (n == 5 && words[0] == "query") return words[3] + " port " + words[4];
    }
    return {};
}

// The address FreeTDS reads for the server, in its order of files.
std::string ConfiguredAddress(const std::string& name) {
    const std::string server = Lower(name);
    std::string conf = Variable("FREETDSCONF");
    if (conf.empty() && !Variable("HOME").empty()) conf = Variable("HOME") + "/.freetds.conf";
    for (const std::string& path : {conf, std::string("/etc/freetds/freetds.conf")})
        if (!path.empty())
            if (std::string address = AddressInFreeTdsConf(path, server); !address.empty()) return address;
    if (const std::string sybase = Variable("SYBASE"); !sybase.empty())
        return AddressInInterfaces(sybase + "/interfaces", server);
    return {};
}

}  // namespace

extern "C" {

/* The texts of the other numbers (ErrorTexts.c). */
char* KivoFixedErrorText(int errnum);

typedef DBPROCESS* (*OpenFn)(LOGINREC*, const char*);

KIVO_EXPORT DBPROCESS* dbopen(LOGINREC* login, const char* server) {
    NEXT_ENTRY(OpenFn, dbopen);
    std::string name = server != nullptr ? server : Variable("DSQUERY");
    tOpening = name.empty() ? "SYBASE" : name;
    tNotConfigured = false;
    DBPROCESS* dbproc = next_dbopen(login, server);
    tOpening.clear();
    return dbproc;
}

KIVO_EXPORT char* dberrstr(int errnum) {
    const bool named = errnum == kServerNotFound || errnum == kHostUnknown || errnum == kCannotConnect;
    if (tOpening.empty() || !named) return KivoFixedErrorText(errnum);
    if (errnum == kServerNotFound) {
        tNotConfigured = true;
        tText = "The server " + tOpening +
                " is not in the client configuration ($FREETDSCONF, ~/.freetds.conf, /etc/freetds/freetds.conf, "
                "$SYBASE/interfaces). Add it there or check its name.";
    } else if (tNotConfigured) {
        tText = tOpening + " is no host name either, so there is nothing to connect to.";
    } else if (errnum == kHostUnknown) {
        tText = "The host name configured for the server " + tOpening + " is not known. Correct it in the configuration.";
    } else {
        const std::string address = ConfiguredAddress(tOpening);
        tText = "Could not connect to the server " + tOpening + (address.empty() ? "" : " at " + address) +
                ": it is not running there or refuses connections. Start it or correct its address.";
    }
    return tText.data();
}

}  // extern "C"
