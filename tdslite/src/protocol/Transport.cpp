// A TCP socket as a Transport (see Transport.h).
#include "protocol/Transport.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tdslite::protocol {

SocketTransport::SocketTransport(int fd) : fd_(fd) {}

SocketTransport::~SocketTransport() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// Calls io(offset) until size bytes have moved, retrying after EINTR; false
// when io reports an error or end of stream. io returns what recv/send return.
template <class Io>
bool transferAll(std::size_t size, Io io) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = io(done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
    return true;
}

}  // namespace

bool SocketTransport::readExact(std::span<std::uint8_t> buffer) {
    return transferAll(buffer.size(), [&](std::size_t done) {
        return ::recv(fd_, buffer.data() + done, buffer.size() - done, 0);
    });
}

bool SocketTransport::writeAll(std::span<const std::uint8_t> data) {
    return transferAll(data.size(), [&](std::size_t done) {
        return ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    });
}

bool SocketTransport::readable() {
    pollfd p{fd_, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
}

void SocketTransport::shutdown() { ::shutdown(fd_, SHUT_RDWR); }

void SocketTransport::setReadTimeout(int milliseconds) {
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

}  // namespace tdslite::protocol
