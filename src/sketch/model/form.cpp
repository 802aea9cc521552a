#include "sketch/model/form.hpp"
#include "sketch/model/overloaded.hpp"

#include "sketch/values/model_error.hpp"
#include "sketch/values/vd_text.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace ondrel::sketch {

namespace {

__extension__ typedef __int128 Wide;

// Whether `next` is the number right after `previous`, without overflowing.
bool follows(std::int64_t previous, std::int64_t next) {
    return Wide(previous) + 1 == Wide(next);
}

std::string listForm(const std::vector<std::int64_t>& values) {
    std::string result = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        result += (i > 0 ? ", " : "") + std::to_string(values[i]);
    }
    return result + "]";
}

std::string listForm(const std::vector<std::vector<std::int64_t>>& values) {
    std::string result = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        result += (i > 0 ? ", " : "") + listForm(values[i]);
    }
    return result + "]";
}

Fraction meterLength(const Meter& meter) {
    return Fraction(meter.numerator, meter.denominator);
}

void collectBarNumbers(const std::vector<SkeletonItem>& items, std::vector<std::int64_t>& out);
void collectLabels(const std::vector<SkeletonItem>& items, std::vector<std::string>& out);

void collectBarNumbers(const std::vector<SkeletonItem>& items, std::vector<std::int64_t>& out) {
    for (const auto& item : items) {
        std::visit(Overloaded{
                       [&](const SkeletonItem::Bars& b) {
                           for (std::int64_t n = b.range.lowerBound; n <= b.range.upperBound; ++n) {
                               out.push_back(n);
                               if (n == std::numeric_limits<std::int64_t>::max()) {
                                   break;
                               }
                           }
                       },
                       [&](const SkeletonItem::Repeat& r) { collectBarNumbers(r.body, out); },
                       [&](const SkeletonItem::Alternative& a) {
                           for (const auto& ending : a.endings) {
                               collectBarNumbers(ending.body, out);
                           }
                       },
                       [&](const SkeletonItem::Volta& v) { collectBarNumbers(v.body, out); },
                       [](const auto&) {},
                   },
                   item.value);
    }
}

void collectLabels(const std::vector<SkeletonItem>& items, std::vector<std::string>& out) {
    for (const auto& item : items) {
        std::visit(Overloaded{
                       [&](const SkeletonItem::SectionLabel& l) { out.push_back(l.text); },
                       [&](const SkeletonItem::Repeat& r) { collectLabels(r.body, out); },
                       [&](const SkeletonItem::Alternative& a) {
                           for (const auto& ending : a.endings) {
                               collectLabels(ending.body, out);
                           }
                       },
                       [&](const SkeletonItem::Volta& v) { collectLabels(v.body, out); },
                       [](const auto&) {},
                   },
                   item.value);
    }
}

std::vector<SkeletonItem> withoutMarkers(const std::vector<SkeletonItem>& items) {
    std::vector<SkeletonItem> result;
    for (const auto& item : items) {
        std::visit(Overloaded{
                       [&](const SkeletonItem::Bars&) { result.push_back(item); },
                       [&](const SkeletonItem::Repeat& r) {
                           result.push_back(SkeletonItem::repeat(r.kind, r.count, withoutMarkers(r.body)));
                       },
                       [&](const SkeletonItem::Alternative& a) {
                           std::vector<Ending> endings;
                           for (const auto& ending : a.endings) {
                               endings.push_back(Ending::withTags(ending.tags, withoutMarkers(ending.body)));
                           }
                           result.push_back(SkeletonItem::alternative(std::move(endings)));
                       },
                       [&](const SkeletonItem::Volta& v) {
                           result.push_back(SkeletonItem::volta(v.spec, withoutMarkers(v.body)));
                       },
                       [](const auto&) {},
                   },
                   item.value);
    }
    return result;
}

} // namespace

// MARK: tempo marks

TempoMark::TempoMark(std::int64_t beforeBar, Tempo metronome)
    : beforeBar(beforeBar), metronome(metronome), text(metronome.text) {}

TempoMark::TempoMark(std::int64_t beforeBar, std::optional<std::string> text)
    : beforeBar(beforeBar), text(std::move(text)) {}

