#pragma once

// Everything about exporting a song as MusicXML that is not interface: the proposed file
// name, writing away from the main thread, the notice after saving and the report's rows.

#include "engine/runtime/runtime.hpp"
#include "ports/url.hpp"
#include "sketch/model/song.hpp"
#include "sketch/musicxml/musicxml_export.hpp"
#include "sketch/sourcemap/source_map.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::engine {

// One row of the report sheet.
struct MusicXMLReportRow {
    std::int64_t id = 0; // the row's position, from 0
    std::optional<std::string> track;
    std::optional<std::int64_t> bar;
    std::string text;

    // "Violin, bar 12: text", or the text alone when the row names neither.
    std::string label() const;

    bool operator==(const MusicXMLReportRow&) const = default;
};

struct MusicXMLExportJob {
    MusicXMLExportJob() = delete;

    static constexpr const char* fileExtension = "musicxml";

    using Writer = std::function<sketch::MusicXMLExport(const sketch::Song&)>;

    // How saving the file ended.
    struct SaveOutcome {
        struct Saved {
            ports::URL url;
        };
        // The user dismissed the save dialog.
        struct Cancelled {};
        struct Failed {
            std::string description;
        };
        std::variant<Saved, Cancelled, Failed> value;
    };

    struct Notice {
        std::string text;
        bool isFailure = false;

        bool operator==(const Notice&) const = default;
    };

    // The first of the document name, the song's title and "Untitled" that holds something
    // other than white space, with "/" and NUL taken out, then ".musicxml".
    static std::string suggestedFileName(const std::optional<std::string>& documentName,
                                         const sketch::SongHeader& header);
    // Writes the song with `writer` on the background runner and hands the document to
    // `done` on the main queue.
    static void run(const Runtime& runtime, const sketch::Song& song, Writer writer,
                    std::function<void(sketch::MusicXMLExport)> done);
    // None when the user cancelled.
    static std::optional<Notice> notice(const SaveOutcome& outcome,
                                        const std::vector<sketch::MusicXMLReport::Entry>& report);
    static std::string successText(const std::string& fileName,
                                   const std::vector<sketch::MusicXMLReport::Entry>& report);
    static std::vector<MusicXMLReportRow> rows(const std::vector<sketch::MusicXMLReport::Entry>& report);
    static std::string reportText(const std::vector<MusicXMLReportRow>& rows);
    // The text range of the row's bar in the sketch; none without a track and a bar.
    static std::optional<sketch::IntRange> sourceRange(const MusicXMLReportRow& row, const sketch::SourceMap& map);
};

} // namespace ondrel::engine
