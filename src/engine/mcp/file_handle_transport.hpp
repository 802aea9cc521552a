#pragma once

// MCP messages over a pair of file descriptors, one message a line: a reader thread with a
// 1 MiB stack splits the input at line feeds, and `send` writes a message and one line feed
// in a single write. Plain descriptors belong to the creator and are never closed here; a
// shared descriptor is closed by whoever lets it go last, the reader thread included, so no
// read ever reaches a descriptor number that was closed and given out again.

#include "engine/mcp/mcp_transport.hpp"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::engine::mcp {

// One open descriptor, closed when its last holder lets it go.
class SharedDescriptor {
public:
    explicit SharedDescriptor(int fd) : fd(fd) {}
    SharedDescriptor(const SharedDescriptor&) = delete;
    SharedDescriptor& operator=(const SharedDescriptor&) = delete;
    ~SharedDescriptor();

    const int fd;
};

class FileHandleTransport : public McpTransport {
public:
    // Lines longer than this (10 MiB) are dropped up to their line feed and arrive as
    // oversized messages.
    static constexpr std::size_t defaultLineLimit = 10 * 1024 * 1024;
    static constexpr std::size_t readerStackBytes = 1024 * 1024;

    FileHandleTransport(int input, int output, std::optional<McpLogger> logger = std::nullopt,
                        std::size_t lineLimit = defaultLineLimit);
    // Reads and writes one shared descriptor (a socket), holding it for as long as the
    // transport or its reader thread may use it.
    explicit FileHandleTransport(std::shared_ptr<const SharedDescriptor> descriptor,
                                 std::optional<McpLogger> logger = std::nullopt,
                                 std::size_t lineLimit = defaultLineLimit);
    FileHandleTransport(const FileHandleTransport&) = delete;
    FileHandleTransport& operator=(const FileHandleTransport&) = delete;

    void connect() override;
    void disconnect() override;
    void send(std::string_view message) override;
    std::shared_ptr<MessageStream> receive() override { return stream; }
    const McpLogger& logger() const override { return logger_; }

    bool isStarted() const;

    // Splits the bytes read so far into messages (the reader loop's steps 2 and 3): every
    // complete line is yielded, a carriage return before its line feed dropped, empty lines
    // skipped. `discarding` is true while the rest of an oversized line is skipped.
    static void takeLines(std::string& buffer, bool& discarding, std::size_t lineLimit, MessageStream& into);

private:
    McpLogger logger_;
    int input;
    int output;
    std::size_t lineLimit;
    std::shared_ptr<const SharedDescriptor> descriptor;
    std::shared_ptr<MessageStream> stream = std::make_shared<MessageStream>();
    mutable std::mutex lock;
    bool started = false;
};

} // namespace ondrel::engine::mcp
