#include "sketch/sourcemap/source_map.hpp"

#include "sketch/sourcemap/text_edit_link.hpp"

#include <array>
#include <limits>

namespace ondrel::sketch {

namespace {

__extension__ typedef __int128 Wide;

// A caret touches a piece at either end.
bool touches(const IntRange& range, std::int64_t position) {
    return range.lowerBound <= position && position <= range.upperBound;
}

const VariableMap* findVariable(const std::vector<VariableMap>& variables, std::string_view name) {
    for (const VariableMap& v : variables) {
        if (sameSourceName(v.name, name)) {
            return &v;
        }
    }
    return nullptr;
}

const BarMap* variableBar(const VariableMap& variable, std::int64_t number) {
    for (const BarMap& b : variable.bars) {
        if (b.number == number) {
            return &b;
        }
    }
    return nullptr;
}

template <typename Case>
std::vector<VariableMap> variablesOfKind(const std::vector<VariableMap>& variables) {
    std::vector<VariableMap> out;
    for (const VariableMap& v : variables) {
        if (v.kind.is<Case>()) {
            out.push_back(v);
        }
    }
    return out;
}

template <typename T>
std::optional<T> copyOf(const T* value) {
    return value != nullptr ? std::optional<T>(*value) : std::nullopt;
}

// Keeps the best candidate under a position: a piece that surrounds the position beats one
// that it only touches at the end, then the narrowest piece, then the lowest rank; on equal
// keys the first one met stays.
class HitPicker {
public:
    explicit HitPicker(std::int64_t position) : position_(position) {}

    void consider(const IntRange& range, const std::optional<std::string>& variable,
                  std::optional<std::int64_t> bar, std::optional<std::int64_t> event,
                  SourceHit::Part part, std::int64_t rank) {
        if (!touches(range, position_)) {
            return;
        }
        const std::array<std::int64_t, 3> key = {position_ == range.upperBound ? 1 : 0,
                                                 range.upperBound - range.lowerBound, rank};
        if (best_ && !(key < key_)) {
            return;
        }
        key_ = key;
        best_ = SourceHit{variable, bar, event, std::move(part), range};
    }

