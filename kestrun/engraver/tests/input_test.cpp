// Source texts, locations, quoted context and file names.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/file_name.hpp"
#include "engraver/input.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"

using kestrun::engine_test::on_engine;
using kestrun::file_name::FileName;
using kestrun::input::Input;
using kestrun::input::PositionCounts;
using kestrun::input::SourceFile;

TEST(KestrunSourceFile, CountsAndQuotes) {
    struct Case {
        std::size_t position;
        PositionCounts counts;
        const char* quote;
    };
    // "ab\n\tx\xc3\xa9y\n"; the tab is at 3, x at 4, the two-byte e at 5, y at 7.
    const Case cases[] = {
        {0, {1, 0, 0, 0}, "\nab"},
        {2, {1, 2, 2, 2}, "ab\n  "},            // the newline belongs to the line it ends
        {3, {2, 0, 0, 0}, "\n\tx\xc3\xa9y"},   // just after it: the next line, column 0
        {4, {2, 1, 8, 1}, "\t\n        x\xc3\xa9y"}, // after a tab: column 8, one character
        {7, {2, 3, 10, 4}, "\tx\xc3\xa9\n          y"},
        {9, {3, 4, 11, 5}, "\tx\xc3\xa9y\n           "}, // the text's end quotes the last line
        {10, {0, 0, 0, 0}, " (position unknown)"},
    };
    on_engine([&] {
        SourceFile* f = SourceFile::from_data("t.vd", "ab\n\tx\xc3\xa9y\n");
        for (const Case& c : cases) {
            EXPECT_EQ(f->get_counts(c.position), c.counts) << c.position;
            EXPECT_EQ(f->quote_input(c.position), c.quote) << c.position;
        }
        return 0;
    });
}

TEST(KestrunInput, LocationsAndDiagnostics) {
    auto out = on_engine([] {
        SourceFile* f = SourceFile::from_data("song.vd", "\\relative {\n  c4\nabcdefg\n");
        Input at_e(f, 21, 22);
        Input none;
        std::vector<std::string> r;
        r.push_back(at_e.location_string());
        r.push_back(std::to_string(at_e.line_number()));
        r.push_back(none.location_string());
        ::testing::internal::CaptureStderr();
        at_e.warning("bad note");
        none.warning("nowhere");
        r.push_back(::testing::internal::GetCapturedStderr());
        return r;
    });
    EXPECT_EQ(out[0], "song.vd:3:5");
    EXPECT_EQ(out[1], "3");
    EXPECT_EQ(out[2], " (position unknown)");
    EXPECT_EQ(out[3], "song.vd:3:5: warning: bad note\nabcd\n    efg\nwarning: nowhere\n");
}

