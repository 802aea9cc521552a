// Finding the data tree, the engine boot, the stand-by procedures of the
// catalogue and the full boot.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/boot.hpp"
#include "engraver/scm.hpp"
#include "engraver/vd.hpp"
#include "scheme/module.hpp"

namespace fs = std::filesystem;
using kestrun::engine_test::fresh_dir;
using kestrun::engine_test::ScopedEnv;
using kestrun::engine_test::write_file;
using kestrun_scheme::scheme_test::outcome;

TEST(KestrunDataDirectory, FromTheEnvironment) {
    fs::path dir = fresh_dir("boot");
    write_file(dir / "good/scm/vd/vd.scm", "");
    fs::create_directories(dir / "dirlib/scm/vd/vd.scm");
    fs::path old = fs::current_path();
    fs::current_path(dir);
    auto found = [] {
        auto d = kestrun::boot::data_dir();
        return d ? "[" + d->string() + "]" : std::string("none");
    };
    struct Case {
        std::string value;
        std::string found;
    };
    const Case cases[] = {
        {(dir / "good").string(), "[" + (dir / "good").string() + "]"},
        {"good", "[good]"}, // kept as given, not made absolute
        {(dir / "dirlib").string(), "none"},
        {(dir / "missing").string(), "none"}, // even though the build tree has one
        {"", "none"},
    };
    for (const Case& c : cases) {
        ScopedEnv env("KESTRUN_DATADIR", c.value);
        EXPECT_EQ(found(), c.found) << c.value;
    }
    write_file(dir / "scm/vd/vd.scm", "");
    {
        ScopedEnv env("KESTRUN_DATADIR", "");
        EXPECT_EQ(found(), "[]"); // the empty path: the working directory
    }
    fs::current_path(old);
    fs::remove_all(dir);
}

TEST(KestrunDataDirectory, BesideTheProgramThroughLinks) {
    fs::path dir = fresh_dir("beside");
    ScopedEnv env("KESTRUN_DATADIR", std::nullopt);
    // A link to the program finds the tree beside the program itself.
    fs::create_directories(dir / "linked/bin");
    fs::create_symlink(KESTRUN_EXECUTABLE, dir / "linked/bin/kestrun");
    auto r = kestrun::general::run_child((dir / "linked/bin/kestrun").string(), {"-e", "(display %kestrun-datadir)"});
    EXPECT_EQ(r.out, (fs::canonical(KESTRUN_EXECUTABLE).parent_path().parent_path() / "share/kestrun").string());
    // A copy of the program finds the tree beside the copy.
    fs::create_directories(dir / "copy/bin");
    fs::copy_file(KESTRUN_EXECUTABLE, dir / "copy/bin/kestrun");
    write_file(dir / "copy/share/kestrun/scm/vd/vd.scm", "(define (virudaza-main files) (display \"other tree\"))\n");
    r = kestrun::general::run_child((dir / "copy/bin/kestrun").string(), {});
    EXPECT_EQ(r.out, "other tree");
    fs::remove_all(dir);
}

TEST(KestrunBoot, EngineBootBindsTheCatalogue) {
    ScopedEnv skip("KESTRUN_SKIP", "vd:skyline-height,,vd:skyline?,vd:format,vd:grob-object");
    auto out = kestrun_scheme::run([] {
        kestrun_scheme::value::Value before = kestrun_scheme::module::current_module();
        kestrun::boot::init_engine(kestrun::engine_test::source_data_dir());
        std::vector<std::string> r;
        for (const char* text : {
                 "(vd:skyline-height 1 4)",  // skipped: a no-op
                 "(vd:translator-context 1)", // not implemented yet
                 "(list (vd:skyline? 1) (vd:grob? 1 2 3) (vd:grob?))", // predicates answer #f
                 "(vd:grob-object 1 2)",     // a setter row, not on the skip list's table
                 "(set! (vd:grob-property 1 'x) 2)",
                 "(vd:stem::calc-length 1)",
                 "(procedure-with-setter? vd:music-property)",
                 "(vd:format \"~a\" 1)",
                 "(and (string? %kestrun-datadir) (equal? %load-path (list (string-append %kestrun-datadir \"/scm\"))))",
             })
            r.push_back(outcome(text));
        r.push_back(kestrun_scheme::module::current_module() == before ? "same module" : "module changed");
        return r;
    });
    EXPECT_EQ(out[0], "#<unspecified>");
    EXPECT_EQ(out[1], "ERROR misc-error: In procedure vd:translator-context: this primitive is not implemented yet "
                      "(it belongs to the translator unit)");
    EXPECT_EQ(out[2], "(#f #f #f)");
    EXPECT_EQ(out[3].rfind("ERROR misc-error: In procedure vd:grob-object: this primitive is not implemented", 0), 0u);
    EXPECT_EQ(out[4].rfind("ERROR misc-error: In procedure vd:grob-property: this primitive is not implemented", 0), 0u);
    EXPECT_EQ(out[5].rfind("ERROR misc-error: In procedure vd:stem::calc-length:", 0), 0u);
    EXPECT_EQ(out[6], "#t");
    EXPECT_EQ(out[7], "\"1\"");
    EXPECT_EQ(out[8], "#t");
    EXPECT_EQ(out[9], "same module");
}

