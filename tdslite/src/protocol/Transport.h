// The byte stream under a TDS connection: a connected socket in the server,
// an in-memory pipe in tests. Reads block; `readable` answers without
// blocking whether a read would find bytes (or the end of the stream), which
// is how the server notices an attention packet while it streams results.
#pragma once

#include <cstdint>
#include <span>

namespace tdslite::protocol {

class Transport {
public:
    virtual ~Transport() = default;
    // Fills `buffer` completely; false at the end of the stream or on error.
    virtual bool readExact(std::span<std::uint8_t> buffer) = 0;
    // Writes all of `data`; false when the peer is gone.
    virtual bool writeAll(std::span<const std::uint8_t> data) = 0;
    // True when a read would not block.
    virtual bool readable() = 0;
    // Ends the stream in both directions; safe from another thread.
    virtual void shutdown() = 0;
    // Reads give up after this many milliseconds (0: wait for ever).
    virtual void setReadTimeout(int milliseconds) { (void)milliseconds; }
};

// A connected TCP socket; owns and closes the descriptor.
class SocketTransport final : public Transport {
public:
    explicit SocketTransport(int fd);
    ~SocketTransport() override;
    SocketTransport(const SocketTransport&) = delete;
    SocketTransport& operator=(const SocketTransport&) = delete;

    bool readExact(std::span<std::uint8_t> buffer) override;
    bool writeAll(std::span<const std::uint8_t> data) override;
    bool readable() override;
    void shutdown() override;
    void setReadTimeout(int milliseconds) override;

private:
    int fd_;
};

}  // namespace tdslite::protocol
