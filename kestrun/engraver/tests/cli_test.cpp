// The engraver as a user runs it: argument vectors and their results, and
// what the driver records from a command line.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/cli.hpp"
#include "engraver/global.hpp"
#include "engraver/program_option.hpp"

namespace fs = std::filesystem;
using kestrun::engine_test::fresh_dir;
using kestrun::engine_test::ProgramRun;
using kestrun::engine_test::run_kestrun;
using kestrun::engine_test::ScopedEnv;
using kestrun::engine_test::write_file;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Recorded {
    int status;
    std::vector<std::string> formats;
    std::vector<std::pair<std::string, std::string>> options;
    std::string code;
    std::string init_file;
    std::string output_name;
    std::vector<std::string> header_fields;
};

// Runs the driver in this process up to the engine boot and answers what it
// recorded.
Recorded record(std::vector<std::string> args) {
    ScopedEnv datadir("KESTRUN_DATADIR", kestrun::engine_test::source_data_dir().string());
    args.insert(args.begin(), {"kestrun", "--kestrun-no-init"});
    return kestrun_scheme::run([&] {
        namespace g = kestrun::global;
        namespace po = kestrun::program_option;
        int status = kestrun::cli::run(args);
        return Recorded{status, g::output_formats(), po::command_line_options(), po::command_line_code(),
                        g::init_file_name(), g::output_name(), g::dump_header_fields()};
    });
}

using Options = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST(KestrunCommandLine, RecordedOptionsAndFormats) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> formats;
        Options options;
    };
    const Case cases[] = {
        {{}, {"pdf"}, {{"backend", "pdf"}, {"gs-api", "#f"}}},
        {{"-f", "svg,svg"}, {"svg"}, {{"backend", "svg"}, {"gs-api", "#f"}}},
        {{"-fsvg,pdf"}, {"svg", "pdf"}, {{"gs-api", "#f"}}},
        {{"--pdf", "-d", "preview"}, {"pdf"}, {{"preview", "#t"}, {"gs-api", "#f"}}},
        {{"-dpreview=#f"}, {"pdf"}, {{"preview", "#f"}, {"backend", "pdf"}, {"gs-api", "#f"}}},
        {{"-dfoo=", "-dfoo=a=b", "-dno-foo", "--png", "--ps"},
         {"png", "ps"},
         {{"foo", ""}, {"foo", "a=b"}, {"no-foo", "#t"}, {"gs-api", "#f"}}},
        {{"-E"}, {"pdf"}, {{"separate-page-formats", "eps"}, {"tall-page-formats", "eps"}, {"gs-api", "#f"}}},
        {{"-O", "TeX-GS", "-Osize", "-Obogus", "-dbackend=ps"},
         {"pdf"},
         {{"music-font-encodings", "#t"}, {"gs-never-embed-fonts", "#t"}, {"music-font-encodings", "#f"},
          {"gs-never-embed-fonts", "#f"}, {"backend", "ps"}, {"gs-api", "#f"}}},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        Recorded r = record(c.args);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.status, 0) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.formats, c.formats) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.options, c.options) << ::testing::PrintToString(c.args);
        EXPECT_EQ(contains(err, "programming error: Ignoring unknown optimization key"),
                  c.args.size() > 2 && c.args[2] == "-Osize")
            << err;
    }
}

TEST(KestrunCommandLine, RecordedRunOptions) {
    Recorded r = record({"-e", "(a)", "-e(b)", "-i", "first.vd", "-ilast.vd", "-H", "title", "-Hcomposer", "-o", "out/"});
    EXPECT_EQ(r.code, "(begin (a) (b) )");
    EXPECT_EQ(r.init_file, "last.vd");
    EXPECT_EQ(r.header_fields, (std::vector<std::string>{"title", "composer"}));
    EXPECT_EQ(record({"-o", "name"}).output_name, "name");
    EXPECT_EQ(record({}).code, "(begin )");
}

