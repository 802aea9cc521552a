#include "sketch/writer/engraving_remarks.hpp"

#include "sketch/model/song.hpp"
#include "sketch/writer/remark_entries.hpp"
#include "sketch/values/mark_text.hpp"
#include "sketch/values/vd_text.hpp"

#include <algorithm>
#include <limits>

namespace ondrel::sketch {

std::string rawValue(EngravingSettings::Remarks remarks) {
    switch (remarks) {
    case EngravingSettings::Remarks::foot: return "foot";
    case EngravingSettings::Remarks::commentsPage: return "commentsPage";
    case EngravingSettings::Remarks::hidden: return "hidden";
    }
    return "foot";
}

template <>
std::vector<EngravingSettings::Remarks> allCases<EngravingSettings::Remarks>() {
    return {EngravingSettings::Remarks::foot, EngravingSettings::Remarks::commentsPage,
            EngravingSettings::Remarks::hidden};
}

template <>
std::optional<EngravingSettings::Remarks> fromRawValue<EngravingSettings::Remarks>(std::string_view text) {
    for (const auto remarks : allCases<EngravingSettings::Remarks>()) {
        if (rawValue(remarks) == text) {
            return remarks;
        }
    }
    return std::nullopt;
}

namespace {

void addEvent(const Event& event, EditorialAdditions& additions) {
    if (!additions.parentheses) {
        const bool pitch = std::any_of(event.pitchDisplay.begin(), event.pitchDisplay.end(),
                                       [](const PitchDisplay& display) { return display.parenthesised; });
        additions.parentheses =
            pitch || std::any_of(event.marks.begin(), event.marks.end(),
                                 [](const std::string& mark) { return markWithoutTweaks(mark).parenthesized; });
    }
    if (event.slurLine != CurveLine::solid || event.phrasingSlurLine != CurveLine::solid ||
        event.tieLine != CurveLine::solid) {
        additions.slursAndTies = true;
    }
    if (event.size != NoteSize::normal) {
        additions.smallNotes = true;
    }
}

} // namespace

EditorialAdditions editorialAdditions(const Song& song, const std::optional<std::set<std::string>>& inTracks) {
    EditorialAdditions additions;
    for (const auto& track : song.tracks) {
        if (inTracks && !inTracks->contains(track.variableName)) {
            continue;
        }
        for (const auto& bar : track.bars) {
            for (const auto& event : bar.events) {
                addEvent(event, additions);
            }
            for (const auto& voice : bar.voices) {
                for (const auto& event : voice.events) {
                    addEvent(event, additions);
                }
            }
        }
    }
    return additions;
}

std::optional<std::string> editionNote(const Song& song, const std::optional<std::set<std::string>>& forTracks) {
    const auto additions = editorialAdditions(song, forTracks);
    std::vector<std::string> items;
    if (additions.parentheses) {
        items.emplace_back("marks and notes in parentheses");
    }
    if (additions.slursAndTies) {
        items.emplace_back("dashed slurs and ties");
    }
    if (additions.smallNotes) {
        items.emplace_back("small notes");
    }
    if (items.empty()) {
        return std::nullopt;
    }
    std::string note = "Editorial additions: ";
    for (std::size_t i = 0; i < items.size(); ++i) {
        note += (i ? ", " : "") + items[i];
    }
    return note + ".";
}

std::vector<std::string> editionNoteHeaderLines(const std::optional<std::string>& note) {
    if (!note) {
        return {};
    }
    return {"\\header { ondrelEditionNote = \"" + escapeVdString(*note) + "\" }"};
}

namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Jump tables built right to left in one pass each, so every match attempt is a
// constant number of look-ups and the whole strip stays linear even when many
// "\footnote" texts fail to match.
class FootnoteScanner {
public:
    explicit FootnoteScanner(std::string_view text) : text_(text), n_(text.size()) {
        nonSpace_.assign(n_ + 1, n_);
        paren_.assign(n_ + 1, n_);
        close_.assign(n_ + 2, none);
        loop_.assign(n_ + 1, none);
        for (std::size_t i = n_; i-- > 0;) {
            const char c = text_[i];
            nonSpace_[i] = isSpace(c) ? nonSpace_[i + 1] : i;
            paren_[i] = c == ')' ? i : paren_[i + 1];
            if (c == '"') {
                close_[i] = i;
            } else if (c == '\\') {
                // A backslash escapes any character but a line feed.
                close_[i] = (i + 1 < n_ && text_[i + 1] != '\n') ? close_[i + 2] : none;
            } else {
                close_[i] = close_[i + 1];
            }
        }
        for (std::size_t q = n_; q-- > 0;) {
            if (text_[q] != '"') {
                continue;
            }
            const std::size_t end = stringEnd(q);
            if (end == none) {
                continue;
            }
            const std::size_t next = nonSpace_[end];
            loop_[q] = (next < n_ && text_[next] == '"' && stringEnd(next) != none) ? loop_[next] : end;
        }
    }

