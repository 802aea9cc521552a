#pragma once
// Running Scheme text on a booted engine, and running the built program.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engraver/boot.hpp"
#include "engraver/general.hpp"
#include "scheme/tests/scheme_support.hpp"

namespace kestrun::engine_test {

// The data tree of the source tree.
inline std::filesystem::path source_data_dir() { return KESTRUN_SOURCE_DATADIR; }

// Runs body on a fresh interpreter thread after the engine-only boot.
template <class F> auto on_engine(F&& body) {
    return kestrun_scheme::run([&] {
        boot::init_engine(source_data_dir());
        return body();
    });
}

// Evaluates the cases in order on one booted engine (the Scheme library not
// loaded) and returns their outcomes.
inline std::vector<std::string> engine_outcomes(const std::vector<kestrun_scheme::scheme_test::Case>& cases) {
    return on_engine([&] {
        std::vector<std::string> out;
        for (const auto& c : cases) out.push_back(kestrun_scheme::scheme_test::outcome(c.text));
        return out;
    });
}

// The full boot: the engine, then the Scheme library loaded into (vd).
template <class F> auto on_library(F&& body) {
    return kestrun_scheme::run([&] {
        EXPECT_TRUE(boot::init(source_data_dir()));
        return body();
    });
}

// What the body writes to standard error.
template <class F> std::string stderr_of(F&& body) {
    ::testing::internal::CaptureStderr();
    body();
    return ::testing::internal::GetCapturedStderr();
}

// The outcome of the text, followed by " | " and what it wrote to standard
// error when it wrote anything.
inline std::string outcome_and_stderr(std::string_view text) {
    std::string result;
    std::string err = stderr_of([&] { result = kestrun_scheme::scheme_test::outcome(text); });
    return err.empty() ? result : result + " | " + err;
}

// Evaluates the cases in order on one booted engine after setup(); each
// outcome is followed by what it wrote to standard error, if anything.
template <class Setup>
std::vector<std::string> engine_outcomes_and_stderr(const std::vector<kestrun_scheme::scheme_test::Case>& cases,
                                                    Setup&& setup) {
    return on_engine([&] {
        setup();
        std::vector<std::string> out;
        for (const auto& c : cases) out.push_back(outcome_and_stderr(c.text));
        return out;
    });
}

// The outcome of a numerical-overflow error (raised by division by an exact
// zero and by reading out an undefined rational).
inline constexpr const char* OVERFLOW_OUTCOME =
    "ERROR numerical-overflow: In procedure divide: Numerical overflow";

// Sets (or with none, removes) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built kestrun with the arguments after its name, in this
// process's working directory and environment.
inline ProgramRun run_kestrun(const std::vector<std::string>& args) {
    general::ChildRun r = general::run_child(KESTRUN_EXECUTABLE, args);
    EXPECT_EQ(r.start_error, 0);
    return {WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1, r.out, r.err};
}

// A fresh empty directory under the system's temporary directory.
inline std::filesystem::path fresh_dir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("kestrun-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

} // namespace kestrun::engine_test

#define EXPECT_ENGINE_CASES_AND_STDERR(cases, setup)                                               \
    do {                                                                                           \
        auto results_ = ::kestrun::engine_test::engine_outcomes_and_stderr(cases, setup);          \
        for (std::size_t i_ = 0; i_ < (cases).size(); ++i_)                                        \
            EXPECT_EQ(results_[i_], (cases)[i_].expected) << "for: " << (cases)[i_].text;           \
    } while (0)

#define EXPECT_ENGINE_CASES(cases)                                                                 \
    do {                                                                                           \
        auto results_ = ::kestrun::engine_test::engine_outcomes(cases);                            \
        for (std::size_t i_ = 0; i_ < (cases).size(); ++i_)                                        \
            EXPECT_EQ(results_[i_], (cases)[i_].expected) << "for: " << (cases)[i_].text;           \
    } while (0)
