// ondrel-engine: the headless Ondrel. It serves MCP over the sketch files it is given, on
// its standard streams (no arguments: the files of ONDREL_DOCUMENTS; "serve FILE...") or on
// the MCP socket ("host [FILE...]", until SIGTERM). Edits are allowed while
// ONDREL_EDITS_ALLOWED=1; every applied change is saved at once.

#include "engine/mcp/file_document.hpp"
#include "engine/mcp/file_handle_transport.hpp"
#include "engine/mcp/mcp_host.hpp"
#include "engine/mcp/ondrel_connection.hpp"
#include "engine/runtime/thread_runtime.hpp"
#include "playback/instrument_library.hpp"
#include "ports/application_support.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <thread>
#include <string>
#include <vector>

namespace {

using namespace ondrel::engine;
using namespace ondrel::engine::mcp;

constexpr const char* engineVersion = "0.1";

bool editsAllowedNow() {
    const char* value = std::getenv("ONDREL_EDITS_ALLOWED");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// The instruments sound as the built-in instrument library gives them.
InstrumentResolver builtInLibrary() {
    return [](const ondrel::sketch::Instrument& instrument) {
        const auto resolved = ondrel::playback::InstrumentLibrary::builtIn().resolution(instrument);
        return InstrumentResolution{resolved.fallback, resolved.plays};
    };
}

std::vector<std::string> documentsFromEnvironment() {
    std::vector<std::string> files;
    const char* list = std::getenv("ONDREL_DOCUMENTS");
    if (list == nullptr) {
        return files;
    }
    const std::string text(list);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(':', start), text.size());
        if (end > start) {
            files.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return files;
}

struct OpenFile {
    std::shared_ptr<FileDocument> document;
    std::shared_ptr<DocumentSession> session;
};

std::vector<OpenFile> openFiles(const std::vector<std::string>& paths, const Runtime& runtime,
                                OpenDocuments& registry) {
    std::vector<OpenFile> open;
    for (const auto& path : paths) {
        try {
            auto document = FileDocument::open(path);
            auto session = DocumentSession::make(runtime, document, false, {}, [] { return false; });
            registry.registerDocument(session, document);
            open.push_back(OpenFile{std::move(document), std::move(session)});
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "ondrel-engine: skipped %s: %s\n", path.c_str(), failure.what());
        }
    }
    return open;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool hosting = !arguments.empty() && arguments.front() == "host";
    std::vector<std::string> files;
    if (arguments.empty()) {
        files = documentsFromEnvironment();
    } else if (arguments.front() == "serve" || hosting) {
        files.assign(arguments.begin() + 1, arguments.end());
    } else {
        std::fprintf(stderr, "usage: ondrel-engine [serve FILE... | host [FILE...]]\n");
        return 2;
    }

    // In host mode SIGTERM and SIGINT are taken by one waiting thread; every thread made
    // from here on inherits the blocked mask.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    if (hosting) {
        // A signal ignored by the parent stays ignored across exec and would never reach
        // sigwait: take both back to their default before blocking them.
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    }

    auto main = std::make_shared<LoopMainQueue>();
    Runtime runtime{main, std::make_shared<ThreadBackground>(2), std::make_shared<SystemClock>(main)};
    auto registry = std::make_shared<OpenDocuments>();
    const auto open = openFiles(files, runtime, *registry);
    const auto bundle = engineResourceBundle();

    if (hosting) {
        auto host = MCPHost::make(registry, engineVersion, editsAllowedNow, builtInLibrary, main, bundle, runtime.clock);
        const auto problem = host->start(ondrel::ports::mcpSocketPath());
        if (problem) {
            std::fprintf(stderr, "ondrel-engine: %s\n", problem->c_str());
        }
        std::thread waiter([main, stopping] {
            int signal = 0;
            sigwait(&stopping, &signal);
            main->quit();
        });
        main->run();
        host->stop();
        waiter.join();
        // Connections' reader threads are detached and may still be blocked in a read:
        // every change was saved as it was made, so end here rather than run the
        // destructors of what those threads may still touch.
        std::fflush(nullptr);
        std::_Exit(0);
    }

    auto connection = OndrelConnection::make(registry, engineVersion, "", editsAllowedNow, builtInLibrary, main, bundle);
    connection->server()->whenFinished([main] { main->quit(); });
    connection->start(std::make_shared<FileHandleTransport>(0, 1));
    main->run();
    connection->stop();
    main->runUntilIdle();
    return 0;
}
