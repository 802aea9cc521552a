#include "engine/export/musicxml_export_job.hpp"

#include "sketch/text/unicode_text.hpp"

namespace ondrel::engine {

namespace {

// The name without "/" and NUL, so that it cannot reach into another folder.
std::string withoutPathCharacters(const std::string& name) {
    std::string kept;
    for (const char c : name) {
        if (c != '/' && c != '\0') {
            kept += c;
        }
    }
    return kept;
}

bool holdsMoreThanWhiteSpace(const std::string& text) {
    for (const char32_t scalar : sketch::text::scalars(text)) {
        if (!sketch::text::isWhiteSpace(scalar)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string MusicXMLReportRow::label() const {
    std::vector<std::string> parts;
    if (track) {
        parts.push_back(*track);
    }
    if (bar) {
        parts.push_back("bar " + std::to_string(*bar));
    }
    if (parts.empty()) {
        return text;
    }
    std::string joined;
    for (const auto& part : parts) {
        joined += (joined.empty() ? "" : ", ") + part;
    }
    return joined + ": " + text;
}

std::string MusicXMLExportJob::suggestedFileName(const std::optional<std::string>& documentName,
                                                 const sketch::SongHeader& header) {
    std::string chosen = "Untitled";
    for (const auto& candidate : {documentName, header.title}) {
        if (candidate) {
            std::string name = withoutPathCharacters(*candidate);
            if (holdsMoreThanWhiteSpace(name)) {
                chosen = std::move(name);
                break;
            }
        }
    }
    return chosen + "." + fileExtension;
}

void MusicXMLExportJob::run(const Runtime& runtime, const sketch::Song& song, Writer writer,
                            std::function<void(sketch::MusicXMLExport)> done) {
    runOffMain(
        runtime, [song, writer = std::move(writer)] { return writer(song); },
        [done = std::move(done)](Attempt<sketch::MusicXMLExport> attempt) {
            // The writer does not fail; should it throw, the caller still gets an answer.
            done(attempt.value ? std::move(*attempt.value) : sketch::MusicXMLExport{});
        });
}

std::optional<MusicXMLExportJob::Notice>
MusicXMLExportJob::notice(const SaveOutcome& outcome, const std::vector<sketch::MusicXMLReport::Entry>& report) {
    if (const auto* saved = std::get_if<SaveOutcome::Saved>(&outcome.value)) {
        return Notice{successText(saved->url.path().filename().string(), report), false};
    }
    if (std::holds_alternative<SaveOutcome::Cancelled>(outcome.value)) {
        return std::nullopt;
    }
    return Notice{"Could not save the MusicXML file. " + std::get<SaveOutcome::Failed>(outcome.value).description,
                  true};
}

std::string MusicXMLExportJob::successText(const std::string& fileName,
                                           const std::vector<sketch::MusicXMLReport::Entry>& report) {
    std::string text = "Exported to " + fileName + ".";
    if (report.size() == 1) {
        text += " 1 thing was left out.";
    } else if (report.size() > 1) {
        text += " " + std::to_string(report.size()) + " things were left out.";
    }
    return text;
}

std::vector<MusicXMLReportRow> MusicXMLExportJob::rows(const std::vector<sketch::MusicXMLReport::Entry>& report) {
    std::vector<MusicXMLReportRow> rows;
    rows.reserve(report.size());
    for (std::size_t i = 0; i < report.size(); ++i) {
        rows.push_back(MusicXMLReportRow{static_cast<std::int64_t>(i), report[i].track, report[i].bar, report[i].text});
    }
    return rows;
}

std::string MusicXMLExportJob::reportText(const std::vector<MusicXMLReportRow>& rows) {
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text += (i == 0 ? "" : "\n") + rows[i].label();
    }
    return text;
}

std::optional<sketch::IntRange> MusicXMLExportJob::sourceRange(const MusicXMLReportRow& row,
                                                               const sketch::SourceMap& map) {
    if (!row.track || !row.bar) {
        return std::nullopt;
    }
    const auto variable = map.variable(*row.track);
    if (!variable) {
        return std::nullopt;
    }
    const auto bar = variable->bar(*row.bar);
    if (!bar) {
        return std::nullopt;
    }
    return bar->range;
}

} // namespace ondrel::engine
