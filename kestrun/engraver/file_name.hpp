#pragma once
// File names split into directory, base name and extension.

#include <string>
#include <string_view>

namespace kestrun::file_name {

class FileName {
public:
    std::string root;
    std::string dir;   // without a trailing "/"
    std::string base;
    std::string ext;   // without the dot
    bool is_absolute = false;

    FileName() = default;
    explicit FileName(std::string_view text);

    // The root with ":", a "/" for an absolute name in the root directory,
    // then the directory.
    std::string dir_part() const;
    // The base name, with "." and the extension when there is one.
    std::string name() const;
    // The name made absolute against the working directory.
    FileName absolute(std::string_view working_directory) const;
    // The display form: parsing and displaying normalise ("out/" is "out").
    std::string to_string() const;
};

// The process's working directory as text (invalid UTF-8 replaced); empty
// when it cannot be read.
std::string get_working_directory();

} // namespace kestrun::file_name