    std::optional<SourceHit> result() && { return std::move(best_); }

private:
    std::int64_t position_;
    std::array<std::int64_t, 3> key_{};
    std::optional<SourceHit> best_;
};

} // namespace

// ---- header, uses, variables, hits

std::optional<HeaderFieldMap> HeaderMap::field(std::string_view name) const {
    for (const HeaderFieldMap& f : fields) {
        if (sameSourceName(f.name, name)) {
            return f;
        }
    }
    return std::nullopt;
}

bool UseMap::covers(std::int64_t bar) const {
    // Widened so that extreme bar numbers cannot overflow.
    const Wide offset = static_cast<Wide>(bar) - first;
    return offset >= 0 && offset < bars;
}

BarRange UseMap::barRange() const {
    const Wide last = static_cast<Wide>(first) + bars - 1;
    const Wide max = std::numeric_limits<std::int64_t>::max();
    return BarRange{first, static_cast<std::int64_t>(last > max ? max : last)};
}

std::optional<std::string> UseMap::phrase() const {
    for (const Part& p : parts) {
        if (p.phrase) {
            return p.phrase;
        }
    }
    return std::nullopt;
}

UseHit UseMap::hit(std::int64_t bar) const {
    UseHit answer{*this, std::nullopt, std::nullopt, std::nullopt};
    const Wide offset = static_cast<Wide>(bar) - first;
    if (!isUnfold) {
        if (!parts.empty()) {
            answer.part = parts.front();
            answer.phrase = parts.front().phrase;
        }
        const Wide phraseBar = offset + 1;
        if (phraseBar >= std::numeric_limits<std::int64_t>::min() &&
            phraseBar <= std::numeric_limits<std::int64_t>::max()) {
            answer.phraseBar = static_cast<std::int64_t>(phraseBar);
        }
        return answer;
    }
    Wide total = 0;
    for (const Part& p : parts) {
        total += p.bars;
    }
    if (parts.empty() || total <= 0) {
        return answer;
    }
    Wide o = offset % total;
    if (o < 0) {
        o += total;
    }
    for (const Part& p : parts) {
        if (o < p.bars) {
            answer.part = p;
            answer.phrase = p.phrase;
            if (p.phrase) {
                answer.phraseBar = static_cast<std::int64_t>(o + 1);
            }
            return answer;
        }
        o -= p.bars;
    }
    return answer;
}

std::optional<BarMap> VariableMap::bar(std::int64_t number) const {
    return copyOf(variableBar(*this, number));
}

std::optional<TrackKind> VariableMap::trackKind() const {
    if (const auto* t = std::get_if<Kind::Track>(&kind.value)) {
        return t->kind;
    }
    if (const auto* p = std::get_if<Kind::Phrase>(&kind.value)) {
        return p->kind;
    }
    return std::nullopt;
}

std::optional<UseHit> VariableMap::useHit(std::int64_t barNumber) const {
    for (const UseMap& use : uses) {
        if (use.covers(barNumber)) {
            return use.hit(barNumber);
        }
    }
    return std::nullopt;
}

std::optional<EventID> SourceHit::eventID() const {
    if (variable && bar && event) {
        return EventID{*variable, *bar, *event};
    }
    return std::nullopt;
}

// ---- the map

std::optional<SourceHit> SourceMap::hit(std::int64_t offset) const {
    HitPicker picker(offset);
    if (header) {
        for (const HeaderFieldMap& f : header->fields) {
            picker.consider(f.range, std::nullopt, std::nullopt, std::nullopt,
                            SourceHit::Part::headerField(f.name), 9);
        }
    }
    for (const VariableMap& v : variables) {
        if (!touches(v.range, offset)) {
            continue;
        }
        const std::optional<std::string> name = v.name;
        for (const MarkMap& m : v.marks) {
            picker.consider(m.range, name, m.bar, std::nullopt, SourceHit::Part::mark(m.kind), 7);
        }
        for (const BarMap& b : v.bars) {
            if (b.barCheck) {
                picker.consider(*b.barCheck, name, b.number, std::nullopt,
                                SourceHit::Part::barCheck(), 6);
            }
            for (const EventMap& e : b.events) {
                if (!touches(e.range, offset)) {
                    continue;
                }
                const auto consider = [&](const IntRange& r, SourceHit::Part part, std::int64_t rank) {
                    picker.consider(r, name, b.number, e.index, std::move(part), rank);
                };
                for (std::size_t k = 0; k < e.pitches.size(); ++k) {
                    consider(e.pitches[k], SourceHit::Part::pitch(static_cast<std::int64_t>(k)), 0);
                }
                if (e.duration) {
                    consider(*e.duration, SourceHit::Part::duration(), 1);
                }
                if (e.tie) {
                    consider(*e.tie, SourceHit::Part::tie(), 2);
                }
                if (e.quality) {
                    consider(*e.quality, SourceHit::Part::quality(), 3);
                }
                if (e.bass) {
                    consider(*e.bass, SourceHit::Part::bass(), 4);
                }
                consider(e.head, SourceHit::Part::head(), 5);
                for (std::size_t k = 0; k < e.marks.size(); ++k) {
                    consider(e.marks[k], SourceHit::Part::eventMark(static_cast<std::int64_t>(k)), 0);
                }
            }
        }
    }
    return std::move(picker).result();
}

std::optional<SourceHit> SourceMap::hit(std::int64_t line, std::int64_t scalarColumn) const {
    const std::optional<std::int64_t> offset = lineTable.offsetScalarColumn(line, scalarColumn);
    if (!offset) {
        return std::nullopt;
    }
    return hit(*offset);
}

std::optional<SourceHit> SourceMap::hit(std::string_view location) const {
    const std::optional<LinkPosition> place = locationLineAndColumn(location);
    if (!place) {
        return std::nullopt;
    }
    return hit(place->line, place->column);
}

std::optional<VariableMap> SourceMap::variable(std::string_view name) const {
    return copyOf(findVariable(variables, name));
}

std::optional<VariableMap> SourceMap::variable(std::int64_t offset) const {
    for (const VariableMap& v : variables) {
        if (touches(v.range, offset) || (v.metadata && touches(v.metadata->range, offset))) {
            return v;
        }
    }
    return std::nullopt;
}

std::optional<VariableMap> SourceMap::formVariable() const {
    for (const VariableMap& v : variables) {
        if (v.kind.is<VariableMap::Kind::Form>()) {
            return v;
        }
    }
    return std::nullopt;
}

std::vector<VariableMap> SourceMap::trackVariables() const {
    return variablesOfKind<VariableMap::Kind::Track>(variables);
}

std::vector<VariableMap> SourceMap::phraseVariables() const {
    return variablesOfKind<VariableMap::Kind::Phrase>(variables);
}

std::vector<VariableMap> SourceMap::unknownVariables() const {
    return variablesOfKind<VariableMap::Kind::Unknown>(variables);
}

std::optional<VariableMap> SourceMap::phrase(std::string_view name) const {
    for (const VariableMap& v : variables) {
        if (v.kind.is<VariableMap::Kind::Phrase>() && sameSourceName(v.name, name)) {
            return v;
        }
    }
    return std::nullopt;
}

std::optional<IntRange> SourceMap::barSpan(std::string_view variableName, std::int64_t bar) const {
    const VariableMap* v = findVariable(variables, variableName);
    const BarMap* b = v != nullptr ? variableBar(*v, bar) : nullptr;
    return b != nullptr ? std::optional<IntRange>(b->range) : std::nullopt;
}

std::optional<EventMap> SourceMap::event(const EventID& id) const {
    const VariableMap* v = findVariable(variables, id.variable);
    const BarMap* b = v != nullptr ? variableBar(*v, id.bar) : nullptr;
    if (b == nullptr) {
        return std::nullopt;
    }
    for (const EventMap& e : b->events) {
        if (e.index == id.index) {
            return e;
        }
    }
    return std::nullopt;
}

std::optional<UseHit> SourceMap::useHit(std::string_view variableName, std::int64_t bar) const {
    const VariableMap* v = findVariable(variables, variableName);
    return v != nullptr ? v->useHit(bar) : std::nullopt;
}

std::vector<BarLine> SourceMap::barLines(std::int64_t number) const {
    std::vector<BarLine> out;
    for (const VariableMap& v : variables) {
        if (const BarMap* b = variableBar(v, number)) {
            out.push_back(BarLine{v.name, b->endLine});
        }
    }
    return out;
}

VariableIndex::VariableIndex(VariableMap indexed) : variable(std::move(indexed)) {
    barAt.reserve(variable.bars.size());
    for (std::size_t i = 0; i < variable.bars.size(); ++i) {
        barAt.try_emplace(variable.bars[i].number, static_cast<std::int64_t>(i));
    }
    for (std::size_t i = 0; i < variable.uses.size(); ++i) {
        const UseMap& use = variable.uses[i];
        if (use.bars < 1) {
            continue;
        }
        const BarRange span = use.barRange();
        for (std::int64_t b = span.lowerBound;; ++b) {
            useAt.try_emplace(b, static_cast<std::int64_t>(i));
            if (b == span.upperBound) {
                break;
            }
        }
    }
}

} // namespace ondrel::sketch
