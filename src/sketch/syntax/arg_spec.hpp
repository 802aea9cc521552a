#pragma once

#include <map>
#include <string>
#include <vector>

namespace ondrel::sketch {

// The shape of one argument that a command reads after its name.
enum class ArgSpec {
    word,
    string,
    number,
    atom,              // a word, string, number or Scheme value
    commandName,
    meter,
    tempo,
    music,
    assignments,
    markup,
    fraction,
    optionalFraction,  // number "/" number, only when written
    path,              // a property path of glued pieces
    value,             // a property value
    markValue,         // a string, \default or \markup and a markup
    scheme,
};

// Command name (without backslash) to the shapes of its arguments, in order.
using CommandShapeTable = std::map<std::string, std::vector<ArgSpec>, std::less<>>;

} // namespace ondrel::sketch
