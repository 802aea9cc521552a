#include "engraver/cli.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engraver/boot.hpp"
#include "engraver/file_name.hpp"
#include "engraver/file_path.hpp"
#include "engraver/general.hpp"
#include "engraver/global.hpp"
#include "engraver/program_option.hpp"
#include "engraver/scm.hpp"
#include "engraver/time_tracer.hpp"
#include "engraver/vd.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/lib.hpp"
#include "scheme/module.hpp"
#include "scheme/port.hpp"
#include "scheme/printer.hpp"
#include "scheme/utf8.hpp"

namespace kestrun::cli {

namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;
using getopt_long::LongOption;
using getopt_long::NO_SHORT_NAME;
using val::Value;

namespace {

constexpr LongOption OPTIONS[] = {
    {"dump FORMAT,...  Also as separate options:", "FORMATs", "formats", U'f'},
    {"generate PDF files (default)", std::nullopt, "pdf", NO_SHORT_NAME},
    {"generate SVG files ", std::nullopt, "svg", NO_SHORT_NAME},
    {"generate PNG files ", std::nullopt, "png", NO_SHORT_NAME},
    {"generate PostScript files", std::nullopt, "ps", NO_SHORT_NAME},
    {"generate Encapsulated PostScript files", std::nullopt, "eps", U'E'},
    {"set ps/pdf optimization to KEY, which is\neither 'size' (default), 'TeX', or\n'TeX-GS'", "KEY", "pspdfopt", U'O'},
    {"set Scheme option SYM to VAL (default:\n'#t')", "SYM[=VAL]", "define-default", U'd'},
    {"set Scheme option SYM to '#f'", "no-SYM", "define-default", U'd'},
    {"show help for Scheme options", "help", "define-default", U'd'},
    {"evaluate scheme code", "EXPR", "evaluate", U'e'},
    {"show this help and exit", std::nullopt, "help", U'h'},
    {"dump \\header field FIELD to file named\nBASENAME.FIELD", "FIELD", "header", U'H'},
    {"append DIR to search path", "DIR", "include", U'I'},
    {"use FILE as init file", "FILE", "init", U'i'},
    {"print log messages according to LOGLEVEL,\nwhich is either NONE, ERROR, WARN,\nBASIC, PROGRESS, INFO "
     "(default), or DEBUG",
     "LOGLEVEL", "loglevel", U'l'},
    {"write output to FILE (suffix will be added)\nor to FOLDER, in which case the file name\nwill be taken from "
     "the input file.",
     "FILE", "output", U'o'},
    {"(ignored)", std::nullopt, "relocate", NO_SHORT_NAME},
    {"no progress, only error messages\n(equivalent to --loglevel=ERROR)", std::nullopt, "silent", U's'},
    {"show version number and exit", std::nullopt, "version", U'v'},
    {"be verbose (equivalent to --loglevel=DEBUG)", std::nullopt, "verbose", U'V'},
    {"show warranty and copyright", std::nullopt, "warranty", U'w'},
};

constexpr const char* COPYRIGHT = "Copyright (c) the Ondrel authors.";
constexpr const char* FREE_SOFTWARE_NOTICE =
    "This program is free software: you may copy, change and share it.\n"
    "It comes without any warranty; run `kestrun --warranty' for the terms.";
constexpr const char* WARRANTY =
    "Kestrun is free software: you may use it for any purpose, study how it\n"
    "works, change it, and pass on copies, changed or not, provided that this\n"
    "notice stays with them.\n"
    "\n"
    "Kestrun is distributed in the hope that it will be useful, but WITHOUT\n"
    "ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or\n"
    "FITNESS FOR A PARTICULAR PURPOSE. The whole risk as to the quality and\n"
    "performance of the program is with you.";
constexpr const char* WEB_SITE = "https://ondrel.example.org/kestrun";

void write_to(std::FILE* stream, const std::string& text) {
    kestrun_scheme::port::flush_std();
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

std::string data_tree_text(const std::string& dir) {
    return "\nTop-level directory of Kestrun's data tree:\n  '" + dir + "'\n\n";
}

struct ParseState {
    std::vector<std::string> header_dump_fields;
    std::string init_file;
    std::vector<std::string> output_formats;
    std::string output_name;
    std::vector<std::pair<std::string, std::string>> options;
    std::string code;
    std::vector<std::string> include_dirs;
    std::vector<std::string> input_files;
    bool help = false;

    void add_format(std::string f) {
        for (const auto& have : output_formats)
            if (have == f) return;
        output_formats.push_back(std::move(f));
    }
    bool has_option(std::string_view key) const {
        for (const auto& [k, v] : options)
            if (k == key) return true;
        return false;
    }
    bool has_option_not_false(std::string_view key) const {
        for (const auto& [k, v] : options)
            if (k == key && v != "#f") return true;
        return false;
    }
};

struct DriverSwitches {
    std::optional<std::string> load_file;
    bool no_init = false;
    bool coverage = false;
    bool snapshot = false;
};

DriverSwitches take_driver_switches(std::vector<std::string>& args) {
    DriverSwitches s;
    for (std::size_t i = 1; i < args.size();) {
        const std::string& a = args[i];
        if (a == "--kestrun-load" && i + 1 < args.size()) {
            s.load_file = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            continue;
        }
        bool* flag = a == "--kestrun-no-init"    ? &s.no_init
                     : a == "--kestrun-coverage" ? &s.coverage
                     : a == "--kestrun-snapshot" ? &s.snapshot
                                                 : nullptr;
        if (flag != nullptr) {
            *flag = true;
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    return s;
}

std::string version_text() {
    return version_banner() + "\n\n" + COPYRIGHT + "\n\n" + FREE_SOFTWARE_NOTICE + "\n";
}

std::string warranty_text() { return version_banner() + "\n\n" + COPYRIGHT + "\n\n" + WARRANTY + "\n"; }

// Applies one parsed option; an exit status when the run ends here.
std::optional<std::uint8_t> apply_option(ParseState& st, const LongOption& row, const std::optional<std::string>& value) {
    std::string_view name = row.long_name.value_or("");
    const std::string arg = value.value_or("");
    if (name == "formats") {
        for (auto& format : general::split(arg, ',')) st.add_format(std::move(format));
    } else if (name == "pdf" || name == "svg" || name == "png" || name == "ps") {
        st.add_format(std::string(name));
    } else if (name == "eps") {
        st.options.emplace_back("separate-page-formats", "eps");
        st.options.emplace_back("tall-page-formats", "eps");
    } else if (name == "pspdfopt") {
        if (arg == "size") {
            st.options.emplace_back("music-font-encodings", "#f");
            st.options.emplace_back("gs-never-embed-fonts", "#f");
        } else if (arg == "TeX") {
            st.options.emplace_back("music-font-encodings", "#t");
            st.options.emplace_back("gs-never-embed-fonts", "#f");
        } else if (arg == "TeX-GS") {
            st.options.emplace_back("music-font-encodings", "#t");
            st.options.emplace_back("gs-never-embed-fonts", "#t");
        } else {
            warn::programming_error("Ignoring unknown optimization key");
        }
    } else if (name == "define-default") {
        auto eq = arg.find('=');
        if (eq == std::string::npos) st.options.emplace_back(arg, "#t");
        else st.options.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    } else if (name == "evaluate") {
        st.code += arg + " ";
    } else if (name == "help") {
        st.help = true;
    } else if (name == "header") {
        st.header_dump_fields.push_back(arg);
    } else if (name == "include") {
        st.include_dirs.push_back(arg);
    } else if (name == "init") {
        st.init_file = arg;
    } else if (name == "loglevel") {
        warn::set_loglevel_by_name(arg);
    } else if (name == "output") {
        st.output_name = file_name::FileName(arg).to_string();
    } else if (name == "silent") {
        warn::set_loglevel(warn::LOGLEVEL_ERROR);
    } else if (name == "verbose") {
        warn::set_loglevel(warn::LOGLEVEL_DEBUG);
    } else if (name == "version") {
        write_to(stdout, version_text());
        return 0;
    } else if (name == "warranty") {
        write_to(stdout, warranty_text());
        return 0;
    } else if (name == "relocate") {
        warn::warning("The --relocate option is no longer relevant.");
    } else if (row.short_name != NO_SHORT_NAME) {
        std::string letter;
        kestrun_scheme::printer::append_utf8(letter, row.short_name);
        warn::programming_error("unhandled short option: " + letter);
    }
    return std::nullopt;
}

void apply_defaults(ParseState& st) {
    if (st.output_formats.empty()) st.output_formats.push_back("pdf");
    if (st.output_formats.size() == 1 && st.output_formats[0] == "svg" && !st.has_option("backend"))
        st.options.emplace_back("backend", "svg");
    if (st.output_formats.size() == 1 && st.output_formats[0] == "pdf" && !st.has_option("backend")) {
        bool special = false;
        for (const char* key : {"crop", "preview", "clip-systems", "tall-page-formats", "separate-page-formats"})
            special = special || st.has_option_not_false(key);
        if (!special) st.options.emplace_back("backend", std::string(global::PDF_BACKEND));
    }
    st.options.emplace_back("gs-api", "#f");
}

// Moves into the output directory when -o names one elsewhere; the output
// name then keeps only the file part.
void enter_output_directory(ParseState& st) {
    if (st.output_name.empty()) return;
    std::string target;
    std::string name;
    std::error_code ec;
    if (std::filesystem::is_directory(st.output_name, ec)) {
        target = st.output_name;
    } else {
        file_name::FileName f(st.output_name);
        target = f.dir_part();
        name = f.name();
    }
    if (!target.empty() && target != ".") {
        std::string cwd = file_name::get_working_directory();
        if (cwd != target) {
            file_path::prepend_search_dir(cwd);
            warn::print_message(warn::LOG_INFO, {}, "Changing working directory to: `" + target + "'\n", true);
            if (::chdir(target.c_str()) != 0) warn::error("unable to change directory to: `" + target + "'");
        }
    }
    st.output_name = name;
}

void report_coverage() {
    auto all = vd::all_procedures();
    auto missing = vd::unimplemented();
    std::string text = std::to_string(all.size() - missing.size()) + " of " + std::to_string(all.size()) +
                       " vd: procedures implemented\n";
    if (warn::is_loglevel(warn::LOG_DEBUG)) {
        for (auto [name, label] : missing) text += "  " + std::string(name) + "  (" + std::string(label) + ")\n";
    }
    write_to(stdout, text);
}

std::uint8_t load_and_report(const std::string& file, bool into_vd) {
    Value previous = mod::current_module();
    if (into_vd) mod::set_current_module(mod::define_module(Value::list({val::intern("vd")})));
    bool ok = !kestrun_scheme::eval::load_file(file).failed();
    mod::set_current_module(previous);
    kestrun_scheme::port::flush_all();
    return ok ? 0 : status_from_pending_error();
}

} // namespace

std::span<const LongOption> option_table() { return OPTIONS; }

// The language version in parentheses at the end is what the application reads to know
// which ViruDaza this engraver accepts.
std::string version_banner() { return "Kestrun 2.26.0 (ViruDaza 2.26.0)"; }

std::string usage_text() {
    return std::string("Usage: kestrun [OPTION]... FILE...\n\n") + "Typeset music and/or produce MIDI from FILE.\n\n" +
           "Kestrun produces beautiful music notation.\n" + "For more information, see " + WEB_SITE + "\n\n" +
           "Options:\n" + getopt_long::table_string(OPTIONS) + "\n";
}

std::uint8_t status_from_pending_error() {
    kestrun_scheme::port::flush_all();
    auto [key, args] = kestrun_scheme::error::pending();
    if (key == KESTRUN_SYM("quit")) {
        if (args.is_pair()) {
            Value first = val::car(args);
            if (first == val::kFalse) return 1;
            if (first.is_fixnum()) return static_cast<std::uint8_t>(static_cast<std::uint64_t>(first.fixnum_value()) & 0xff);
        }
        return 0;
    }
    write_to(stderr, kestrun_scheme::report_error());
    return 1;
}

std::uint8_t run(const std::vector<std::string>& original_args) {
    time_tracer::first_event("virudaza");
    std::vector<std::string> args = original_args;
    DriverSwitches switches = take_driver_switches(args);

    if (std::getenv("VIRUDAZA_VERBOSE") != nullptr) warn::set_loglevel(warn::LOGLEVEL_DEBUG);
    if (const char* level = std::getenv("VIRUDAZA_LOGLEVEL")) {
        std::string text(level);
        if (kestrun_scheme::utf8::repair(text) == text) warn::set_loglevel_by_name(text);
    }

    std::string program = args.empty() ? std::string("kestrun") : args[0];
    std::vector<std::u32string> chars;
    for (const auto& a : args) chars.push_back(kestrun_scheme::utf8::decode(kestrun_scheme::utf8::repair(a)));
    getopt_long::GetoptLong walk(chars, OPTIONS);
    ParseState st;
    while (true) {
        getopt_long::Step step = walk.next_option();
        if (std::holds_alternative<getopt_long::EndOfOptions>(step)) break;
        if (auto* e = std::get_if<getopt_long::OptionError>(&step)) {
            write_to(stderr, program + ": " + e->message() + "\n");
            return 2;
        }
        auto& found = std::get<getopt_long::FoundOption>(step);
        if (auto status = apply_option(st, *found.option, found.value)) return *status;
    }
    apply_defaults(st);
    for (std::size_t i = walk.index; i < args.size(); ++i) {
        if (i == walk.index && walk.pos > 0) {
            std::string rest;
            for (std::size_t k = walk.pos; k < chars[i].size(); ++k) kestrun_scheme::printer::append_utf8(rest, chars[i][k]);
            st.input_files.push_back(std::move(rest));
        } else {
            st.input_files.push_back(kestrun_scheme::utf8::repair(args[i]));
        }
    }

    if (::isatty(0) && warn::is_loglevel(warn::LOG_BASIC))
        warn::print_message(warn::LOG_BASIC, {}, version_banner() + "\n", false);

    auto data_dir = boot::data_dir();
    if (!data_dir) {
        write_to(stderr, "kestrun: cannot find the data directory (set KESTRUN_DATADIR)\n");
        return 1;
    }
    std::string dir_text = boot::path_text(*data_dir);
    if (st.help) {
        write_to(stdout, usage_text() + data_tree_text(dir_text));
        return 0;
    }
    for (const auto& d : st.include_dirs) file_path::append_search_dir(d);
    file_path::setup(dir_text);
    enter_output_directory(st);
    if (warn::is_loglevel(warn::LOG_DEBUG)) warn::print_message(warn::LOG_DEBUG, {}, data_tree_text(dir_text), false);

    global::install({st.header_dump_fields, st.init_file, st.output_formats, st.output_name});
    program_option::set_command_line_options(st.options);
    program_option::set_command_line_code("(begin " + st.code + ")");
    program_option::set_verbose(warn::is_loglevel(warn::LOG_DEBUG));

    bool booted;
    {
        time_tracer::ScopedSlice slice("Boot KScheme");
        booted = switches.no_init ? boot::init_engine(*data_dir) : boot::init(*data_dir);
    }
    if (!booted) return status_from_pending_error();

    if (switches.coverage) report_coverage();
    if (switches.load_file) return load_and_report(*switches.load_file, !switches.no_init);
    if (switches.coverage || switches.no_init) return 0;

    std::vector<Value> files;
    for (const auto& f : st.input_files) files.push_back(Value::str(f));
    if (switches.snapshot) {
        kestrun_scheme::port::flush_all();
        global::keep_snapshot({original_args, files});
        return 0;
    }
    Value file_list = Value::list(files.data(), files.size());
    Value result = kestrun_scheme::eval::apply(KESTRUN_VD_VAR("virudaza-main"), &file_list, 1);
    kestrun_scheme::port::flush_all();
    return result.failed() ? status_from_pending_error() : 0;
}

namespace {

Value p_usage(const Value*, std::size_t) {
    kestrun_scheme::port::flush_all();
    write_to(stdout, usage_text());
    return val::kUnspecified;
}

} // namespace

void define_primitives() { mod::defprim("vd:usage", 0, 0, false, p_usage); }

} // namespace kestrun::cli
