// The protocol layer's listener running on a thread of the test process, in
// front of the scripted FakeServer, on a free loopback port.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "FakeEngine.h"
#include "protocol/Listener.h"

namespace tdslite::testing {

class InProcessServer {
public:
    explicit InProcessServer(protocol::ListenerOptions options = {}) {
        options.port = 0;
        listener_ = std::make_unique<protocol::Listener>(engine, options);
        address_ = listener_->bind();
        if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        thread_ = std::thread([this] { listener_->run(stop_[0]); });
    }
    ~InProcessServer() {
        const char byte = 1;
        (void)!::write(stop_[1], &byte, 1);
        thread_.join();
        listener_.reset();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    // "127.0.0.1:PORT", as dbopen takes it.
    const std::string& address() const { return address_; }
    int port() const { return std::stoi(address_.substr(address_.rfind(':') + 1)); }

    FakeServer engine;

private:
    std::unique_ptr<protocol::Listener> listener_;
    std::string address_;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace tdslite::testing