    // The end of a footnote match starting at `at`, or none.
    std::size_t match(std::size_t at) const {
        std::size_t i = at + 9; // "\footnote"
        std::size_t j = nonSpace_[i];
        if (j == i || !startsAt(j, "#'(")) {
            return none;
        }
        const std::size_t closing = paren_[j + 3];
        if (closing >= n_) {
            return none;
        }
        i = closing + 1;
        j = nonSpace_[i];
        if (j == i || j >= n_) {
            return none;
        }
        std::size_t end = none;
        if (text_[j] == '"') {
            end = stringEnd(j);
        } else if (startsAt(j, "\\markup")) {
            i = j + 7;
            j = nonSpace_[i];
            if (j == i || !startsAt(j, "\\column")) {
                return none;
            }
            j = nonSpace_[j + 7];
            if (!startsAt(j, "{")) {
                return none;
            }
            j = nonSpace_[j + 1];
            if (j >= n_ || text_[j] != '"' || loop_[j] == none) {
                return none;
            }
            j = nonSpace_[loop_[j]];
            if (!startsAt(j, "}")) {
                return none;
            }
            end = j + 1;
        }
        return end == none ? none : nonSpace_[end];
    }

private:
    bool startsAt(std::size_t at, std::string_view word) const {
        return at <= n_ && text_.substr(at).starts_with(word);
    }
    // After the closing quote of a string opened at q, or none.
    std::size_t stringEnd(std::size_t q) const {
        const std::size_t closing = close_[q + 1];
        return closing == none ? none : closing + 1;
    }

    std::string_view text_;
    std::size_t n_;
    std::vector<std::size_t> nonSpace_;
    std::vector<std::size_t> paren_;
    std::vector<std::size_t> close_;
    std::vector<std::size_t> loop_;
};

} // namespace

std::string stripFootnotes(std::string_view text) {
    constexpr std::string_view command = "\\footnote";
    std::size_t at = text.find(command);
    if (at == std::string_view::npos) {
        return std::string(text);
    }
    const FootnoteScanner scanner(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    while (at != std::string_view::npos) {
        const std::size_t end = scanner.match(at);
        if (end == none) {
            at = text.find(command, at + 1);
            continue;
        }
        out.append(text.substr(copied, at - copied));
        copied = end;
        at = text.find(command, end);
    }
    out.append(text.substr(copied));
    return out;
}

std::vector<std::string> commentsPageLines(const std::vector<RemarkEntry>& entries) {
    if (entries.empty()) {
        return {};
    }
    std::vector<std::string> lines{"",
                                   "\\pageBreak",
                                   "\\markuplist {",
                                   "  \\column-lines {",
                                   "    \\bold \\larger \"Comments\"",
                                   "    \\vspace #0.5"};
    for (const auto& entry : entries) {
        std::string text;
        const auto pieces = splitLines(entry.remark.text);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            text += (i ? " " : "") + pieces[i];
        }
        const std::string item = std::to_string(entry.bar) + " \u00B7 " + entry.trackName + " \u00B7 " + text;
        lines.push_back("    \\wordwrap-string \"" + escapeVdString(item) + "\"");
    }
    lines.emplace_back("  }");
    lines.emplace_back("}");
    return lines;
}

} // namespace ondrel::sketch
