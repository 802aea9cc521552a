#include "sketch/writer/form_block.hpp"

#include "sketch/model/song.hpp"
#include "sketch/writer/key_writer.hpp"
#include "sketch/writer/skeleton_layout.hpp"
#include "sketch/values/vd_text.hpp"
#include "sketch/writer/web_rows.hpp"

#include <algorithm>
#include <map>
#include <numeric>

namespace ondrel::sketch {

namespace {

std::string keyCommand(const Key& key) { return KeyWriter::keyCommand(key.tonic, key.mode); }

std::string metronomeText(const Tempo& tempo) { return tempo.unit.text() + " = " + std::to_string(tempo.bpm); }

} // namespace

std::string tempoCommand(const Tempo& tempo, const std::optional<Tempo>& after) {
    if (!tempo.text) {
        return "\\tempo " + metronomeText(tempo);
    }
    const std::string quoted = "\"" + escapeVdString(*tempo.text) + "\"";
    if (after && after->unit == tempo.unit && after->bpm == tempo.bpm) {
        return "\\tempo " + quoted;
    }
    return "\\tempo " + quoted + " " + metronomeText(tempo);
}

std::string spacerBarText(std::int64_t numerator, std::int64_t denominator, std::int64_t bars) {
    const auto divisor = std::gcd(numerator, denominator);
    const auto reducedNumerator = divisor ? numerator / divisor : numerator;
    const auto reducedDenominator = divisor ? denominator / divisor : denominator;
    std::string text;
    if (reducedNumerator == 1 && reducedDenominator == 1) {
        text = "s1";
    } else if (reducedNumerator == 2 && reducedDenominator == 1 && denominator == 1) {
        text = "s\\breve";
    } else {
        text = "s" + std::to_string(denominator) + "*" + std::to_string(numerator);
    }
    if (bars != 1) {
        text += "*" + std::to_string(bars);
    }
    return text;
}

std::string cadenzaBarText(std::int64_t numerator, std::int64_t denominator) {
    std::string text = "\\cadenzaOn s1*" + std::to_string(numerator);
    if (denominator != 1) {
        text += "/" + std::to_string(denominator);
    }
    return text + " \\cadenzaOff \\bar \"|\"";
}

std::optional<Duration> ownLengthDuration(const Fraction& length) {
    static const std::int64_t bases[] = {1, 2, 4, 8, 16, 32, 64, 128};
    for (std::int64_t dots = 0; dots <= 2; ++dots) {
        for (const auto base : bases) {
            const Duration duration{base, dots, {}};
            if (duration.length() == length) {
                return duration;
            }
        }
    }
    if (std::find(std::begin(bases), std::end(bases), length.denominator) != std::end(bases) &&
        length.numerator >= 1 && length.numerator <= 64) {
        return Duration{length.denominator, 0, {length.numerator}};
    }
    return std::nullopt;
}

std::vector<std::string> formBarLines(std::int64_t first, std::int64_t last, const std::vector<Section>& sections,
                                      const Form& form, const std::set<std::int64_t>& breakBars) {
    std::vector<std::string> strings;
    const auto addBreak = [&](std::int64_t bar) {
        if (breakBars.contains(bar)) {
            strings.emplace_back("\\break");
        }
    };
    for (std::size_t index = 0; index < sections.size(); ++index) {
        const auto& section = sections[index];
        if (section.bars.upperBound < first || section.bars.lowerBound > last) {
            continue;
        }
        const auto start = std::max(first, section.bars.lowerBound);
        const auto end = std::min(last, section.bars.upperBound);
        if (index > 0 && section.bars.lowerBound >= first) {
            const auto& previous = sections[index - 1];
            if (section.key) {
                strings.push_back(keyCommand(*section.key));
            }
            if (section.meter != previous.meter) {
                strings.push_back("\\time " + section.meter.description());
            }
            if (section.tempo != previous.tempo) {
                strings.push_back(tempoCommand(section.tempo, previous.tempo));
            }
        }
        std::int64_t bar = start;
        while (bar <= end) {
            if (bar == 1 && form.pickup) {
                strings.push_back("s" + form.pickup->text() + " |");
                addBreak(1);
                bar = 2;
                continue;
            }
            if (const auto own = form.ownLengths.find(bar); own != form.ownLengths.end() && own->second > Fraction(0)) {
                if (const auto duration = ownLengthDuration(own->second)) {
                    const auto text = duration->text();
                    strings.push_back("\\partial " + text + " s" + text + " |");
                    addBreak(bar);
                    ++bar;
                    continue;
                }
            }
            if (const auto cadenza = form.cadenzas.find(bar); cadenza != form.cadenzas.end()) {
                strings.push_back(cadenzaBarText(cadenza->second.numerator, cadenza->second.denominator));
                addBreak(bar);
                ++bar;
                continue;
            }
            auto runEnd = bar;
            while (runEnd + 1 <= end && !form.cadenzas.contains(runEnd + 1) && !form.ownLengths.contains(runEnd + 1)) {
                ++runEnd;
            }
            auto chunkStart = bar;
            while (chunkStart <= runEnd) {
                auto chunkEnd = runEnd;
                const auto breakAt = breakBars.lower_bound(chunkStart);
                if (breakAt != breakBars.end() && *breakAt <= runEnd) {
                    chunkEnd = *breakAt;
                }
                strings.push_back(spacerBarText(section.meter.numerator, section.meter.denominator,
                                                chunkEnd - chunkStart + 1) +
                                  " |");
                addBreak(chunkEnd);
                chunkStart = chunkEnd + 1;
            }
            bar = runEnd + 1;
        }
    }
    return strings;
}

std::vector<std::string> formBlockLines(const Song& song, const std::optional<WebRows>& rows) {
    const Form& form = song.form;
    std::vector<std::string> lines{"form = {"};
    if (!form.sections.empty()) {
        const auto& first = form.sections.front();
        std::string opening = "  ";
        std::vector<std::string> items;
        if (first.key) {
            items.push_back(keyCommand(*first.key));
        }
        items.push_back("\\time " + first.meter.description());
        items.push_back(tempoCommand(first.tempo, std::nullopt));
        if (form.pickup) {
            items.push_back("\\partial " + form.pickup->text());
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            opening += (i ? " " : "") + items[i];
        }
        lines.push_back(opening);
    }
    std::map<std::int64_t, std::vector<std::string>> commands;
    for (const auto& command : form.commands) {
        if (rows && layoutBreakCommands().contains(command.text)) {
            continue;
        }
        commands[command.beforeBar].push_back(command.text);
    }
    for (const auto& mark : form.tempoMarks) {
        commands[mark.beforeBar].push_back(mark.commandText());
    }
    const std::set<std::int64_t> breakBars = rows ? rows->breakBars() : std::set<std::int64_t>{};
    std::set<std::int64_t> ownLine;
    for (const auto& [bar, length] : form.cadenzas) {
        ownLine.insert(bar);
    }
    std::set<std::int64_t> sectionStarts;
    for (const auto& section : form.sections) {
        sectionStarts.insert(section.bars.lowerBound);
    }
    SkeletonLayout layout;
    layout.skeleton = form.skeleton;
    layout.renderBars = [&form, &breakBars](const BarRange& range) {
        return formBarLines(range.lowerBound, range.upperBound, form.sections, form, breakBars);
    };
    layout.renderRun = [](const BarRange&) { return std::string(); };
    layout.ownLine = ownLine;
    layout.commands = commands;
    layout.sectionStarts = sectionStarts;
    for (auto& line : layout.render(1)) {
        lines.push_back(std::move(line));
    }
    const auto written = static_cast<std::int64_t>(skeletonBarNumbers(form.skeleton).size());
    for (const auto& command : form.commands) {
        if (command.beforeBar > written && !(rows && layoutBreakCommands().contains(command.text))) {
            lines.push_back("  " + command.text);
        }
    }
    lines.emplace_back("}");
    return lines;
}

} // namespace ondrel::sketch
