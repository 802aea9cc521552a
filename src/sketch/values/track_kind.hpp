#pragma once

#include "sketch/values/enum_text.hpp"

#include <string>

namespace ondrel::sketch {

// The kind of a track or a phrase. Track::Kind names the same type.
enum class TrackKind { notes, chords, drums, figures };

std::string rawValue(TrackKind kind);
// The engraving context in which a track of this kind is printed.
std::string contextName(TrackKind kind);
// Whether voice tracks may share the staff of a track of this kind.
bool allowsVoices(TrackKind kind);

template <>
std::optional<TrackKind> fromRawValue<TrackKind>(std::string_view text);
template <>
std::vector<TrackKind> allCases<TrackKind>();

} // namespace ondrel::sketch
