#include "engraver/boot.hpp"

#include <cstdlib>

#include "engraver/file_path.hpp"
#include "engraver/program_option.hpp"
#include "engraver/vd.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/utf8.hpp"

#ifndef KESTRUN_BUILD_DATADIR
#define KESTRUN_BUILD_DATADIR ""
#endif

namespace kestrun::boot {

namespace fs = std::filesystem;
namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;

namespace {

bool holds_library(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "scm/vd/vd.scm", ec);
}

} // namespace

std::string path_text(const fs::path& p) { return kestrun_scheme::utf8::repair(p.native()); }

std::optional<fs::path> data_dir() {
    if (const char* env = std::getenv("KESTRUN_DATADIR")) {
        fs::path d(env);
        if (holds_library(d)) return d;
        return std::nullopt;
    }
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path() && exe.parent_path().has_parent_path()) {
        fs::path d = exe.parent_path().parent_path() / "share/kestrun";
        if (holds_library(d)) return d;
    }
    fs::path built(KESTRUN_BUILD_DATADIR);
    if (!built.empty() && holds_library(built)) {
        fs::path c = fs::canonical(built, ec);
        if (!ec) return c;
    }
    return std::nullopt;
}

bool init_engine(const fs::path& data_dir) {
    std::string text = path_text(data_dir);
    program_option::set_data_dir(text);
    file_path::setup(text);
    vd::register_primitives();
    mod::defvar("%kestrun-datadir", val::Value::str(text));
    kestrun_scheme::eval::set_load_path({path_text(data_dir / "scm")});
    return true;
}

bool init(const fs::path& data_dir) {
    init_engine(data_dir);
    val::Value vd = mod::define_module(val::Value::list({val::intern("vd")}));
    val::Value previous = mod::set_current_module(vd);
    bool ok = true;
    if (auto found = kestrun_scheme::eval::search_load_path("vd/vd")) {
        ok = !kestrun_scheme::eval::load_file(*found).failed();
    } else {
        kestrun_scheme::error::misc("kestrun", "cannot find vd/vd.scm in ~S", {val::Value::str(path_text(data_dir))});
        ok = false;
    }
    mod::set_current_module(previous);
    return ok;
}

} // namespace kestrun::boot
