#include "engraver/time_tracer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/lib.hpp"
#include "scheme/module.hpp"

namespace kestrun::time_tracer {

namespace {

struct TracerCell {
    TimeTracer tracer;
    ~TracerCell() {
        if (tracer.fd >= 0) ::close(tracer.fd);
    }
};
thread_local TracerCell CELL;

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void emit(TimeTracer& t, std::string_view text) {
    if (!t.start) t.start = std::chrono::steady_clock::now();
    if (t.fd != -1) {
        if (!write_all(t.fd, text)) warn::error("failed to write to time-trace file");
    } else {
        t.buffer.append(text);
    }
}

std::string timestamp(TimeTracer& t) {
    if (!t.start) t.start = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - *t.start);
    return std::to_string(elapsed.count());
}

std::string args_part(std::string_view arg) {
    if (arg.empty()) return {};
    return ",\"args\":{\"arg\":\"" + std::string(arg) + "\"}";
}

void close_file(TimeTracer& t) {
    if (t.fd >= 0) ::close(t.fd);
    t.fd = -1;
}

} // namespace

TimeTracer& tracer() { return CELL.tracer; }

void begin_slice(TimeTracer& t, std::string_view prefix, std::string_view name, std::string_view arg) {
    std::string ts = timestamp(t);
    std::string text(prefix);
    text += "{\"ts\":" + ts + ",\"pid\":" + std::to_string(t.pid) + ",\"tid\":0,\"ph\":\"B\",\"name\":\"";
    text += name;
    text += "\"" + args_part(arg) + "},\n";
    emit(t, text);
}

void end_slice(TimeTracer& t, std::string_view arg, std::string_view separator) {
    std::string ts = timestamp(t);
    std::string text = "{\"ts\":" + ts + ",\"pid\":" + std::to_string(t.pid) + ",\"tid\":0,\"ph\":\"E\"" +
                       args_part(arg) + "}";
    text += separator;
    text += '\n';
    emit(t, text);
}

void instant(TimeTracer& t, std::string_view message) {
    if (!t.enabled) return;
    std::string ts = timestamp(t);
    std::string text = "{\"ts\":" + ts + ",\"pid\":" + std::to_string(t.pid) + ",\"tid\":0,\"ph\":\"i\",\"name\":\"";
    text += message;
    text += "\",\"s\":\"t\"},\n";
    emit(t, text);
}

void first_event(std::string_view name) {
    TimeTracer& t = tracer();
    if (!t.enabled) return;
    std::uint32_t current = kestrun_scheme::process_id();
    if (t.pid == 0) {
        t.pid = current;
    } else if (t.pid == current) {
        warn::programming_error("Time_tracer already logged first event");
        return;
    } else {
        // A child process that inherited its parent's tracer starts afresh.
        t.pid = current;
        close_file(t);
        t.buffer.clear();
    }
    begin_slice(t, "[\n", name, {});
}

