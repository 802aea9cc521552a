#pragma once

// What carries MCP messages between a client and a server: one JSON-RPC object per
// message, as bytes. The server reads the incoming messages from a stream that the
// transport fills from a thread of its own, and writes its answers through `send`.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::engine::mcp {

// One incoming message: its bytes without the line terminator. A line that grew past the
// transport's limit arrives as `oversized`, its bytes dropped, so that the server can refuse
// it and go on with the next line.
struct IncomingMessage {
    std::string bytes;
    bool oversized = false;

    bool operator==(const IncomingMessage&) const = default;
};

// An unbounded stream of incoming messages: one producer yields, one consumer takes them in
// order. Yielding after the end is ignored; taking waits until a message or the end comes.
class MessageStream {
public:
    void yield(IncomingMessage message);
    // Ends the stream normally; what was yielded before is still taken.
    void finish();
    // The next message, or none once the stream has ended and is empty.
    std::optional<IncomingMessage> next();
    bool isFinished() const;

private:
    mutable std::mutex lock;
    std::condition_variable arrived;
    std::deque<IncomingMessage> queue;
    bool finished = false;
};

// The structured logger a transport exposes; a logger without a handler discards what it
// is given.
struct McpLogger {
    std::string label;
    std::function<void(std::string_view)> handler;

    void log(std::string_view message) const {
        if (handler) {
            handler(message);
        }
    }
};

class McpTransport {
public:
    virtual ~McpTransport() = default;

    // Starts reading; a second call does nothing.
    virtual void connect() = 0;
    // Ends the stream for its consumer.
    virtual void disconnect() = 0;
    // Writes one message; a failing write throws std::system_error.
    virtual void send(std::string_view message) = 0;
    virtual std::shared_ptr<MessageStream> receive() = 0;
    virtual const McpLogger& logger() const = 0;

protected:
    McpTransport() = default;
    McpTransport(const McpTransport&) = default;
    McpTransport& operator=(const McpTransport&) = default;
};

} // namespace ondrel::engine::mcp
