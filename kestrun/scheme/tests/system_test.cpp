// File, directory, path, environment and process primitives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "scheme/prims/system.hpp"
#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

namespace {

// A fresh folder under the temporary directory, removed afterwards.
struct TempFolder {
    std::string path;
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "scheme-system-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Cases with placeholders replaced; the texts live as long as the object.
struct Substituted {
    std::deque<std::string> texts;
    std::vector<Case> cases;
    Substituted(const std::vector<Case>& in, const std::vector<std::pair<std::string, std::string>>& subs) {
        for (const Case& c : in) {
            std::string t = c.text, e = c.expected;
            for (const auto& [from, to] : subs) {
                t = replace_all(t, from, to);
                e = replace_all(e, from, to);
            }
            texts.push_back(t);
            texts.push_back(e);
            cases.push_back({texts[texts.size() - 2].c_str(), texts.back().c_str()});
        }
    }
};

} // namespace

TEST(SystemPrims, PathText) {
    std::vector<Case> cases = {
        {"(basename \"/\")", "\"/\""},
        {"(basename \"//\")", "\"/\""},
        {"(basename \"///\")", "\"\""},
        {"(basename \"\")", "\"\""},
        {"(basename \"a/b/\")", "\"b/\""},
        {"(basename \"dir/file.vd\" \".vd\")", "\"file\""},
        {"(basename \".vd\" \".vd\")", "\".vd\""},
        {"(basename \"a\" 'x)", "ERROR wrong-type-arg: In procedure basename: Wrong type argument in position 2 (expecting string): x"},
        {"(dirname \"a\")", "\".\""},
        {"(dirname \"\")", "\".\""},
        {"(dirname \"/a\")", "\"/\""},
        {"(dirname \"//a\")", "\"/\""},
        {"(dirname \"a/b/\")", "\"a\""},
        {"(dirname \"/a/b\")", "\"/a\""},
        {"(dirname \"///\")", "\"/\""},
        {"(parse-path \"a::b\")", "(\"a\" \"\" \"b\")"},
        {"(parse-path \"\")", "(\"\")"},
        {"(parse-path #f)", "()"},
        {"(parse-path #f '(t))", "(t)"},
        {"(parse-path \"a\" '(\"x\"))", "(\"a\" \"x\")"},
        {"(absolute-file-name? \"/x\")", "#t"},
        {"(absolute-file-name? \"x\")", "#f"},
        {"(file-name-separator? #\\/)", "#t"},
        {"(file-name-separator? \"/\")", "#f"},
        {"file-name-separator-string", "\"/\""},
    };
    EXPECT_CASES(cases);
}

TEST(SystemPrims, FilesAndDirectoriesInATemporaryFolder) {
    TempFolder dir;
    std::ofstream(dir.path + "/b.txt") << std::string(1000, 'x');
    std::vector<Case> cases = {
        {"(define d \"DIR\")", "#<unspecified>"},
        {"(file-exists? (string-append d \"/b.txt\"))", "#t"},
        {"(file-exists? (string-append d \"/none\"))", "#f"},
        {"(access? (string-append d \"/none\") W_OK)", "#f"},
        {"(file-is-directory? d)", "#t"},
        {"(file-is-directory? (string-append d \"/b.txt\"))", "#f"},
        {"(define st (stat (string-append d \"/b.txt\")))", "#<unspecified>"},
        {"(list (stat:type st) (stat:size st) (vector-ref st 11) (vector-ref st 12) (vector-length st))",
         "(regular 1000 4096 2 15)"},
        {"(<= 0 (stat:perms st) 4095)", "#t"},
        {"(stat:type (stat \"/\"))", "directory"},
        {"(stat (string-append d \"/none\") #f)", "#f"},
        {"(stat (string-append d \"/none\"))",
         "ERROR system-error: In procedure stat: No such file or directory: \"DIR/none\""},
        {"(system-error-errno (catch #t (lambda () (stat (string-append d \"/none\"))) (lambda args args)))", "2"},
        {"(system-error-errno '(a b c d (2)))", "2"},
        {"(system-error-errno '(a b))", "0"},
        {"(stat:dev #())", "ERROR wrong-type-arg: In procedure stat:dev: Wrong type argument in position 1: #()"},
        {"(copy-file (string-append d \"/b.txt\") (string-append d \"/c.txt\"))", "#<unspecified>"},
        {"(stat:size (stat (string-append d \"/c.txt\")))", "1000"},
        {"(rename-file (string-append d \"/c.txt\") (string-append d \"/a.txt\"))", "#<unspecified>"},
        {"(copy-file (string-append d \"/none\") (string-append d \"/x\"))",
         "ERROR system-error: In procedure copy-file: No such file or directory: \"DIR/none\""},
        {"(mkdir (string-append d \"/sub\"))", "#<unspecified>"},
        {"(mkdir (string-append d \"/sub\"))",
         "ERROR system-error: In procedure mkdir: File exists: \"DIR/sub\""},
        {"(define s (opendir d))", "#<unspecified>"},
        {"(let loop ((acc '())) (let ((n (readdir s))) (if (eof-object? n) (reverse acc) (loop (cons n acc)))))",
         "(\".\" \"..\" \"a.txt\" \"b.txt\" \"sub\")"},
        {"(readdir s)", "#<eof>"},
        {"(readdir s)", "#<eof>"},
        {"(readdir 'x)", "ERROR wrong-type-arg: In procedure readdir: Wrong type argument in position 1: x"},
        {"(closedir s)", "#<unspecified>"},
        {"(scandir d)", "(\".\" \"..\" \"a.txt\" \"b.txt\" \"sub\")"},
        {"(scandir d (lambda (n) (string=? n \"a.txt\")))", "(\"a.txt\")"},
        {"(scandir d (lambda (n) #f))", "()"},
        {"(scandir (string-append d \"/none\"))", "#f"},
        {"(canonicalize-path (string-append d \"/sub/..\"))", "\"CANON\""},
        {"(delete-file (string-append d \"/a.txt\"))", "#<unspecified>"},
        {"(rmdir (string-append d \"/sub\"))", "#<unspecified>"},
        {"(scandir d)", "(\".\" \"..\" \"b.txt\")"},
        {"(delete-file (string-append d \"/a.txt\"))",
         "ERROR system-error: In procedure delete-file: No such file or directory: \"DIR/a.txt\""},
        {"(file-exists? (string-append d \"/b.txt\" (string #\\nul) \"x\"))", "#f"},
        {"(delete-file (string-append d \"/b.txt\" (string #\\nul)))",
         "ERROR system-error: In procedure delete-file: Invalid argument: \"DIR/b.txt\\x00\""},
        {"(file-exists? (string-append d \"/b.txt\"))", "#t"},
        {"(delete-file 5)",
         "ERROR wrong-type-arg: In procedure delete-file: Wrong type argument in position 1 (expecting string): 5"},
    };
    Substituted sub(cases, {{"DIR", dir.path}, {"CANON", std::filesystem::canonical(dir.path).string()}});
    EXPECT_CASES_USING("(kscheme ftw)", sub.cases);
}

TEST(SystemPrims, LstatSeesTheLinkItself) {
    TempFolder dir;
    std::ofstream(dir.path + "/target") << "t";
    std::filesystem::create_symlink(dir.path + "/target", dir.path + "/link");
    auto r = run([&] {
        return scheme_test::outcome("(list (stat:type (lstat \"" + dir.path + "/link\")) (stat:type (stat \"" +
                                    dir.path + "/link\")))");
    });
    EXPECT_EQ(r, "(symlink regular)");
}

TEST(SystemPrims, EnvironmentAndWorkingDirectory) {
    TempFolder dir;
    std::string before = std::filesystem::current_path().string();
    std::vector<Case> cases = {
        {"(setenv \"KESTRUN_TEST_X\" \"1\")", "#<unspecified>"},
        {"(getenv \"KESTRUN_TEST_X\")", "\"1\""},
        {"(and (member \"KESTRUN_TEST_X=1\" (environ)) #t)", "#t"},
        {"(setenv \"KESTRUN_TEST_X\" #f)", "#<unspecified>"},
        {"(getenv \"KESTRUN_TEST_X\")", "#f"},
        {"(setenv \"KESTRUN_TEST_X\" \"2\")", "#<unspecified>"},
        {"(unsetenv \"KESTRUN_TEST_X\")", "#<unspecified>"},
        {"(getenv \"KESTRUN_TEST_X\")", "#f"},
        {"(setenv \"A=B\" \"1\")", "ERROR system-error: In procedure setenv: Invalid argument"},
        {"(getenv 'x)", "ERROR wrong-type-arg: In procedure getenv: Wrong type argument in position 1 (expecting string): x"},
        {"(define here (getcwd))", "#<unspecified>"},
        {"(chdir \"DIR\")", "#<unspecified>"},
        {"(getcwd)", "\"CANON\""},
        {"(chdir \"DIR/none\")", "ERROR system-error: In procedure chdir: No such file or directory: \"DIR/none\""},
        {"(chdir here)", "#<unspecified>"},
        {"(string=? (getcwd) here)", "#t"},
    };
    Substituted sub(cases, {{"DIR", dir.path}, {"CANON", std::filesystem::canonical(dir.path).string()}});
    EXPECT_CASES(sub.cases);
    EXPECT_EQ(std::filesystem::current_path().string(), before);
}

TEST(SystemPrims, ProcessHostAndVersion) {
    std::vector<Case> cases = {
        {"(command-line)", "(\"kestrun\")"},
        {"(program-arguments)", "(\"kestrun\")"},
        {"(version)", "\"3.0.10\""},
        {"(list (major-version) (minor-version) (micro-version) (effective-version))", "(\"3\" \"0\" \"10\" \"3.0\")"},
        {"(gethostname)", "\"localhost\""},
        {"(uname)", "#(\"Darwin\" \"localhost\" \"\" \"\" \"x86_64\")"},
        {"(utsname:machine (uname))", "\"x86_64\""},
        {"(provided? 'threads)", "#f"},
        {"(list (provide 'x) (debug-enable 'a 'b) (debug-disable))", "(#<unspecified> #<unspecified> #<unspecified>)"},
        {"(integer? (getpid))", "#t"},
        {"(list R_OK W_OK X_OK F_OK ENOENT EEXIST EACCES ENOTDIR EISDIR)", "(4 2 1 0 2 17 13 20 21)"},
        {"(list O_RDONLY O_WRONLY O_RDWR O_CREAT O_EXCL O_TRUNC O_APPEND)", "(0 1 2 512 2048 1024 8)"},
        {"(set! %command-line '(\"a\" \"b\"))", "#<unspecified>"},
        {"(command-line)", "(\"a\" \"b\")"},
    };
    EXPECT_CASES(cases);
}

TEST(SystemPrims, OpenFlagsMapToTheSystemsValues) {
    using prims::system::system_open_flags;
    EXPECT_EQ(system_open_flags(0), O_RDONLY);
    EXPECT_EQ(system_open_flags(1 | 512 | 1024), O_WRONLY | O_CREAT | O_TRUNC);
    EXPECT_EQ(system_open_flags(2 | 2048 | 512), O_RDWR | O_CREAT | O_EXCL);
    EXPECT_EQ(system_open_flags(1 | 8), O_WRONLY | O_APPEND);
}

TEST(SystemPrims, WarnWritesOneLineToTheErrorPort) {
    testing::internal::CaptureStderr();
    auto r = run([] { return scheme_test::outcome("(warn \"low\" 'on #\\a 3) (warn)"); });
    EXPECT_EQ(r, "#<unspecified>");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "low on a 3\n\n");
}

TEST(SystemPrims, LossyTextReplacesInvalidSequences) {
    using prims::system::lossy_text;
    EXPECT_EQ(lossy_text("abc"), "abc");
    EXPECT_EQ(lossy_text("a\xff" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(lossy_text("\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(lossy_text("\xE2\x82"), "\xEF\xBF\xBD");
}

TEST(SystemPrims, BacktraceWritesTheActiveFrames) {
    testing::internal::CaptureStderr();
    auto r = run([] { return scheme_test::outcome("(define (inner) (backtrace) 1) (define (outer) (+ (inner) 1)) (outer)"); });
    EXPECT_EQ(r, "2");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "  inner\n  outer\n");
}