bool include_file(TimeTracer& t, std::string_view path) {
    if (!t.enabled) {
        warn::programming_error("cannot include time-trace file with tracing disabled");
        return false;
    }
    std::string p(path);
    if (t.fd == -1) {
        instant(t, "unwilling to buffer included time-trace file " + p + " in memory; skipping");
        return false;
    }
    int in = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        instant(t, "failed to open included time-trace file " + p + " (errno=" + std::to_string(errno) + "); skipping");
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    off_t end = ::lseek(in, -3, SEEK_END);
    if (end < 0) {
        instant(t, "failed to seek in included time-trace file " + p + " (errno=" + std::to_string(errno) + "); skipping");
        return false;
    }
    char tail[3];
    if (::read(in, tail, 3) != 3 || tail[0] != '\n' || tail[1] != ']' || tail[2] != '\n') {
        instant(t, "included time-trace file " + p + " seems incomplete; skipping");
        return false;
    }
    if (::lseek(in, 0, SEEK_SET) < 0) {
        instant(t, "failed to rewind in included time-trace file " + p + " (errno=" + std::to_string(errno) +
                       "); skipping");
        return false;
    }
    std::uint64_t length = static_cast<std::uint64_t>(end) + 3;
    char head[2];
    if (::read(in, head, 2) != 2 || head[0] != '[' || head[1] != '\n' || length < 5) {
        instant(t, "included time-trace file " + p + " seems corrupt; skipping");
        return false;
    }
    std::string body(length - 5, '\0');
    std::size_t got = 0;
    while (got < body.size()) {
        ssize_t n = ::read(in, body.data() + got, body.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < body.size()) {
        instant(t, "error reading included time-trace file " + p);
        return false;
    }
    if (!write_all(t.fd, body)) warn::error("failed to write to time-trace file");
    if (!write_all(t.fd, ",\n")) {
        instant(t, "error writing time-trace data included from " + p);
        return false;
    }
    return true;
}

bool set_file(std::string_view path) {
    TimeTracer& t = tracer();
    if (!t.enabled) {
        warn::programming_error("cannot enable Time_tracer after disabling");
        return false;
    }
    if (t.fd != -1) {
        warn::programming_error("cannot change Time_tracer output file");
        return false;
    }
    int fd = ::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (!write_all(fd, t.buffer)) {
        ::close(fd);
        warn::error("failed to write to time-trace file");
    }
    t.buffer.clear();
    t.fd = fd;
    return true;
}

void disable() {
    TimeTracer& t = tracer();
    if (!t.enabled) return;
    if (t.fd != -1) {
        warn::programming_error("cannot disable Time_tracer after starting output");
        return;
    }
    t.enabled = false;
    t.buffer.clear();
}

void stop() {
    TimeTracer& t = tracer();
    if (!t.enabled) return;
    end_slice(t, {}, "\n]");
    t.pid = 0;
    close_file(t);
    t.buffer.clear();
}

ScopedSlice::ScopedSlice(std::string_view name, std::string_view arg) {
    TimeTracer& t = tracer();
    if (t.enabled) begin_slice(t, {}, name, arg);
}

ScopedSlice::~ScopedSlice() {
    TimeTracer& t = tracer();
    if (t.enabled) end_slice(t, {}, ",");
}

// ---- Scheme primitives ----

namespace {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
using val::Value;

Value p_restart(const Value* a, std::size_t) {
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:time-tracer-restart", 1, "string", a[0]);
    first_event(val::string_view_of(a[0]));
    return val::kUnspecified;
}

Value p_set_file(const Value* a, std::size_t) {
    if (a[0] == val::kFalse) {
        disable();
        return val::kUnspecified;
    }
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:time-tracer-set-file", 1, "string", a[0]);
    std::string path(val::string_view_of(a[0]));
    if (!set_file(path)) warn::error("failed redirecting time-trace output to `" + path + "'");
    return val::kUnspecified;
}

Value p_stop(const Value*, std::size_t) {
    stop();
    return val::kUnspecified;
}

Value p_include_and_remove_file(const Value* a, std::size_t) {
    if (!val::is_string(a[0]))
        return err::wrong_type_expecting("vd:time-tracer-include-and-remove-file", 1, "string", a[0]);
    std::string path(val::string_view_of(a[0]));
    TimeTracer& t = tracer();
    if (t.enabled) begin_slice(t, {}, "Include time-trace " + path, {});
    if (include_file(t, path)) std::remove(path.c_str());
    if (t.enabled) end_slice(t, {}, ",");
    return val::kUnspecified;
}

} // namespace

void define_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:time-tracer-restart", 1, 0, false, p_restart);
    defprim("vd:time-tracer-set-file", 1, 0, false, p_set_file);
    defprim("vd:time-tracer-stop", 0, 0, false, p_stop);
    defprim("vd:time-tracer-include-and-remove-file", 1, 0, false, p_include_and_remove_file);
}

} // namespace kestrun::time_tracer
