#pragma once
// A trace of the run's phases as a JSON array of trace events: nested
// begin and end events and instant notices. Events collect in memory until
// an output file is attached.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kestrun::time_tracer {

struct TimeTracer {
    std::string buffer;
    std::optional<std::chrono::steady_clock::time_point> start;
    std::uint32_t pid = 0; // 0: no first event written yet
    int fd = -1;
    bool enabled = true;
};

// The calling thread's tracer.
TimeTracer& tracer();

// Starts a new trace with a begin event.
void first_event(std::string_view name);
void begin_slice(TimeTracer& t, std::string_view prefix, std::string_view name, std::string_view arg);
void end_slice(TimeTracer& t, std::string_view arg, std::string_view separator);
void instant(TimeTracer& t, std::string_view message);
// Splices the events of a complete trace file that a child wrote; false
// (with a notice in the trace) when it could not.
bool include_file(TimeTracer& t, std::string_view path);

// Attaches the output file, writing what was buffered; false when tracing
// is off, a file is already attached or the file cannot be created.
bool set_file(std::string_view path);
// Turns tracing off for good, unless output has started.
void disable();
// Closes the trace with its final end event and detaches the file.
void stop();

// A slice that ends when it goes out of scope.
class ScopedSlice {
public:
    explicit ScopedSlice(std::string_view name, std::string_view arg = {});
    ~ScopedSlice();
    ScopedSlice(const ScopedSlice&) = delete;
    ScopedSlice& operator=(const ScopedSlice&) = delete;
};

// vd:time-tracer-restart, -set-file, -stop and -include-and-remove-file.
void define_primitives();

} // namespace kestrun::time_tracer