TEST(KestrunCommandLine, ProgramRuns) {
    fs::path dir = fresh_dir("cli");
    write_file(dir / "song.vd", "{ c4 }\n");
    write_file(dir / "load.scm", "(display (module-name (current-module)))\n");
    fs::create_directories(dir / "empty");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> out;
        std::vector<std::string> err;
    };
    const std::string song = (dir / "song.vd").string();
    const Case cases[] = {
        {{"-e", "(display \"booted\")"}, 0, {"booted"}, {}},
        {{"-e", "(display (vd:command-line-code))", "-e", "(newline)"},
         0,
         {"(begin (display (vd:command-line-code)) (newline) )\n"},
         {}},
        {{"-dstrip-output-dir=#f", "-e", "(write (assq 'strip-output-dir (vd:command-line-options)))"},
         0,
         {"(strip-output-dir . \"#f\")"},
         {}},
        {{"--version"}, 0, {"Kestrun 2.26.0 (ViruDaza 2.26.0)\n\n"}, {}},
        {{"-h"}, 0, {"Usage: kestrun [OPTION]... FILE...\n", "Top-level directory of Kestrun's data tree:\n  '"}, {}},
        {{"-d", "help"}, 0, {"Options supported by `vd:set-option':\n\n  backend (pdf)"}, {}},
        {{"--nosuch"}, 2, {}, {": unrecognized option: `--nosuch'\n"}},
        {{"-e"}, 2, {}, {": option `-e, --evaluate' requires an argument\n"}},
        {{"--kestrun-load"}, 2, {}, {": unrecognized option: `--kestrun-load'\n"}},
        {{"missing.vd", "-o", "out"},
         1,
         {},
         {"warning: cannot find file: `missing.vd'\n", "warning: cannot find file: `-o'\n",
          "warning: cannot find file: `out'\n", "error: failed files: missing.vd -o out\n"}},
        {{"-i", "nosuch.vd", song}, 2, {}, {"warning: cannot find init file: `nosuch.vd'\n", "warning: (search path: `"}},
        {{song}, 0, {}, {"Processing `" + song + "'\n", "Parsing..."}},
        {{"-e", "(exit 258)"}, 2, {}, {}},
        {{"-e", "(exit #f)"}, 1, {}, {}},
        {{"-e", "(exit)"}, 0, {}, {}},
        {{"-e", "(car 1)"}, 1, {}, {"ERROR: In procedure car: Wrong type argument in position 1"}},
        {{"-dwarning-as-error", "-e", "(vd:warning \"odd ~a\" 1)"}, 1, {}, {"fatal error: odd 1\n"}},
        {{"-dno-warning-as-error", "-e", "(vd:warning \"odd ~a\" 1)"}, 0, {}, {"warning: odd 1\n"}},
        {{"--relocate", "-e", "1"}, 0, {}, {"warning: The --relocate option is no longer relevant.\n"}},
        {{"--kestrun-coverage"}, 0, {" of 699 vd: procedures implemented\n"}, {}},
        {{"--kestrun-load", (dir / "load.scm").string()}, 0, {"(vd)"}, {}},
        {{"--kestrun-snapshot", "missing.vd"}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        ProgramRun r = run_kestrun(c.args);
        std::string what = ::testing::PrintToString(c.args) + "\nstdout: " + r.out + "\nstderr: " + r.err;
        EXPECT_EQ(r.status, c.status) << what;
        for (const auto& part : c.out) EXPECT_TRUE(contains(r.out, part)) << part << "\n" << what;
        for (const auto& part : c.err) EXPECT_TRUE(contains(r.err, part)) << part << "\n" << what;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "") << what;
        }
    }
    fs::remove_all(dir);
}

TEST(KestrunCommandLine, DataDirectoryFromTheEnvironment) {
    fs::path dir = fresh_dir("datadir");
    {
        ScopedEnv env("KESTRUN_DATADIR", dir.string());
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-h"}}) {
            ProgramRun r = run_kestrun(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "kestrun: cannot find the data directory (set KESTRUN_DATADIR)\n");
        }
    }
    // A data tree whose library fails to load reports the error.
    write_file(dir / "scm/vd/vd.scm", "(this-is-unbound)\n");
    ScopedEnv env("KESTRUN_DATADIR", dir.string());
    ProgramRun r = run_kestrun({});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "Unbound variable: this-is-unbound")) << r.err;
    fs::remove_all(dir);
}

TEST(KestrunCommandLine, OutputDirectoryBecomesTheWorkingDirectory) {
    fs::path dir = fresh_dir("output");
    fs::create_directories(dir / "sub");
    fs::path old = fs::current_path();
    fs::current_path(dir);
    struct Case {
        std::vector<std::string> args;
        std::string cwd;
        std::string output_name;
    };
    const std::string show = "(display (getcwd)) (display \"|\") (display (vd:output-file-name-for-input-file-name \"x.vd\"))";
    const Case cases[] = {
        {{"-o", "sub/name.pdf", "-e", show}, (dir / "sub").string(), "name.pdf"},
        {{"-o", "sub", "-e", show}, (dir / "sub").string(), ""},
        {{"-o", "name", "-e", show}, dir.string(), "name"},
    };
    for (const Case& c : cases) {
        ProgramRun r = run_kestrun(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.cwd + "|" + c.output_name) << ::testing::PrintToString(c.args);
    }
    ProgramRun r = run_kestrun({"-o", "nowhere/x.pdf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "fatal error: unable to change directory to: `nowhere'")) << r.err;
    fs::current_path(old);
    fs::remove_all(dir);
}
