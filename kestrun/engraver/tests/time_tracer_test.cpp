// The trace of a run's phases.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine_support.hpp"
#include "engraver/time_tracer.hpp"

namespace fs = std::filesystem;
namespace tt = kestrun::time_tracer;
using kestrun::engine_test::fresh_dir;
using kestrun::engine_test::write_file;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The trace with its time stamps and process ids blanked.
std::string blank(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool ts = text.compare(i, 5, "\"ts\":") == 0;
        bool pid = text.compare(i, 6, "\"pid\":") == 0;
        if (!ts && !pid) {
            out += text[i++];
            continue;
        }
        out += ts ? "\"ts\":T" : "\"pid\":P";
        i += ts ? 5 : 6;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    }
    return out;
}

} // namespace

TEST(KestrunTimeTracer, TraceFileLines) {
    fs::path dir = fresh_dir("trace");
    fs::path file = dir / "trace.json";
    kestrun::engine_test::on_engine([&] {
        tt::first_event("virudaza");
        {
            tt::ScopedSlice slice("Boot \"KScheme\"", "arg");
        }
        EXPECT_TRUE(tt::set_file(file.string())); // what was buffered goes first
        tt::instant(tt::tracer(), "note");
        tt::stop();
        return 0;
    });
    EXPECT_EQ(blank(read_file(file)),
              "[\n"
              "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"B\",\"name\":\"virudaza\"},\n"
              "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"B\",\"name\":\"Boot \"KScheme\"\",\"args\":{\"arg\":\"arg\"}},\n"
              "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"E\"},\n"
              "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"i\",\"name\":\"note\",\"s\":\"t\"},\n"
              "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"E\"}\n"
              "]\n");
    fs::remove_all(dir);
}

TEST(KestrunTimeTracer, IncludedFiles) {
    fs::path dir = fresh_dir("include");
    write_file(dir / "empty.json", "[\n\n]\n");
    write_file(dir / "child.json", "[\n{\"ph\":\"B\"},\n{\"ph\":\"E\"}\n]\n");
    write_file(dir / "cut.json", "[\n{\"ph\":\"B\"},\n");
    fs::path file = dir / "trace.json";
    ::testing::internal::CaptureStderr();
    auto outcomes = kestrun::engine_test::on_engine([&] {
        std::vector<std::string> r;
        r.push_back(kestrun_scheme::scheme_test::outcome("(vd:time-tracer-restart \"run\")"));
        r.push_back(kestrun_scheme::scheme_test::outcome("(vd:time-tracer-restart \"again\")"));
        // Without an output file nothing is included.
        r.push_back(std::to_string(tt::include_file(tt::tracer(), (dir / "child.json").string())));
        r.push_back(kestrun_scheme::scheme_test::outcome("(vd:time-tracer-set-file \"" + file.string() + "\")"));
        for (const char* name : {"empty.json", "child.json", "cut.json"}) {
            std::string path = (dir / name).string();
            r.push_back(kestrun_scheme::scheme_test::outcome("(vd:time-tracer-include-and-remove-file \"" + path + "\")"));
        }
        r.push_back(kestrun_scheme::scheme_test::outcome("(vd:time-tracer-set-file #f)"));
        r.push_back(kestrun_scheme::scheme_test::outcome("(vd:time-tracer-stop)"));
        return r;
    });
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcomes[2], "0");
    EXPECT_NE(err.find("programming error: Time_tracer already logged first event\n"), std::string::npos) << err;
    EXPECT_NE(err.find("programming error: cannot disable Time_tracer after starting output\n"), std::string::npos)
        << err;
    std::string trace = blank(read_file(file));
    EXPECT_EQ(trace,
              "[\n"
              "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"B\",\"name\":\"run\"},\n"
              "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"i\",\"name\":\"unwilling to buffer included time-trace file " +
                  (dir / "child.json").string() + " in memory; skipping\",\"s\":\"t\"},\n" +
                  "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"B\",\"name\":\"Include time-trace " +
                  (dir / "empty.json").string() + "\"},\n,\n{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"E\"},\n" +
                  "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"B\",\"name\":\"Include time-trace " +
                  (dir / "child.json").string() + "\"},\n{\"ph\":\"B\"},\n{\"ph\":\"E\"},\n" +
                  "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"E\"},\n" +
                  "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"B\",\"name\":\"Include time-trace " +
                  (dir / "cut.json").string() + "\"},\n" +
                  "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"i\",\"name\":\"included time-trace file " +
                  (dir / "cut.json").string() + " seems incomplete; skipping\",\"s\":\"t\"},\n" +
                  "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"E\"},\n" +
                  "{\"ts\":T,\"pid\":P,\"tid\":0,\"ph\":\"E\"}\n]\n");
    EXPECT_FALSE(fs::exists(dir / "child.json")); // included files are removed
    EXPECT_TRUE(fs::exists(dir / "cut.json"));     // a file that could not be included stays
    fs::remove_all(dir);
}
