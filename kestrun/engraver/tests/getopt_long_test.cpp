// Parsing the command line against the engraver's option table, and the
// help text of that table.

#include <gtest/gtest.h>

#include "engraver/cli.hpp"
#include "engraver/getopt_long.hpp"
#include "scheme/utf8.hpp"

using namespace kestrun::getopt_long;

namespace {

// Every step of a walk over the arguments (after a program name), as
// "long=value", "long" or "error: text", then "end@index".
std::vector<std::string> walk(std::vector<std::string> args) {
    args.insert(args.begin(), "kestrun");
    std::vector<std::u32string> chars;
    for (const auto& a : args) chars.push_back(kestrun_scheme::utf8::decode(a));
    GetoptLong g(chars, kestrun::cli::option_table());
    std::vector<std::string> out;
    while (true) {
        Step s = g.next_option();
        if (std::holds_alternative<EndOfOptions>(s)) {
            out.push_back("end@" + std::to_string(g.index));
            return out;
        }
        if (auto* e = std::get_if<OptionError>(&s)) {
            out.push_back("error: " + e->message());
            return out;
        }
        auto& f = std::get<FoundOption>(s);
        out.push_back(std::string(*f.option->long_name) + (f.value ? "=" + *f.value : ""));
    }
}

using Steps = std::vector<std::string>;

} // namespace

TEST(KestrunGetoptLong, Walks) {
    struct Case {
        std::vector<std::string> args;
        Steps steps;
    };
    const Case cases[] = {
        {{"--verb"}, {"verbose", "end@2"}},
        {{"--e"}, {"eps", "end@2"}}, // eps comes before evaluate
        {{"--d=x"}, {"define-default=x", "end@2"}},
        {{"--help=1"}, {"error: option `-h, --help' does not allow an argument"}},
        {{"-o"}, {"error: option `-o, --output' requires an argument"}},
        {{"--output"}, {"error: option `-o, --output' requires an argument"}},
        {{"-dfoo"}, {"define-default=foo", "end@2"}},
        {{"-d", "foo"}, {"define-default=foo", "end@3"}},
        {{"-d", "-x"}, {"define-default=-x", "end@3"}},
        {{"-sV", "f.vd"}, {"silent", "verbose", "end@2"}},
        {{"-z"}, {"error: unrecognized option: `-z'"}},
        {{"--nosuch=1"}, {"error: unrecognized option: `--nosuch=1'"}},
        {{"--output="}, {"output=", "end@2"}},
        {{"", "-s", "", "x"}, {"silent", "end@4"}},
        {{"-", "-s"}, {"end@1"}},
        {{"--", "-s"}, {"end@1"}},
        {{"file.vd", "-s"}, {"end@1"}},
        {{"-ofile", "-e", "(a)", "b"}, {"output=file", "evaluate=(a)", "end@4"}},
    };
    for (const Case& c : cases) EXPECT_EQ(walk(c.args), c.steps) << ::testing::PrintToString(c.args);
}

TEST(KestrunGetoptLong, HelpTextOfTheEngraversTable) {
    std::string help = table_string(kestrun::cli::option_table());
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 31);
    EXPECT_NE(help.find("  -O, --pspdfopt=KEY               set ps/pdf optimization to KEY, which is\n"
                        "                                     either 'size' (default), 'TeX', or\n"
                        "                                     'TeX-GS'\n"
                        "  -d, --define-default=SYM[=VAL]   set Scheme option SYM to VAL (default:\n"
                        "                                     '#t')\n"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("      --relocate                   (ignored)\n"), std::string::npos) << help;
    EXPECT_EQ(table_string({}), "");
}
