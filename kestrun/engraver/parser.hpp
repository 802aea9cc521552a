#pragma once
// Reading music input files: locating an input file and its init file, and
// the name its output files are based on.

#include <string>
#include <string_view>

namespace kestrun::parser {

// The output base name for an input file: the run's output name when one
// was given, else the input name without its extension (and without its
// directory under the program option strip-output-dir).
std::string output_name_for(std::string_view input_name);

// vd:output-file-name-for-input-file-name and vd:parse-file.
void define_primitives();

} // namespace kestrun::parser
