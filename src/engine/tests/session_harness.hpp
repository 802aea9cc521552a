#pragma once

// A document session over a document in memory, driven by a manual main queue, background
// runner and clock; and the small sketches the session tests edit.

#include "engine/session/document_session.hpp"
#include "ports/in_memory/manual_main_loop.hpp"
#include "sketch/validation/parse_sketch.hpp"
#include "sketch/writer/sketch_writer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ondrel::engine {

class MemoryDocument : public DocumentText {
public:
    explicit MemoryDocument(std::string text) : current(std::move(text)) {}

    std::string text() const override { return current; }
    void setText(const std::string& text) override { current = text; }
    std::optional<ports::URL> fileURL() const override { return std::nullopt; }
    void storeText(const std::string& text) override {
        current = text;
        stored.push_back(text);
    }

    std::string current;
    std::vector<std::string> stored;
};

struct ManualRuntime {
    std::shared_ptr<ports::ManualMainQueue> main = std::make_shared<ports::ManualMainQueue>();
    std::shared_ptr<ports::ManualWorkRunner> background = std::make_shared<ports::ManualWorkRunner>();
    std::shared_ptr<ports::ManualClock> clock = std::make_shared<ports::ManualClock>();
    // A fixed date (2025-03-01 12:00 UTC), so that records carry a known time.
    Runtime::Date date = Runtime::Date(std::chrono::seconds(1740830400));

    Runtime runtime() const {
        return Runtime{main, background, clock, [date = date] { return date; }};
    }

    // Runs main-thread and background work until neither has any left.
    void settle() const {
        while (main->runPending() + background->runPending() > 0) {
        }
    }
};

// A sketch with a melody (bar 1 carries two remarks) and a bass line, four bars of 4/4.
inline const std::string& remarkedSketchText() {
    static const std::string text = R"(\version "2.24.0"
\language "english"

form = {
  \key c \major \time 4/4 \tempo 4 = 120
  s1*4 |
}

melody = {
  c'4 d'4 \footnote #'(0 . 3) "first" e'4 \footnote #'(0 . 3) "second" f'4 | g'1 | a'1 | b'1 |
}

bass = {
  \clef bass c1 | d1 | e1 | f1 |
}

\score {
  <<
    \new Staff = "melody" << \form \melody >>
    \new Staff = "bass" << \form \bass >>
  >>
}
)";
    return text;
}

inline sketch::Song readSong(const std::string& text) {
    sketch::ParseResult read = sketch::parseSketch(text);
    if (!read.song) {
        throw std::runtime_error("does not read:\n" + text);
    }
    return *read.song;
}

// The remarked sketch as the writer writes it: rewriting it loses nothing.
inline const std::string& cleanSketchText() {
    static const std::string text = sketch::writeSketch(readSong(remarkedSketchText()));
    return text;
}

// The text with a comment line of its own appended: a change that reads the same.
inline std::string withComment(const std::string& text, const std::string& comment) {
    return text + "% " + comment + "\n";
}

// The same with a comment of the user's on top, which a rewrite would drop.
inline std::string handWrittenSketchText() { return "% Arranged for the band\n" + cleanSketchText(); }

// A session test bench: the session, its document, its runtime and every notice it sent.
struct SessionBench {
    explicit SessionBench(const std::string& text, bool sharesTextUndo = true,
                          DocumentSession::Parser parser = {})
        : document(std::make_shared<MemoryDocument>(text)) {
        session = DocumentSession::make(manual.runtime(), document, sharesTextUndo, {}, {}, {}, std::move(parser));
        session->observe([this](const TextChange& change) { notices.push_back(change); });
    }

    ManualRuntime manual;
    std::shared_ptr<MemoryDocument> document;
    std::shared_ptr<DocumentSession> session;
    std::vector<TextChange> notices;
};

// A closure body that sets the pitch letter of one melody note: bar number, event index.
inline std::function<sketch::Song(const sketch::Song&)> respellNote(std::int64_t bar, std::size_t event,
                                                                   std::int64_t letter) {
    return [=](const sketch::Song& song) {
        sketch::Song edited = song;
        for (auto& b : edited.tracks[0].bars) {
            if (b.number != bar) {
                continue;
            }
            sketch::Event& note = b.events.at(event);
            sketch::Pitch pitch = note.kind().pitches().value().at(0);
            pitch.letter = letter;
            note.assignKind(sketch::EventKind::note(pitch));
        }
        return edited;
    };
}

} // namespace ondrel::engine
