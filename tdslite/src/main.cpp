// tdslite: a TDS 5.0 server over SQLite for FreeTDS's DB-Library. Parses the
// command line, opens the engine's data folder, listens (loopback unless told
// otherwise), prints "listening on ADDR:PORT" and serves until SIGTERM or
// SIGINT, then stops every connection and closes the databases.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <getopt.h>
#include <iostream>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Engine.h"
#include "protocol/Listener.h"

namespace {

constexpr char kUsage[] = R"(usage: tdslite --data DIR [options]

Serves TDS 5.0 (Sybase SQL Server dialect) over SQLite databases kept in DIR.

  --data DIR            folder of the databases (created when missing); required
  --port N              TCP port (default 0: any free port)
  --listen ADDR         address to listen on (default 127.0.0.1, loopback only)
  --user NAME           the login's name (default sa)
  --password-file F     the login's password: the first line of F
  --server-name NAME    the name the server reports (default TDSLITE)
  --packet-size N       packet size offered to clients that let the server
                        choose (default 4096; 0 keeps the client's)
  --max-connections N   simultaneous connections (default 64)
  --max-batch-bytes N   largest language batch or RPC (default 16 MiB)
  --lock-wait SECONDS   how long a writer waits for another connection's
                        transaction before giving up with error 12205
                        (default 600; "set lock wait" changes it per session)
  --dump DIR            write a TDS dump of every connection into DIR
                        (also TDSLITE_DUMP=DIR); passwords are blanked
  --help                this text
  --version             print the version and exit

Without --password-file the password is read from DIR/.tdslite-password; when
that file does not exist, a random password is generated and written there
(mode 0600) and printed nowhere else. Passwords are kept hashed by the engine.

Once ready, tdslite prints "listening on ADDR:PORT" on standard output.
SIGTERM or SIGINT stops it: open connections are closed (their uncommitted
transactions rolled back) and the databases closed.

Clients find it through their configuration: an interfaces file entry
  TDSLITE
      query tcp ether 127.0.0.1 PORT
in $SYBASE/interfaces, or a freetds.conf entry with host, port and
"tds version = 5.0". `with-tdslite -- COMMAND` starts a fresh server on a free
port, writes both, and runs COMMAND with KIVO_SERVER, KIVO_USER and
KIVO_PASSWORD set (see docs/kivohost.md).
)";

constexpr char kPasswordFileName[] = ".tdslite-password";

struct Options {
    tdslite::ServerOptions server;
    tdslite::protocol::ListenerOptions listener;
    std::string passwordFile;
};

[[noreturn]] void UsageError(const std::string& message) {
    std::cerr << "tdslite: " << message << "\n(tdslite --help shows the options)\n";
    std::exit(2);
}

unsigned long ParseNumber(const std::string& option, const char* text, unsigned long max) {
    char* end = nullptr;
    errno = 0;
    const unsigned long n = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || n > max) UsageError("bad number for " + option + ": " + text);
    return n;
}

// The long options; each takes a value except --help and --version.
enum OptionCode : int {
    kData = 256, kPort, kListen, kUser, kPasswordFile, kServerName, kPacketSize, kMaxConnections,
    kMaxBatchBytes, kLockWait, kDump, kVersion,
};