TEST(KestrunInput, EqualityAndPrimitives) {
    auto out = on_engine([] {
        namespace ev = kestrun_scheme::eval;
        SourceFile* f = SourceFile::from_data("song.vd", "ab\n\tcd\n");
        SourceFile* twin = SourceFile::from_data("song.vd", "ab\n\tcd\n");
        Input in(f, 4, 6);
        std::vector<std::string> r;
        r.push_back(std::to_string(in.equal(Input(f, 4, 6).to_value())) + std::to_string(in.equal(Input(twin, 4, 6).to_value())));
        auto call = [](std::string_view prim, std::vector<kestrun_scheme::value::Value> args) {
            kestrun_scheme::value::Value p = kestrun_scheme::module::core_ref(prim);
            kestrun_scheme::value::Value v = ev::apply(p, args.data(), args.size());
            if (v.failed()) {
                auto [k, a] = kestrun_scheme::error::pending();
                return "ERROR " + kestrun_scheme::error::describe(k, a);
            }
            return kestrun_scheme::printer::write_string(v);
        };
        using kestrun_scheme::value::Value;
        r.push_back(call("vd:input-file-line-char-column", {in.to_value()}));
        r.push_back(call("vd:input-both-locations", {in.to_value()}));
        r.push_back(call("vd:input-file-line-char-column", {Input().to_value()}));
        r.push_back(call("vd:input-both-locations", {Input(f, 1, 99).to_value()}));
        r.push_back(call("vd:input-location?", {in.to_value()}) + call("vd:source-file?", {f->self}) +
                    call("vd:input-location?", {f->self}));
        r.push_back(call("vd:input-warning", {Value::fixnum(1), Value::str("x")}));
        r.push_back(call("vd:input-warning", {in.to_value(), Value::fixnum(2)}));
        ::testing::internal::CaptureStderr();
        call("vd:input-warning", {in.to_value(), Value::str("odd ~a"), Value::fixnum(7)});
        r.push_back(::testing::internal::GetCapturedStderr());
        r.push_back(kestrun_scheme::printer::write_string(in.to_value()) + " " +
                    kestrun_scheme::printer::write_string(f->self));
        return r;
    });
    EXPECT_EQ(out[0], "10");
    EXPECT_EQ(out[1], "(\"song.vd\" 2 1 8)");
    EXPECT_EQ(out[2], "(\"song.vd\" 2 8 2 10)");
    EXPECT_EQ(out[3], "(\"\" 0 0 0)");
    EXPECT_EQ(out[4], "(\"song.vd\" 1 1 0 0)");
    EXPECT_EQ(out[5], "#t#t#f");
    EXPECT_EQ(out[6], "ERROR In procedure vd:input-warning: Wrong type argument in position 1 (expecting Input): 1");
    EXPECT_EQ(out[7], "ERROR In procedure vd:input-warning: Wrong type argument in position 2 (expecting string): 2");
    EXPECT_EQ(out[8], "song.vd:2:9: warning: odd 7\n\t\n        cd\n");
    EXPECT_EQ(out[9], "#<location song.vd:2:9> #<Source_file song.vd >");
}

TEST(KestrunInput, UnreadableFilesGiveEmptyTextAfterAWarning) {
    auto out = on_engine([] {
        ::testing::internal::CaptureStderr();
        SourceFile* f = SourceFile::open("/nonexistent/song.vd");
        std::string err = ::testing::internal::GetCapturedStderr();
        return std::make_pair(f->data, err);
    });
    EXPECT_EQ(out.first, "");
    EXPECT_EQ(out.second, "warning: cannot open file: `/nonexistent/song.vd'\n");
}

TEST(KestrunFileName, ParsingAndDisplay) {
    struct Case {
        const char* text;
        const char* dir;
        const char* base;
        const char* ext;
        bool absolute;
        const char* display;
    };
    const Case cases[] = {
        {"a/b.vd", "a", "b", "vd", false, "a/b.vd"},
        {"/x", "", "x", "", true, "/x"},
        {"a/..", "a/..", "", "", false, "a/.."},
        {".", ".", "", "", false, "."},
        {".bashrc", "", "", "bashrc", false, ".bashrc"},
        {"a.b.c", "", "a.b", "c", false, "a.b.c"},
        {"out/", "out", "", "", false, "out"},
        {"/..", "/..", "", "", true, "/.."},
        {"sub/name.pdf", "sub", "name", "pdf", false, "sub/name.pdf"},
    };
    for (const Case& c : cases) {
        FileName f(c.text);
        EXPECT_EQ(f.dir, c.dir) << c.text;
        EXPECT_EQ(f.base, c.base) << c.text;
        EXPECT_EQ(f.ext, c.ext) << c.text;
        EXPECT_EQ(f.is_absolute, c.absolute) << c.text;
        EXPECT_EQ(f.to_string(), c.display) << c.text;
    }
    EXPECT_EQ(FileName("/x").dir_part(), "/");
    EXPECT_EQ(FileName("sub/b.vd").absolute("/home/u").to_string(), "/home/u/sub/b.vd");
    EXPECT_EQ(FileName("/abs/b.vd").absolute("/home/u").to_string(), "/abs/b.vd");
}
