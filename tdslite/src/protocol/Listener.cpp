// The accept loop (see Listener.h).
#include "protocol/Listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "protocol/Transport.h"

namespace tdslite::protocol {
namespace {

// Listens on a TCP socket and runs one thread per accepted connection. bind() must come before
// run(), which polls the listening socket and a stop descriptor, accepts clients, joins finished
// threads and at the end stops the rest. The accept loop and the connection threads share live_
// and its finished flags under mutex_. A connection thread takes that mutex as its last step, so
// live threads are joined only after the list has been emptied and the lock released.
std::string AddressText(const sockaddr_storage& addr) {
    char host[INET6_ADDRSTRLEN] = {};
    std::uint16_t port = 0;
    if (addr.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &a.sin_addr, host, sizeof host);
        port = ntohs(a.sin_port);
    } else {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        inet_ntop(AF_INET6, &a.sin6_addr, host, sizeof host);
        port = ntohs(a.sin6_port);
    }
    return std::string(host) + ":" + std::to_string(port);
}

}  // namespace

Listener::Listener(Server& server, ListenerOptions options) : server_(server), options_(std::move(options)) {}

// After a completed run() the list is already empty and stopAll() has nothing to do; otherwise the
// threads are joined here, before their members go away.
Listener::~Listener() {
    stopAll();
    if (fd_ >= 0) ::close(fd_);
}

std::string Listener::bind() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(options_.port);
    const int rc = ::getaddrinfo(options_.address.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) throw std::runtime_error("cannot resolve " + options_.address + ": " + gai_strerror(rc));
    std::string lastError = "no address";
    // Tries each resolved address until one both binds and listens; lastError keeps the latest
    // failure for the exception.
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = std::strerror(errno);
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, 64) == 0) {
            fd_ = fd;
            break;
        }
        // Read before close, which may overwrite errno.
        lastError = std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (fd_ < 0) throw std::runtime_error("cannot listen on " + options_.address + ":" + port + ": " + lastError);
    // Asks the socket for its address because with port 0 the system picks the port at bind time.
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &len);
    return AddressText(bound);
}

void Listener::run(int stopFd) {
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        // The one-second timeout lets reapFinished() run even when no client arrives.
        const int n = ::poll(fds, 2, 1000);
        if (n < 0 && errno != EINTR) break;
        // Any event ends the loop, a hangup or error on stopFd included.
        if (fds[1].revents != 0) break;
        if (n > 0 && (fds[0].revents & POLLIN)) accept();
        reapFinished();
    }
    stopAll();
}

void Listener::accept() {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Held until the thread is stored in its slot, so the new thread cannot mark the entry
    // finished before that.
    std::lock_guard lock(mutex_);
    std::size_t running = 0;
    // Finished entries waiting to be joined do not count: 64 entries with one finished are 63
    // running, which a limit of 64 still admits.
    for (const auto& l : live_) running += l.finished ? 0 : 1;
    if (running >= options_.maxConnections) {
        ::close(fd);  // over the limit: the client sees the connection closed
        return;
    }
    auto& slot = live_.emplace_back();
    slot.connection =
        std::make_unique<Connection>(server_, std::make_unique<SocketTransport>(fd), options_.connection, nextId_++);
    // List nodes keep their address, even when spliced into another list, so the thread can hold
    // this pointer until it is joined.
    Live* entry = &slot;
    slot.thread = std::thread([this, entry] {
        entry->connection->run();
        std::lock_guard done(mutex_);
        entry->finished = true;
    });
}

void Listener::reapFinished() {
    std::list<Live> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = live_.begin(); it != live_.end();) {
            if (it->finished) {
                // Taken before the splice, after which `it` belongs to the other list.
                auto next = std::next(it);
                finished.splice(finished.end(), live_, it);
                it = next;
            } else {
                ++it;
            }
        }
    }
    for (auto& l : finished) l.thread.join();
}

// Signals every running connection before joining any, so they wind down side by side instead of
// one after another.
void Listener::stopAll() {
    {
        std::lock_guard lock(mutex_);
        for (auto& l : live_)
            if (!l.finished) l.connection->stop();
    }
    std::list<Live> all;
    {
        // Only the splice needs the lock. Joining under it would deadlock, since each thread locks
        // mutex_ to set its finished flag.
        std::lock_guard lock(mutex_);
        all.splice(all.end(), live_);
    }
    for (auto& l : all)
        if (l.thread.joinable()) l.thread.join();
}

}  // namespace tdslite::protocol
