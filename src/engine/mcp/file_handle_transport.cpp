#include "engine/mcp/file_handle_transport.hpp"

#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace ondrel::engine::mcp {

void MessageStream::yield(IncomingMessage message) {
    {
        std::lock_guard guard(lock);
        if (finished) {
            return;
        }
        queue.push_back(std::move(message));
    }
    arrived.notify_one();
}

void MessageStream::finish() {
    {
        std::lock_guard guard(lock);
        finished = true;
    }
    arrived.notify_all();
}

std::optional<IncomingMessage> MessageStream::next() {
    std::unique_lock guard(lock);
    arrived.wait(guard, [this] { return !queue.empty() || finished; });
    if (queue.empty()) {
        return std::nullopt;
    }
    IncomingMessage message = std::move(queue.front());
    queue.pop_front();
    return message;
}

bool MessageStream::isFinished() const {
    std::lock_guard guard(lock);
    return finished;
}

namespace {

struct LineReader {
    int input;
    std::size_t lineLimit;
    std::shared_ptr<MessageStream> stream;
    // Keeps a shared input open until the reader has stopped reading it.
    std::shared_ptr<const SharedDescriptor> descriptor;
};

// How many bytes to ask for: what the descriptor has waiting, at least one page.
std::size_t readSize(int fd) {
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 4096) {
        return static_cast<std::size_t>(waiting);
    }
    return 4096;
}

void* runLineReader(void* argument) {
    std::unique_ptr<LineReader> reader(static_cast<LineReader*>(argument));
    std::string buffer;
    bool discarding = false;
    std::vector<char> chunk;
    while (true) {
        chunk.resize(readSize(reader->input));
        const ssize_t got = ::read(reader->input, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // A failing read ends the input like its end does.
            break;
        }
        buffer.append(chunk.data(), static_cast<std::size_t>(got));
        FileHandleTransport::takeLines(buffer, discarding, reader->lineLimit, *reader->stream);
    }
    if (!discarding && !buffer.empty()) {
        reader->stream->yield(IncomingMessage{std::move(buffer), false});
    }
    reader->stream->finish();
    return nullptr;
}

} // namespace

SharedDescriptor::~SharedDescriptor() {
    if (fd >= 0) {
        ::close(fd);
    }
}

FileHandleTransport::FileHandleTransport(std::shared_ptr<const SharedDescriptor> descriptor,
                                         std::optional<McpLogger> logger, std::size_t lineLimit)
    : FileHandleTransport(descriptor->fd, descriptor->fd, std::move(logger), lineLimit) {
    this->descriptor = std::move(descriptor);
}

FileHandleTransport::FileHandleTransport(int input, int output, std::optional<McpLogger> logger,
                                         std::size_t lineLimit)
    : logger_(logger ? std::move(*logger) : McpLogger{"ondrel.mcp.filehandle", {}}),
      input(input),
      output(output),
      lineLimit(lineLimit) {}

void FileHandleTransport::takeLines(std::string& buffer, bool& discarding, std::size_t lineLimit,
                                    MessageStream& into) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = buffer.find('\n', start);
        if (end == std::string::npos) {
            break;
        }
        if (discarding) {
            discarding = false;
        } else {
            std::size_t length = end - start;
            if (length > 0 && buffer[end - 1] == '\r') {
                --length;
            }
            if (length > lineLimit) {
                into.yield(IncomingMessage{{}, true});
            } else if (length > 0) {
                into.yield(IncomingMessage{buffer.substr(start, length), false});
            }
        }
        start = end + 1;
    }
    buffer.erase(0, start);
    if (discarding) {
        buffer.clear();
    } else if (buffer.size() > lineLimit) {
        into.yield(IncomingMessage{{}, true});
        buffer.clear();
        discarding = true;
    }
}

void FileHandleTransport::connect() {
    {
        std::lock_guard guard(lock);
        if (started) {
            return;
        }
        started = true;
    }
    auto reader = std::make_unique<LineReader>(LineReader{input, lineLimit, stream, descriptor});
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, readerStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, runLineReader, reader.get());
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        // Without a reader the input can never arrive: the stream ends at once.
        stream->finish();
        return;
    }
    static_cast<void>(reader.release());
}

void FileHandleTransport::disconnect() { stream->finish(); }

void FileHandleTransport::send(std::string_view message) {
    std::string line;
    line.reserve(message.size() + 1);
    line.append(message);
    line.push_back('\n');
    std::size_t written = 0;
    std::lock_guard guard(lock);
    while (written < line.size()) {
        const ssize_t wrote = ::write(output, line.data() + written, line.size() - written);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "writing an MCP message");
        }
        written += static_cast<std::size_t>(wrote);
    }
}

bool FileHandleTransport::isStarted() const {
    std::lock_guard guard(lock);
    return started;
}

} // namespace ondrel::engine::mcp
