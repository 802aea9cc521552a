// The file search path.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/file_path.hpp"

namespace fs = std::filesystem;
namespace fp = kestrun::file_path;
using kestrun::engine_test::fresh_dir;
using kestrun::engine_test::write_file;

TEST(KestrunFilePath, SetupOrder) {
    auto text = kestrun_scheme::run([] {
        fp::append_search_dir("a");
        fp::append_search_dir("b");
        fp::setup("/d");
        fp::setup("/other"); // a second setup changes nothing
        return fp::to_string();
    });
    EXPECT_EQ(text, "/d/vd:/d/ps:/d/scm:/d/fonts/otf/:/d/fonts/svg/:a:b:");
}

TEST(KestrunFilePath, Find) {
    fs::path dir = fresh_dir("filepath");
    write_file(dir / "one/x.vd", "");
    write_file(dir / "two/shared.vd", "");
    fs::create_directories(dir / "one/shared.vd"); // a directory of that name comes first
    write_file(dir / "two/sub/deep.vd", "");
    write_file(dir / "cwd/local.vd", "");
    write_file(dir / "two/abs.vd", "");
    fs::path old = fs::current_path();
    fs::current_path(dir / "cwd");
    auto results = kestrun_scheme::run([&] {
        fp::append_search_dir((dir / "one").string());
        fp::append_search_dir((dir / "two").string() + "/");
        fp::append_search_dir("");
        std::vector<std::string> r;
        for (const char* name : {"x.vd", "shared.vd", "sub/deep.vd", "local.vd", "missing.vd", "-", ""})
            r.push_back(fp::find(name));
        r.push_back(fp::find((dir / "abs.vd").string())); // absolute names are not searched
        r.push_back(fp::find_with_extensions("x", {"", "vd"}));
        r.push_back(fp::find_with_extensions("-", {"vd"}));
        r.push_back(fp::find_with_extensions("x", {}));
        return r;
    });
    fs::current_path(old);
    const std::vector<std::string> expected = {
        (dir / "one/x.vd").string(), (dir / "two/shared.vd").string(), (dir / "two/sub/deep.vd").string(),
        "local.vd", "", "-", "", "", (dir / "one/x.vd").string(), "-", ""};
    EXPECT_EQ(results, expected);
    fs::remove_all(dir);
}