constexpr option kLongOptions[] = {
    {"data", required_argument, nullptr, kData},
    {"port", required_argument, nullptr, kPort},
    {"listen", required_argument, nullptr, kListen},
    {"user", required_argument, nullptr, kUser},
    {"password-file", required_argument, nullptr, kPasswordFile},
    {"server-name", required_argument, nullptr, kServerName},
    {"packet-size", required_argument, nullptr, kPacketSize},
    {"max-connections", required_argument, nullptr, kMaxConnections},
    {"max-batch-bytes", required_argument, nullptr, kMaxBatchBytes},
    {"lock-wait", required_argument, nullptr, kLockWait},
    {"dump", required_argument, nullptr, kDump},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The option as it was written ("--port", "-x"), for messages.
std::string WrittenOption(char** argv, int index) {
    std::string name = argv[index];
    if (auto eq = name.find('='); eq != std::string::npos) name.resize(eq);
    return name;
}

void TakeOption(Options& o, int code, const std::string& name, const char* value) {
    switch (code) {
        case kData: o.server.dataDir = value; break;
        case kPort: o.listener.port = static_cast<std::uint16_t>(ParseNumber(name, value, 65535)); break;
        case kListen: o.listener.address = value; break;
        case kUser: o.server.user = value; break;
        case kPasswordFile: o.passwordFile = value; break;
        case kServerName: o.server.serverName = value; break;
        case kPacketSize: {
            const auto n = ParseNumber(name, value, 65535);
            if (n != 0 && n < 512) UsageError("--packet-size must be 0 or between 512 and 65535");
            o.listener.connection.preferredPacketSize = n;
            break;
        }
        case kMaxConnections: o.listener.maxConnections = ParseNumber(name, value, 100000); break;
        case kMaxBatchBytes: o.listener.connection.limits.maxRequestBytes = ParseNumber(name, value, 1ul << 31); break;
        case kLockWait: o.server.lockTimeoutMs = static_cast<int>(ParseNumber(name, value, 2000000) * 1000); break;
        case kDump: o.listener.connection.dumpDirectory = value; break;
        default: break;
    }
}

Options ParseArguments(int argc, char** argv) {
    Options o;
    if (const char* dump = std::getenv("TDSLITE_DUMP"); dump && *dump) o.listener.connection.dumpDirectory = dump;
    opterr = 0;
    for (;;) {
        int longIndex = -1;
        const int code = getopt_long(argc, argv, ":h", kLongOptions, &longIndex);
        if (code == -1) break;
        if (code == 'h') {
            std::cout << kUsage;
            std::exit(0);
        }
        if (code == kVersion) {
            std::cout << "tdslite " KIVO_VERSION " (TDS 5.0 over SQLite)\n";
            std::exit(0);
        }
        if (code == ':') UsageError("option " + WrittenOption(argv, optind - 1) + " needs a value");
        if (code == '?') {
            if (optopt != 0) UsageError(std::string("unknown option -") + static_cast<char>(optopt));
            UsageError("unknown option " + WrittenOption(argv, optind - 1));
        }
        TakeOption(o, code, std::string("--") + kLongOptions[longIndex].name, optarg);
    }
    if (optind < argc)
        UsageError(std::string("unexpected argument ") + argv[optind] + " (the data folder is given as --data DIR)");
    if (o.server.dataDir.empty()) UsageError("--data DIR is required: the folder of the databases");
    if (o.server.user.empty()) UsageError("--user must not be empty");
    return o;
}

// The first line of a file, without its line end; nothing when unreadable.
bool ReadFirstLine(const std::string& path, std::string& line) {
    std::ifstream in(path);
    if (!in) return false;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return true;
}

std::string RandomPassword() {
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string s;
    for (int i = 0; i < 24; ++i) s += kAlphabet[pick(random)];
    return s;
}

// The password: from --password-file, else from DIR/.tdslite-password, which
// is created with a random password when missing.
std::string ResolvePassword(const Options& o) {
    std::string password;
    if (!o.passwordFile.empty()) {
        if (!ReadFirstLine(o.passwordFile, password)) UsageError("cannot read the password file " + o.passwordFile);
        return password;
    }
    ::mkdir(o.server.dataDir.c_str(), 0700);
    const std::string path = o.server.dataDir + "/" + kPasswordFileName;
    if (ReadFirstLine(path, password)) return password;
    password = RandomPassword();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::cerr << "tdslite: cannot create " << path << ": " << std::strerror(errno) << "\n";
        std::exit(1);
    }
    const std::string line = password + "\n";
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!ok) {
        std::cerr << "tdslite: cannot write " << path << "\n";
        std::exit(1);
    }
    return password;
}

}  // namespace

int main(int argc, char** argv) {
    // Everything tdslite creates (databases, their journals, dumps, the
    // password file) is for its owner only.
    ::umask(077);
    Options options = ParseArguments(argc, argv);
    options.server.password = ResolvePassword(options);

    // Every thread blocks the stop signals; one thread waits for them and
    // wakes the accept loop through a pipe.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<tdslite::Server> server;
    try {
        server = tdslite::OpenServer(options.server);
    } catch (const std::exception& e) {
        std::cerr << "tdslite: cannot open the data folder " << options.server.dataDir << ": " << e.what() << "\n";
        return 1;
    }
    std::fill(options.server.password.begin(), options.server.password.end(), '\0');
    if (!options.listener.connection.dumpDirectory.empty())
        ::mkdir(options.listener.connection.dumpDirectory.c_str(), 0700);

    int stopPipe[2];
    if (::pipe2(stopPipe, O_CLOEXEC) != 0) {
        std::cerr << "tdslite: pipe: " << std::strerror(errno) << "\n";
        return 1;
    }
    std::thread signalWaiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        const char byte = 1;
        (void)!::write(stopPipe[1], &byte, 1);
    });

    int status = 0;
    {
        tdslite::protocol::Listener listener(*server, options.listener);
        try {
            const std::string address = listener.bind();
            std::cout << "listening on " << address << std::endl;
            listener.run(stopPipe[0]);
        } catch (const std::exception& e) {
            std::cerr << "tdslite: " << e.what() << "\n";
            status = 1;
            const char byte = 1;
            (void)!::write(stopPipe[1], &byte, 1);
            ::kill(::getpid(), SIGTERM);  // release the signal waiter
        }
    }
    server.reset();
    signalWaiter.join();
    return status;
}
