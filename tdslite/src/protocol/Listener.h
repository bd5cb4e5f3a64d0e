// The server's accept loop: a listening TCP socket (loopback unless told
// otherwise), one thread per connection, a cap on simultaneous connections,
// and a clean stop: no new connections, every live one shut down and joined.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Engine.h"
#include "protocol/Connection.h"

namespace tdslite::protocol {

struct ListenerOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;                 // 0: any free port
    std::size_t maxConnections = 64;
    ConnectionOptions connection;
};

class Listener {
public:
    Listener(Server& server, ListenerOptions options);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds and listens; returns "ADDR:PORT" as bound. Throws
    // std::runtime_error when it cannot.
    std::string bind();
    // Accepts connections until `stopFd` becomes readable, then stops every
    // connection and waits for their threads.
    void run(int stopFd);

private:
    struct Live {
        std::unique_ptr<Connection> connection;
        std::thread thread;
        bool finished = false;
    };
    void accept();
    void reapFinished();
    void stopAll();

    Server& server_;
    ListenerOptions options_;
    int fd_ = -1;
    std::uint64_t nextId_ = 1;
    std::mutex mutex_;
    std::list<Live> live_;
};

}  // namespace tdslite::protocol
