#pragma once

#include "sketch/model/song.hpp"
#include "sketch/values/note_name.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace ondrel::sketch {

// The comment that opens every sketch, naming where the format's rules are published.
const std::string& sketchLeadingComment();

// Whether a section key of the form is one of the maqam modes that need the Arabic names.
bool usesRavorKey(const Song& song);
// Whether a section key of the form has a quarter-tone tonic.
bool hasQuarterToneKeyTonic(const Song& song);

// \version, the Arabic include when a section key needs it, and \language.
std::vector<std::string> versionLines(const Song& song);
// The leading comment, the version lines and the \header block when there is anything to say.
std::vector<std::string> headerLines(const Song& song);
// The song's kept blocks of one anchor, each as its lines followed by an empty line; for the
// web each block first loses its page layout settings.
void appendKeptBlocks(const Song& song, KeptBlock::Anchor anchor, bool web, std::vector<std::string>& lines);

// Lines joined with line feeds.
std::string joinLines(const std::vector<std::string>& lines);

} // namespace ondrel::sketch
