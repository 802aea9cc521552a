#include "engraver/parser.hpp"

#include "engraver/file_name.hpp"
#include "engraver/file_path.hpp"
#include "engraver/global.hpp"
#include "engraver/program_option.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"

namespace kestrun::parser {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
using val::Value;

std::string output_name_for(std::string_view input_name) {
    if (!global::output_name().empty()) return file_name::FileName(global::output_name()).to_string();
    file_name::FileName f(input_name);
    f.root.clear();
    f.ext.clear();
    if (program_option::get_program_option("strip-output-dir") == val::kTrue) {
        f.dir.clear();
        f.is_absolute = false;
    }
    return f.to_string();
}

namespace {

const std::vector<std::string> INPUT_EXTENSIONS = {"vd", ""};

Value p_output_file_name_for_input_file_name(const Value* a, std::size_t) {
    if (!val::is_string(a[0]))
        return err::wrong_type_expecting("vd:output-file-name-for-input-file-name", 1, "string", a[0]);
    return Value::str(output_name_for(file_path::find_with_extensions(val::string_view_of(a[0]), INPUT_EXTENSIONS)));
}

Value p_parse_file(const Value* a, std::size_t) {
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:parse-file", 1, "string", a[0]);
    std::string name(val::string_view_of(a[0]));
    std::string found = file_path::find_with_extensions(name, INPUT_EXTENSIONS);
    std::string init = global::init_file_name().empty() ? std::string("init.vd") : global::init_file_name();
    if (file_path::find(init).empty()) {
        warn::warning("cannot find init file: `" + init + "'");
        warn::warning("(search path: `" + file_path::to_string() + "')");
        warn::exit_process(2);
    }
    if (found.empty()) {
        warn::warning("cannot find file: `" + name + "'");
        err::set_pending(val::intern("vd-file-failed"), Value::list({Value::str(found)}));
        return err::Thrown{};
    }
    warn::print_message(warn::LOG_BASIC, {}, "Processing `" + found + "'\n", true);
    // Reading the music itself is the grammar's work, which the engraver
    // does not have yet.
    return err::misc("vd:parse-file", "this primitive is not implemented yet (it belongs to the parser unit)", {});
}

} // namespace

void define_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:output-file-name-for-input-file-name", 1, 0, false, p_output_file_name_for_input_file_name);
    defprim("vd:parse-file", 1, 0, false, p_parse_file);
}

} // namespace kestrun::parser