std::string TempoMark::commandText() const {
    std::string result = "\\tempo ";
    if (text) {
        result += "\"" + escapeVdString(*text) + "\"";
        if (metronome) {
            result += " ";
        }
    }
    if (metronome) {
        result += metronome->unit.text() + " = " + std::to_string(metronome->bpm);
    }
    if (!text && !metronome) {
        result += "\"\"";
    }
    return result;
}

namespace {

bool isHorizontalSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimHorizontal(std::string_view text) {
    while (!text.empty() && isHorizontalSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isHorizontalSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

void dropSpaces(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<TempoMark> TempoMark::parse(std::string_view input, std::int64_t beforeBar) {
    std::string_view rest = trimHorizontal(input);
    constexpr std::string_view command = "\\tempo";
    if (rest.substr(0, command.size()) != command) {
        return std::nullopt;
    }
    rest.remove_prefix(command.size());
    dropSpaces(rest);
    std::optional<std::string> words;
    if (!rest.empty() && rest.front() == '"') {
        std::string read;
        std::size_t i = 1;
        bool closed = false;
        while (i < rest.size()) {
            char c = rest[i];
            if (c == '\\' && i + 1 < rest.size()) {
                read += rest[i + 1];
                i += 2;
                continue;
            }
            if (c == '"') {
                closed = true;
                break;
            }
            read += c;
            ++i;
        }
        if (!closed) {
            return std::nullopt;
        }
        rest.remove_prefix(i + 1);
        dropSpaces(rest);
        words = read;
        if (rest.empty()) {
            return TempoMark(beforeBar, std::nullopt, words);
        }
    }
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == '=') {
            pieces.push_back(trimHorizontal(rest.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    auto bpm = wholeNumber(pieces[1]);
    if (!bpm || *bpm < 1) {
        return std::nullopt;
    }
    std::string_view unit = pieces[0];
    std::int64_t base = 0;
    constexpr std::string_view breve = "\\breve";
    if (unit.substr(0, breve.size()) == breve) {
        unit.remove_prefix(breve.size());
    } else {
        std::size_t digits = 0;
        while (digits < unit.size() && unit[digits] >= '0' && unit[digits] <= '9') {
            ++digits;
        }
        auto number = wholeNumber(unit.substr(0, digits));
        if (digits == 0 || !number || *number <= 0) {
            return std::nullopt;
        }
        base = *number;
        unit.remove_prefix(digits);
    }
    for (char c : unit) {
        if (c != '.') {
            return std::nullopt;
        }
    }
    auto duration = Duration::make(base, static_cast<std::int64_t>(unit.size()));
    if (!duration) {
        return std::nullopt;
    }
    return TempoMark(beforeBar, Tempo{*duration, *bpm, words}, words);
}

// MARK: repeat kinds, endings, skeleton items

std::string rawValue(RepeatKind kind) {
    return kind == RepeatKind::volta ? "volta" : "segno";
}

template <>
std::optional<RepeatKind> fromRawValue<RepeatKind>(std::string_view text) {
    if (text == "volta") {
        return RepeatKind::volta;
    }
    if (text == "segno") {
        return RepeatKind::segno;
    }
    return std::nullopt;
}

template <>
std::vector<RepeatKind> allCases<RepeatKind>() {
    return {RepeatKind::volta, RepeatKind::segno};
}

Ending::Ending(std::vector<std::int64_t> passes, std::vector<SkeletonItem> body)
    : tags{std::move(passes)}, body(std::move(body)) {}

Ending::Ending(std::vector<SkeletonItem> body) : body(std::move(body)) {}

Ending Ending::withTags(std::vector<std::vector<std::int64_t>> tags, std::vector<SkeletonItem> body) {
    Ending ending(std::move(body));
    ending.tags = std::move(tags);
    return ending;
}

bool Ending::covers(std::int64_t pass) const {
    for (const auto& list : tags) {
        if (std::find(list.begin(), list.end(), pass) == list.end()) {
            return false;
        }
    }
    return true;
}

bool Ending::operator==(const Ending& other) const {
    return tags == other.tags && body == other.body;
}

bool SkeletonItem::Repeat::operator==(const Repeat& other) const {
    return kind == other.kind && count == other.count && body == other.body;
}

bool SkeletonItem::Alternative::operator==(const Alternative& other) const {
    return endings == other.endings;
}

bool SkeletonItem::Volta::operator==(const Volta& other) const {
    return spec == other.spec && body == other.body;
}

bool SkeletonItem::operator==(const SkeletonItem& other) const {
    return value == other.value;
}

SkeletonItem SkeletonItem::bars(BarRange range) { return SkeletonItem{Bars{range}}; }
SkeletonItem SkeletonItem::sectionLabel(std::string text) { return SkeletonItem{SectionLabel{std::move(text)}}; }
SkeletonItem SkeletonItem::section() { return SkeletonItem{Section{}}; }
SkeletonItem SkeletonItem::fine() { return SkeletonItem{Fine{}}; }
SkeletonItem SkeletonItem::repeat(RepeatKind kind, std::int64_t count, std::vector<SkeletonItem> body) {
    return SkeletonItem{Repeat{kind, count, std::move(body)}};
}
SkeletonItem SkeletonItem::alternative(std::vector<Ending> endings) {
    return SkeletonItem{Alternative{std::move(endings)}};
}
SkeletonItem SkeletonItem::volta(std::vector<std::int64_t> spec, std::vector<SkeletonItem> body) {
    return SkeletonItem{Volta{std::move(spec), std::move(body)}};
}

std::vector<SkeletonToken> SkeletonItem::tokens() const {
    std::vector<SkeletonToken> out;
    auto append = [&out](const std::vector<SkeletonItem>& items) {
        for (const auto& token : skeletonTokens(items)) {
            out.push_back(token);
        }
    };
    std::visit(Overloaded{
                   [&](const Bars& b) {
                       // Tokens are built in place: a temporary token moved into the list
                       // leaves the optimiser unsure which alternative it holds.
                       for (std::int64_t n = b.range.lowerBound; n <= b.range.upperBound; ++n) {
                           out.emplace_back(SkeletonToken::Bar{n});
                           if (n == std::numeric_limits<std::int64_t>::max()) {
                               break;
                           }
                       }
                   },
                   [&](const Repeat& r) {
                       out.emplace_back(SkeletonToken::Open{rawValue(r.kind) + " " + std::to_string(r.count)});
                       append(r.body);
                       out.emplace_back(SkeletonToken::Close{});
                   },
                   [&](const Alternative& a) {
                       out.emplace_back(SkeletonToken::Open{"alternative"});
                       for (const auto& ending : a.endings) {
                           out.emplace_back(SkeletonToken::Open{"ending " + listForm(ending.tags)});
                           append(ending.body);
                           out.emplace_back(SkeletonToken::Close{});
                       }
                       out.emplace_back(SkeletonToken::Close{});
                   },
                   [&](const Volta& v) {
                       out.emplace_back(SkeletonToken::Open{"volta " + listForm(v.spec)});
                       append(v.body);
                       out.emplace_back(SkeletonToken::Close{});
                   },
                   [](const auto&) {},
               },
               value);
    return out;
}

std::vector<std::int64_t> skeletonBarNumbers(const std::vector<SkeletonItem>& skeleton) {
    std::vector<std::int64_t> numbers;
    collectBarNumbers(skeleton, numbers);
    return numbers;
}

std::vector<SkeletonItem> mergeBarRanges(const std::vector<SkeletonItem>& skeleton) {
    std::vector<SkeletonItem> result;
    for (const auto& item : skeleton) {
        std::visit(Overloaded{
                       [&](const SkeletonItem::Bars& b) {
                           if (!result.empty()) {
                               if (auto* last = std::get_if<SkeletonItem::Bars>(&result.back().value)) {
                                   if (follows(last->range.upperBound, b.range.lowerBound)) {
                                       last->range.upperBound = b.range.upperBound;
                                       return;
                                   }
                               }
                           }
                           result.push_back(item);
                       },
                       [&](const SkeletonItem::Repeat& r) {
                           result.push_back(SkeletonItem::repeat(r.kind, r.count, mergeBarRanges(r.body)));
                       },
                       [&](const SkeletonItem::Alternative& a) {
                           std::vector<Ending> endings;
                           for (const auto& ending : a.endings) {
                               endings.push_back(Ending::withTags(ending.tags, mergeBarRanges(ending.body)));
                           }
                           result.push_back(SkeletonItem::alternative(std::move(endings)));
                       },
                       [&](const SkeletonItem::Volta& v) {
                           result.push_back(SkeletonItem::volta(v.spec, mergeBarRanges(v.body)));
                       },
                       [&](const auto&) { result.push_back(item); },
                   },
                   item.value);
    }
    return result;
}

std::vector<std::string> skeletonSectionLabels(const std::vector<SkeletonItem>& skeleton) {
    std::vector<std::string> labels;
    collectLabels(skeleton, labels);
    return labels;
}

std::vector<SkeletonItem> skeletonStructure(const std::vector<SkeletonItem>& skeleton) {
    return mergeBarRanges(withoutMarkers(skeleton));
}

std::vector<SkeletonToken> skeletonTokens(const std::vector<SkeletonItem>& skeleton) {
    std::vector<SkeletonToken> tokens;
    for (const auto& item : skeleton) {
        for (auto& token : item.tokens()) {
            tokens.push_back(std::move(token));
        }
    }
    return tokens;
}

std::optional<std::int64_t> firstDifferingBar(const std::vector<SkeletonItem>& a, const std::vector<SkeletonItem>& b) {
    std::vector<SkeletonToken> left = skeletonTokens(skeletonStructure(a));
    std::vector<SkeletonToken> right = skeletonTokens(skeletonStructure(b));
    std::int64_t lastAgreed = 0;
    std::size_t shorter = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < shorter; ++i) {
        if (!(left[i] == right[i])) {
            return lastAgreed + 1;
        }
        if (const auto* bar = std::get_if<SkeletonToken::Bar>(&left[i].value)) {
            lastAgreed = bar->number;
        }
    }
    if (left.size() == right.size()) {
        return std::nullopt;
    }
    return lastAgreed + 1;
}

// MARK: playing order

std::optional<std::int64_t> Playback::playedPosition(std::int64_t printed, std::int64_t pass) const {
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (bars[i].printed == printed && bars[i].pass == pass) {
            return static_cast<std::int64_t>(i) + 1;
        }
    }
    return std::nullopt;
}

std::optional<PlayedBar> Playback::bar(std::int64_t playedPosition) const {
    if (playedPosition < 1 || playedPosition > static_cast<std::int64_t>(bars.size())) {
        return std::nullopt;
    }
    return bars[static_cast<std::size_t>(playedPosition - 1)];
}

Playback FormUnfolder::unfold(const Form& form) {
    FormUnfolder unfolder(form);
    unfolder.walk(form.skeleton, 1);
    return Playback{unfolder.played_};
}

void FormUnfolder::walk(const std::vector<SkeletonItem>& items, std::int64_t pass) {
    for (std::size_t i = 0; i < items.size() && !stopped_; ++i) {
        const auto* repeat = std::get_if<SkeletonItem::Repeat>(&items[i].value);
        const auto* endings =
            (repeat && i + 1 < items.size()) ? std::get_if<SkeletonItem::Alternative>(&items[i + 1].value) : nullptr;
        if (repeat && endings) {
            // The endings written right after a repeat belong to it, as the
            // notation language reads them: each pass plays the body, then the
            // ending of that pass.
            for (std::int64_t p = 1; p <= std::max<std::int64_t>(repeat->count, 1) && !stopped_; ++p) {
                walk(repeat->body, p);
                if (stopped_) {
                    break;
                }
                walkAlternative(*endings, p);
            }
            ++i;
            continue;
        }
        walkItem(items[i], pass);
    }
}

void FormUnfolder::walkAlternative(const SkeletonItem::Alternative& alternative, std::int64_t pass) {
    const auto count = static_cast<std::int64_t>(alternative.endings.size());
    for (std::int64_t i = 0; i < count && !stopped_; ++i) {
        const Ending& ending = alternative.endings[static_cast<std::size_t>(i)];
        bool taken = ending.tags.empty() ? i == std::min(count, pass) - 1 : ending.covers(pass);
        if (taken) {
            walk(ending.body, pass);
        }
    }
}

void FormUnfolder::walkItem(const SkeletonItem& item, std::int64_t pass) {
    std::visit(Overloaded{
                   [&](const SkeletonItem::Bars& b) {
                       for (std::int64_t n = b.range.lowerBound; n <= b.range.upperBound; ++n) {
                           std::int64_t section = 0;
                           if (auto index = form_.sectionIndex(n)) {
                               section = static_cast<std::int64_t>(*index);
                           } else if (!form_.sections.empty()) {
                               section = static_cast<std::int64_t>(form_.sections.size()) - 1;
                           }
                           played_.push_back(PlayedBar{n, pass, section});
                           if (n == std::numeric_limits<std::int64_t>::max()) {
                               break;
                           }
                       }
                   },
                   [&](const SkeletonItem::Fine&) { stopped_ = true; },
                   [&](const SkeletonItem::Repeat& r) {
                       for (std::int64_t p = 1; p <= std::max<std::int64_t>(r.count, 1) && !stopped_; ++p) {
                           walk(r.body, p);
                       }
                   },
                   [&](const SkeletonItem::Alternative& a) { walkAlternative(a, pass); },
                   [&](const SkeletonItem::Volta& v) {
                       if (std::find(v.spec.begin(), v.spec.end(), pass) != v.spec.end()) {
                           walk(v.body, pass);
                       }
                   },
                   [](const auto&) {},
               },
               item.value);
}

// MARK: form

Form::Form(std::vector<Section> sections, std::vector<SkeletonItem> skeleton, std::optional<Duration> pickup,
           std::map<std::int64_t, Fraction> cadenzas, std::map<std::int64_t, Fraction> ownLengths,
           std::vector<FormCommand> commands, std::vector<TempoMark> tempoMarks)
    : sections(std::move(sections)), skeleton(mergeBarRanges(skeleton)), pickup(std::move(pickup)),
      cadenzas(std::move(cadenzas)), ownLengths(std::move(ownLengths)), commands(std::move(commands)),
      tempoMarks(std::move(tempoMarks)) {}

std::int64_t Form::barCount() const {
    return static_cast<std::int64_t>(skeletonBarNumbers(skeleton).size());
}

std::optional<Fraction> Form::barLength(std::int64_t bar) const {
    if (bar == 1 && pickup) {
        return pickup->length();
    }
    if (auto found = cadenzas.find(bar); found != cadenzas.end()) {
        return found->second;
    }
    if (auto found = ownLengths.find(bar); found != ownLengths.end()) {
        return found->second;
    }
    if (auto index = sectionIndex(bar)) {
        return meterLength(sections[*index].meter);
    }
    return std::nullopt;
}

std::vector<std::optional<Fraction>> Form::barLengths(std::int64_t through) const {
    if (through < 0) {
        return {};
    }
    std::vector<std::optional<Fraction>> lengths(static_cast<std::size_t>(through) + 1);
    for (const auto& section : sections) {
        Fraction length = meterLength(section.meter);
        std::int64_t first = std::max<std::int64_t>(section.bars.lowerBound, 1);
        std::int64_t last = std::min(section.bars.upperBound, through);
        for (std::int64_t b = first; b <= last; ++b) {
            lengths[static_cast<std::size_t>(b)] = length;
        }
    }
    for (const auto* map : {&cadenzas, &ownLengths}) {
        for (const auto& [bar, length] : *map) {
            if (bar >= 1 && bar <= through) {
                lengths[static_cast<std::size_t>(bar)] = length;
            }
        }
    }
    if (through >= 1 && pickup) {
        lengths[1] = pickup->length();
    }
    return lengths;
}

std::optional<std::size_t> Form::sectionIndex(std::int64_t bar) const {
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].bars.contains(bar)) {
            return i;
        }
    }
    return std::nullopt;
}

bool Form::isCadenzaBar(std::int64_t bar) const {
    return cadenzas.count(bar) != 0;
}

bool Form::hasOwnLength(std::int64_t bar) const {
    return ownLengths.count(bar) != 0;
}

bool Form::isShortBar(std::int64_t bar) const {
    auto own = ownLengths.find(bar);
    auto index = sectionIndex(bar);
    if (own == ownLengths.end() || !index) {
        return false;
    }
    return meterLength(sections[*index].meter) > own->second;
}

Playback Form::playback() const {
    return FormUnfolder::unfold(*this);
}

void Form::validate() const {
    auto fail = [](const std::string& detail) { throw ModelError::invalidForm(detail); };
    if (sections.empty()) {
        fail("no sections");
    }
    std::vector<std::int64_t> numbers = skeletonBarNumbers(skeleton);
    const auto n = static_cast<std::int64_t>(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] != static_cast<std::int64_t>(i) + 1) {
            fail("printed bars are not numbered 1...N in order");
        }
    }
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::int64_t expectedStart = i == 0 ? 1 : 0;
        bool tiles = i == 0 ? sections[i].bars.lowerBound == expectedStart
                            : follows(sections[i - 1].bars.upperBound, sections[i].bars.lowerBound);
        if (!tiles) {
            fail("sections do not tile the printed bars");
        }
    }
    std::int64_t covered = sections.back().bars.upperBound;
    if (covered != n) {
        fail("sections cover " + std::to_string(covered) + " bars but the skeleton has " + std::to_string(n));
    }
    std::vector<std::string> labels;
    for (const auto& section : sections) {
        if (section.label) {
            labels.push_back(*section.label);
        }
    }
    if (labels != skeletonSectionLabels(skeleton)) {
        fail("section labels do not match the skeleton's \\sectionLabel items");
    }
    const Fraction firstBar = meterLength(sections.front().meter);
    if (pickup && !(pickup->length() < firstBar)) {
        fail("the pickup (" + pickup->text() + ") must be shorter than the bar (" +
             sections.front().meter.description() + ")");
    }
    for (const auto& [bar, length] : cadenzas) {
        if (bar < 1 || bar > n || !(length > Fraction::zero())) {
            fail("cadenza bar " + std::to_string(bar) + " is not a printed bar, or has no length");
        }
        if (pickup && bar == 1) {
            fail("a cadenza bar cannot be the pickup");
        }
    }
    for (const auto& [bar, length] : ownLengths) {
        const std::string b = std::to_string(bar);
        const std::int64_t lowest = pickup ? 2 : 1;
        if (bar < lowest || bar > n) {
            fail("bar " + b + " is not a printed bar after the pickup, so it has no length of its own");
        }
        if (cadenzas.count(bar) != 0) {
            fail("bar " + b + " is a cadenza bar and has no other length of its own");
        }
        auto index = sectionIndex(bar);
        if (!index || !(length > Fraction::zero()) || length == meterLength(sections[*index].meter)) {
            fail("the length of bar " + b + " (" + length.text() +
                 ") must differ from its meter's, or the bar has no length of its own");
        }
        if (bar == 1 && !(length > meterLength(sections[*index].meter))) {
            fail("bar 1 has a length of its own only when it is longer than its meter's; a shorter one is the "
                 "pickup");
        }
        if (!Duration::fromLength(length)) {
            fail("the length of bar " + b + " (" + length.text() + ") is not one \\partial can write");
        }
    }
    for (const auto& command : commands) {
        if (command.beforeBar < 1 || Wide(command.beforeBar) > Wide(n) + 1) {
            fail("the command " + command.text + " stands before bar " + std::to_string(command.beforeBar) +
                 ", which is not a bar line");
        }
    }
    for (const auto& mark : tempoMarks) {
        bool startsSection = std::any_of(sections.begin(), sections.end(), [&](const Section& s) {
            return s.bars.lowerBound == mark.beforeBar;
        });
        if (mark.beforeBar < 1 || mark.beforeBar > n || startsSection) {
            fail("the tempo mark " + mark.commandText() + " stands before bar " + std::to_string(mark.beforeBar) +
                 ", which is not a bar line inside a section");
        }
    }
}

} // namespace ondrel::sketch
