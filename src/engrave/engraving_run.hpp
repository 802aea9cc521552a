#pragma once

#include "sketch/values/enum_text.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::engrave {

// The six kinds of engraving the application asks of the engraver. The kind decides what
// it writes (PDF or SVG pages), how talkative it is, whether the output keeps
// point-and-click links into the source and which settings include is staged for it.
enum class EngravingRun { print, preview, excerpt, publishPDF, publishWeb, part };

// The settings include an engraving run loads ("-dinclude-settings=").
enum class EngravingRunSettingsFile { titleBlock, barLabels };

// What a run writes.
enum class EngravingRunOutput { pdf, svg };

std::string rawValue(EngravingRun kind);

EngravingRunOutput output(EngravingRun kind);
EngravingRunSettingsFile settingsFile(EngravingRun kind);
// "WARNING" for publication runs; none for the others (the engraver's default).
std::optional<std::string> logLevel(EngravingRun kind);
// Only preview and excerpt output links back into the source.
bool keepsPointAndClick(EngravingRun kind);

// The engraver's arguments for one run, without the program itself: the log level, the SVG
// back end, the suppression of point-and-click links, the settings include, the include
// folder and then "-o", the output base (a path without extension) and the input file.
// Paths go in as they are, one argument each: nothing is quoted or escaped.
std::vector<std::string> arguments(EngravingRun kind, const std::filesystem::path& input,
                                   const std::filesystem::path& output,
                                   const std::optional<std::filesystem::path>& includeFolder,
                                   const std::filesystem::path& settings);

// The settings include's file name in the run folder and in the resource bundle.
std::string_view fileName(EngravingRunSettingsFile file);

// The argument vectors of publishing, which passes no include folder.
struct PublishRunArguments {
    PublishRunArguments() = delete;

    static std::vector<std::string> pdf(const std::filesystem::path& input,
                                        const std::filesystem::path& output,
                                        const std::filesystem::path& settings);
    static std::vector<std::string> web(const std::filesystem::path& input,
                                        const std::filesystem::path& output,
                                        const std::filesystem::path& settings);
};

} // namespace ondrel::engrave

namespace ondrel::sketch {

template <>
std::optional<engrave::EngravingRun> fromRawValue<engrave::EngravingRun>(std::string_view text);
template <>
std::vector<engrave::EngravingRun> allCases<engrave::EngravingRun>();

} // namespace ondrel::sketch