TEST(KestrunBoot, CatalogueCounts) {
    auto all = kestrun::vd::all_procedures();
    EXPECT_EQ(all.size(), 699u);
    EXPECT_EQ(all.front().first, "vd:add-context-mod");
    EXPECT_EQ(all[402].first, "vd:accidental-interface::height");
    EXPECT_EQ(all.back().first, "vd:volta-specced-music-iterator::constructor");
    EXPECT_EQ(kestrun::vd::type_predicate_rows().size(), 36u);
    auto counts = kestrun_scheme::run([] {
        std::size_t before = kestrun::vd::unimplemented().size();
        kestrun::boot::init_engine(kestrun::engine_test::source_data_dir());
        return std::make_pair(before, kestrun::vd::unimplemented().size() + kestrun::vd::implemented().size());
    });
    EXPECT_EQ(counts.first, 699u);  // nothing recorded before the boot
    EXPECT_EQ(counts.second, 699u); // afterwards every name is one or the other
}

TEST(KestrunBoot, DataDirectoryTextReplacesInvalidBytes) {
    fs::path dir = fresh_dir("bytes") / "d\xff";
    write_file(dir / "scm/vd/vd.scm", "");
    auto text = kestrun_scheme::run([&] {
        kestrun::boot::init_engine(dir);
        return outcome("%kestrun-datadir");
    });
    EXPECT_NE(text.find("d\xef\xbf\xbd\""), std::string::npos) << text;
    fs::remove_all(dir.parent_path());
}

TEST(KestrunBoot, FullBootLoadsTheLibraryIntoVd) {
    fs::path dir = fresh_dir("fullboot");
    fs::create_directories(dir / "scm");
    auto out = kestrun_scheme::run([&] {
        std::vector<std::string> r;
        kestrun_scheme::value::Value before = kestrun_scheme::module::current_module();
        bool ok = kestrun::boot::init(dir);
        auto [key, args] = kestrun_scheme::error::pending();
        r.push_back(std::string(ok ? "ok" : "failed") + " " + kestrun_scheme::error::describe(key, args));
        r.push_back(kestrun_scheme::module::current_module() == before ? "same module" : "module changed");
        return r;
    });
    EXPECT_EQ(out[0], "failed In procedure kestrun: cannot find vd/vd.scm in \"" + dir.string() + "\"");
    EXPECT_EQ(out[1], "same module");
    auto booted = kestrun_scheme::run([] {
        bool ok = kestrun::boot::init(kestrun::engine_test::source_data_dir());
        std::string text = std::string(ok ? "ok " : "failed ") +
                           outcome("(list (procedure? (module-ref (resolve-module '(vd)) 'virudaza-main)) (defined? "
                                   "'virudaza-main))");
        // The parser fluid of (vd) is read as a fluid; a plain variable is not one.
        outcome("(fluid-set! (@ (vd) %parser) 'parsing)");
        text += " " + kestrun_scheme::printer::write_string(kestrun::scm::vd_fluid("%parser")) + " " +
                kestrun_scheme::printer::write_string(kestrun::scm::vd_fluid("virudaza-main"));
        return text;
    });
    EXPECT_EQ(booted, "ok (#t #f) parsing #f");
    fs::remove_all(dir);
}
