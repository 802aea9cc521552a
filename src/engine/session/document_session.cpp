#include "engine/session/document_session.hpp"

#include <utility>
#include "sketch/validation/parse_sketch.hpp"

namespace ondrel::engine {

// One background parse task: the handle that withdraws it, and what waits for its end.
struct DocumentSession::ParseTask {
    TaskHandle handle;
    std::vector<std::function<void()>> finished;
    bool ended = false;

    void end() {
        if (ended) {
            return;
        }
        ended = true;
        auto waiting = std::move(finished);
        finished.clear();
        for (auto& call : waiting) {
            call();
        }
    }
};

std::shared_ptr<DocumentSession> DocumentSession::make(Runtime runtime, std::shared_ptr<DocumentText> document,
                                                       bool sharesTextUndo, std::weak_ptr<Auditioning> auditioner,
                                                       std::function<bool()> auditionEnabled,
                                                       sketch::ReadOptions readOptions, Parser parser) {
    return std::make_shared<DocumentSession>(Passkey{}, std::move(runtime), std::move(document), sharesTextUndo,
                                             std::move(auditioner), std::move(auditionEnabled), readOptions,
                                             std::move(parser));
}

DocumentSession::DocumentSession(Passkey, Runtime runtime, std::shared_ptr<DocumentText> document,
                                 bool sharesTextUndo, std::weak_ptr<Auditioning> auditioner,
                                 std::function<bool()> auditionEnabled, sketch::ReadOptions readOptions,
                                 Parser parser)
    : runtime(std::move(runtime)), document_(std::move(document)), auditioner_(std::move(auditioner)),
      auditionEnabled(std::move(auditionEnabled)), readOptions_(readOptions), parser(std::move(parser)),
      sharesTextUndo_(sharesTextUndo), parse_(std::string()) {
    if (!this->parser) {
        this->parser = [](const std::string& text, sketch::ReadOptions options) {
            return sketch::parseSketch(text, options);
        };
    }
    if (!this->auditionEnabled) {
        this->auditionEnabled = [] { return true; };
    }
    text_ = document_->text();
    parse_ = this->parser(text_, readOptions_);
    song_ = parse_.song;
    isStale_ = !parse_.song.has_value();
}

DocumentSession::ObserverToken DocumentSession::observe(std::function<void(const TextChange&)> call) {
    ObserverToken token{sketch::UUID::make()};
    observers.add(token, std::move(call));
    return token;
}

void DocumentSession::removeObserver(const ObserverToken& token) { observers.removeAll(token); }

void DocumentSession::notify(const TextChange& change) { observers.notify(change); }

std::int64_t DocumentSession::errorCount(const sketch::ParseResult& parse) {
    std::int64_t count = 0;
    for (const auto& finding : parse.findings) {
        count += finding.severity == sketch::Severity::error ? 1 : 0;
    }
    return count;
}

std::vector<sketch::Finding> DocumentSession::errorFindings() const {
    std::vector<sketch::Finding> errors;
    for (const auto& finding : parse_.findings) {
        if (finding.severity == sketch::Severity::error) {
            errors.push_back(finding);
        }
    }
    return errors;
}

std::int64_t DocumentSession::textHash(const std::string& text) {
    return static_cast<std::int64_t>(std::hash<std::string>{}(text));
}

bool DocumentSession::textMatches(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    return a.data() == b.data() || a == b;
}

void DocumentSession::setText(std::string text) {
    text_ = std::move(text);
    ++textRevision_;
}

// --- Background parsing ---

void DocumentSession::cancelParse() {
    ++parseGeneration_;
    if (parseTask_) {
        parseTask_->handle.cancel();
    }
    parseTask_.reset();
}

void DocumentSession::scheduleParse() {
    if (textMatches(parse_.text, text_) || parseTask_) {
        return;
    }
    startParseTask();
}

void DocumentSession::startParseTask() {
    const std::int64_t generation = ++parseGeneration_;
    auto task = std::make_shared<ParseTask>();
    parseTask_ = task;
    std::weak_ptr<DocumentSession> weak = weak_from_this();
    runtime.main->post([weak, generation, task] {
        if (auto self = weak.lock()) {
            self->runParse(generation, task);
        } else {
            task->end();
        }
    });
}

void DocumentSession::runParse(std::int64_t generation, const std::shared_ptr<ParseTask>& task) {
    if (parseGeneration_ != generation || task->handle.isCancelled()) {
        endParseTask(generation, task, false);
        return;
    }
    if (textMatches(parse_.text, text_)) {
        endParseTask(generation, task, true);
        return;
    }
    parseStep(generation, task);
}

void DocumentSession::parseStep(std::int64_t generation, const std::shared_ptr<ParseTask>& task) {
    std::weak_ptr<DocumentSession> weak = weak_from_this();
    runOffMain(
        runtime,
        [parser = parser, text = text_, options = readOptions_] { return parser(text, options); },
        [weak, generation, task, text = text_](Attempt<sketch::ParseResult> attempt) {
            if (auto self = weak.lock()) {
                self->parseArrived(generation, task, text, std::move(attempt));
            } else {
                task->end();
            }
        });
}

void DocumentSession::parseArrived(std::int64_t generation, const std::shared_ptr<ParseTask>& task,
                                   const std::string& parsedText, Attempt<sketch::ParseResult> attempt) {
    if (parseGeneration_ != generation) {
        endParseTask(generation, task, false);
        return;
    }
    if (!attempt.value) {
        // The parser answers every text; should it ever throw, this text stays unread until
        // the next change schedules another parse.
        endParseTask(generation, task, true);
        return;
    }
    if (textMatches(text_, parsedText)) {
        if (songIsBehindText_) {
            installParse(std::move(*attempt.value));
        } else {
            properties.assignAlways(parse_, std::move(*attempt.value), Property::parse);
            notify(TextChange::parseLanded(false));
        }
    }
    if (parseGeneration_ == generation && !textMatches(parse_.text, text_)) {
        parseStep(generation, task);
        return;
    }
    endParseTask(generation, task, true);
}

void DocumentSession::endParseTask(std::int64_t generation, const std::shared_ptr<ParseTask>& task, bool clear) {
    if (clear && parseGeneration_ == generation && parseTask_ == task) {
        parseTask_.reset();
    }
    task->end();
}

void DocumentSession::installParse(sketch::ParseResult result) {
    const bool hasSong = result.song.has_value();
    std::optional<sketch::Song> newSong = result.song;
    const std::int64_t errorsAfter = errorCount(result);
    const std::int64_t hashAfter = textHash(result.text);
    properties.assignAlways(parse_, std::move(result), Property::parse);
    properties.assign(songIsBehindText_, false, Property::songIsBehindText);
    if (!hasSong) {
        properties.assign(isStale_, true, Property::isStale);
    } else {
        properties.assign(song_, std::move(newSong), Property::song);
        properties.assign(isStale_, false, Property::isStale);
    }
    if (typingBurst_) {
        const TypingBurst burst = *typingBurst_;
        typingBurst_.reset();
        activity_.recordTyping(burst.errorsBefore, errorsAfter, burst.textBefore, hashAfter, runtime.date());
    }
    notify(TextChange::parseLanded(hasSong));
}

void DocumentSession::settleParse() {
    if (!songIsBehindText_) {
        return;
    }
    if (textMatches(parse_.text, text_)) {
        installParse(parse_);
        return;
    }
    cancelParse();
    installParse(parser(text_, readOptions_));
}

const sketch::ParseResult& DocumentSession::currentParse() {
    if (textMatches(parse_.text, text_)) {
        return parse_;
    }
    cancelParse();
    sketch::ParseResult result = parser(text_, readOptions_);
    if (songIsBehindText_) {
        installParse(std::move(result));
    } else {
        properties.assignAlways(parse_, std::move(result), Property::parse);
        notify(TextChange::parseLanded(false));
    }
    return parse_;
}

void DocumentSession::waitForParse(std::function<void(const sketch::ParseResult&)> done) {
    if (textMatches(parse_.text, text_)) {
        done(parse_);
        return;
    }
    if (!parseTask_) {
        startParseTask();
    }
    std::weak_ptr<DocumentSession> weak = weak_from_this();
    parseTask_->finished.push_back([weak, done = std::move(done)] {
        if (auto self = weak.lock()) {
            self->waitForParse(done);
        }
    });
}

void DocumentSession::rereadText() {
    cancelParse();
    properties.assignAlways(parse_, parser(text_, readOptions_), Property::parse);
    if (parse_.song) {
        properties.assign(song_, parse_.song, Property::song);
        properties.assign(isStale_, false, Property::isStale);
        properties.assign(songIsBehindText_, false, Property::songIsBehindText);
        typingBurst_.reset();
    }
    notify(TextChange::scales());
}

// --- Auditioning ---

void DocumentSession::audition(const std::vector<sketch::PerformedNote>& notes) {
    if (auto target = auditioner_.lock()) {
        target->audition(notes);
    }
}

std::optional<playback::HeldNote> DocumentSession::hold(const std::vector<sketch::PerformedNote>& notes) {
    return hold(notes, false);
}

std::optional<playback::HeldNote> DocumentSession::hold(const std::vector<sketch::PerformedNote>& notes, bool uncapped) {
    auto target = auditioner_.lock();
    if (!target || !auditionEnabled()) {
        return std::nullopt;
    }
    return target->hold(notes, uncapped);
}

void DocumentSession::release(playback::HeldNote held) {
    if (auto target = auditioner_.lock()) {
        target->release(held);
    }
}

void DocumentSession::releaseAll() {
    if (auto target = auditioner_.lock()) {
        target->releaseAll();
    }
}

void DocumentSession::stopPlayback() {
    if (auto target = auditioner_.lock()) {
        target->stopPlayback();
    }
}

void DocumentSession::startClick(std::int64_t beatsPerBar, std::int64_t accent, double delay, double beatLength) {
    if (auto target = auditioner_.lock()) {
        target->startClick(beatsPerBar, accent, delay, beatLength);
    }
}

void DocumentSession::stopClick() {
    if (auto target = auditioner_.lock()) {
        target->stopClick();
    }
}

} // namespace ondrel::engine
