#include "sketch/writer/scale_printer.hpp"

#include "sketch/model/key.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/pitch/scale_library.hpp"
#include "sketch/pitch/scale_values.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/writer/key_writer.hpp"

#include <cmath>

namespace ondrel::sketch {

namespace {

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

std::string linesWithNewlines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += '\n';
    }
    return out;
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

std::string hexMask(std::uint32_t mask) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), digits[mask % 16]);
        mask /= 16;
    } while (mask != 0);
    if (out.size() < 6) {
        out.insert(0, 6 - out.size(), '0');
    }
    return "0x" + out;
}

// The scale name of a pitch number: spelled by the scale at a root.
std::string scaleName(const Scale& scale, std::int64_t root, std::int64_t pitchNumber) {
    return scale.spell(pitchNumber, root).noteText();
}

std::string centsText(const Scale& scale, std::int64_t slot) {
    if (slot == 24) {
        return "1200";
    }
    std::string text = decimalText(scale.exactCents[static_cast<std::size_t>(slot)], 2);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

} // namespace

const std::string& ScalePrinter::regenerationCommand() {
    static const std::string command =
        "ONDREL_SCALES_MD=scales.md build/release/src/sketch/ondrel_sketch_tests "
        "--gtest_filter=ScaleReference.RegenerateFile";
    return command;
}

std::string ScalePrinter::summary(const std::vector<Scale>& scales) {
    std::string out;
    for (const auto& scale : scales) {
        out += summaryLine(scale);
        out += '\n';
    }
    return out;
}

std::string ScalePrinter::summaryLine(const Scale& scale) {
    std::string line = padded(scale.code, 6) + padded(tag(scale.set), 6) + hexMask(scale.up) + " " +
                       hexMask(scale.down) + " ";
    std::vector<std::string> items;
    for (std::size_t i = 0; i < 24; ++i) {
        const auto t = static_cast<std::int64_t>(std::llround(scale.exactCents[i] * 10.0));
        if (t == 0 && !(i == 0 && (scale.up & 1U) != 0)) {
            continue;
        }
        const auto magnitude = t < 0 ? -t : t;
        items.push_back(std::to_string(i) + ":" + (t < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
                        std::to_string(magnitude % 10));
    }
    return line + " " + join(items, " ");
}

std::vector<std::string> ScalePrinter::header(std::int64_t scaleCount) {
    static const char* const fixedLines[] = {
        "Search for one scale with `grep -A12 '^### BAYAT ' scales.md` instead of reading the whole file.",
        "",
        "## How to read an entry",
        "",
        "- **Degrees** are ViruDaza English note names for the scale on its home root, written from the root in octave 3",
        "  (no octave mark) up to the root an octave higher, so `d eqf f g a bf c' d'` is one octave of Bayati on D. The octave",
        "  marks only show where the line passes a C; shift the whole line by octaves freely. The names are the ones the",
        "  app writes for this scale, so a file using them reopens unchanged.",
        "- **steps** are the quarter-tone (24-TET slot) distances between neighbouring degrees: `2` is a semitone, `4` a",
        "  whole tone, and an odd step is a microtonal interval (`3` is about 150 c, a neutral second; `5` about 250 c).",
        "- **cents** are the exact distances above the root, for reference. Ondrel plays every note at its 24-TET slot",
        "  (`slot * 50` cents); the library's own cents are guidance and change no sound and no file.",
        "- **up / down**: the ascending and descending forms. A note in either form counts as in the scale (the app's",
        "  out-of-scale check uses both). Use the `down` form for descending lines where it differs.",
        "- **degree chords** (scales of 5 to 8 degrees): the triad stacked in thirds on each degree of the up form, at the",
        "  home root, as the chords track writes it. `d:m` is a chordmode symbol, which 12-TET can name; `<d eqf a>`-style",
        "  note chords carry a quarter-tone third or fifth and have no symbol (the exception block names only `neu` and",
        "  `neu` 7). For another root shift every name as under Transposing. Open chords (`:5`, `:sus2`, `:sus4`) leave the",
        "  third out, so the melody can supply the quarter-tone third; they are written on any degree root.",
        "- **key**: the ViruDaza key the scale is written under when the song sits on the home note, and the one a section",
        "  in this scale carries (the scale in force is read from the key). For another root `R`, the tonic is the slot",
        "  name of `R`, a quarter-tone tonic included (`\\key cqs \\major`). A scale that is not one of the eighteen keys is",
        "  written under its family's key (Saba under `\\bayati`, Ajam under `\\major`, Nahawand under `\\minor`) and its",
        "  other notes carry accidentals; for example Saba's lowered fourth is written `fs'` under `\\key d \\bayati`.",
        "",
        "## Transposing to another root",
        "",
        "The root is the 24-TET slot of the scale's first degree, the tonic of the song's opening `\\key` (0 = C, 1 = C quarter-sharp,",
        "2 = C sharp, 4 = D, 7 = E half-flat). To move an entry from its home root to `R`, add `R - home slot` to the slot of every degree (mod 24) and",
        "respell each with the table below, adding or removing octave marks where the line crosses a C. Every degree keeps its",
        "step size and cents; only the names change. For a seven-note scale prefer one letter per degree.",
        "",
        "Slot to name (one spelling each; add `'` for each octave above octave 3, `,` for each below):",
        "",
    };
    std::vector<std::string> lines = {
        "# Scale reference",
        "",
        "Generated by `ScaleLibrary.skillReference()` from the app's own scale library (" +
            std::to_string(scaleCount) + " scales). Do not edit by hand:",
        "regenerate with `" + regenerationCommand() + "`.",
    };
    lines.insert(lines.end(), std::begin(fixedLines), std::end(fixedLines));
    for (const auto& line : slotTable(0, 12)) {
        lines.push_back(line);
    }
    lines.emplace_back();
    for (const auto& line : slotTable(12, 24)) {
        lines.push_back(line);
    }
    lines.emplace_back();
    return lines;
}

std::vector<std::string> ScalePrinter::slotTable(std::int64_t from, std::int64_t to) {
    std::vector<std::string> numbers;
    std::vector<std::string> names;
    std::string rule = "| --- |";
    for (std::int64_t slot = from; slot < to; ++slot) {
        numbers.push_back(std::to_string(slot));
        names.push_back("`" + homeName(slot) + "`");
        rule += " --- |";
    }
    return {"| slot | " + join(numbers, " | ") + " |", rule, "| name | " + join(names, " | ") + " |"};
}

std::string ScalePrinter::homeName(std::int64_t home) {
    return Pitch(home == 23 ? 71 : 72 + home).noteText();
}

std::string ScalePrinter::keyText(const Scale& scale) {
    if (scale.set == ScaleSet::custom) {
        return "none";
    }
    const auto mode = keyModeFromScaleCode(scale.code);
    if (!mode) {
        return "none";
    }
    std::optional<Key> key;
    try {
        key = Key(scale.homePitchClass, rawValue(*mode));
    } catch (const ModelError&) {
        return "none";
    }
    const std::string command =
        "`\\key " + KeyWriter::tonicName(key->tonic, key->mode) + " \\" + rawValue(*mode) + "`";
    const std::string kind = scaleCode(*mode) == scale.code
                                 ? "its own key"
                                 : "its family's key (it has none of its own: notes the key does not give carry "
                                   "accidentals)";
    const std::string include =
        isRavor(*mode) ? "; an arabic.vd mode, so the file needs `\\include \"arabic.vd\"` before "
                         "`\\language \"english\"`"
                       : "; a Western mode: no include needed";
    return command + ", " + kind + include;
}

std::vector<std::string> ScalePrinter::entry(const Scale& scale) {
    const auto home = scale.homePitchClass;
    std::vector<std::string> lines = {
        "### " + scale.code + " \u2014 " + scale.name,
        "",
        "- set: " + rawValue(scale.set) + ", library index " + std::to_string(scale.index),
    };
    if (!scale.aliases.empty()) {
        lines.push_back("- aliases: " + join(scale.aliases, ", ") +
                        " (other names for this scale; the file never writes them, it writes the scale as its "
                        "key, the `key` line below)");
    }
    lines.push_back("- home: `" + homeName(home) + "` (slot " + std::to_string(home) +
                    ", the tonic of the opening `\\key` when the song sits on the home note)");
    lines.push_back("- key: " + keyText(scale));
    std::vector<std::string> notes;
    if (!scale.comment.empty()) {
        notes.push_back("scale: " + scale.comment);
    }
    if (!scale.upComment.empty()) {
        notes.push_back("up: " + scale.upComment);
    }
    if (!scale.downComment.empty()) {
        notes.push_back("down: " + scale.downComment);
    }
    if (!notes.empty()) {
        lines.push_back("- source notes: " + join(notes, "; "));
    }
    for (auto& line : formLines("up", scale.up, scale, home)) {
        lines.push_back(std::move(line));
    }
    if (scale.down == scale.up) {
        lines.emplace_back("- down: same as up");
    } else {
        for (auto& line : formLines("down", scale.down, scale, home)) {
            lines.push_back(std::move(line));
        }
    }
    if (auto chords = degreeChordLine(scale)) {
        lines.push_back(std::move(*chords));
    }
    lines.emplace_back();
    return lines;
}

std::vector<std::string> ScalePrinter::formLines(std::string_view label, std::uint32_t mask, const Scale& scale,
                                                 std::int64_t root) {
    auto slots = sketch::slots(mask);
    slots.push_back(24);
    std::vector<std::string> names;
    std::vector<std::string> steps;
    std::vector<std::string> cents;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        names.push_back(scaleName(scale, root, root + slots[i] + 72));
        if (i > 0) {
            steps.push_back(std::to_string(slots[i] - slots[i - 1]));
        }
        cents.push_back(centsText(scale, slots[i]));
    }
    return {
        "- " + std::string(label) + ": `" + join(names, " ") + "`",
        "  - steps: " + join(steps, " ") + " (quarter tones, sum 24)",
        "  - cents: " + join(cents, " "),
    };
}

std::optional<std::string> ScalePrinter::degreeChordLine(const Scale& scale) {
    const auto chords = ScaleChords::degreeChords(ScaleResolution(scale, scale.homePitchClass), ChordSize::triad);
    if (chords.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    for (const auto& chord : chords) {
        texts.push_back(chordText(chord, scale, scale.homePitchClass));
    }
    return "- degree chords: `" + join(texts, " ") + "`";
}

std::string ScalePrinter::chordText(const DegreeChord& chord, const Scale& scale, std::int64_t root) {
    const StepContent content = chord.content(ChordBass::root(), ScaleResolution(scale, root));
    if (const auto* symbol = std::get_if<StepContent::ChordSymbol>(&content.value)) {
        return symbol->symbol.rootName + (symbol->symbol.quality ? ":" + *symbol->symbol.quality : "");
    }
    const auto r = floorMod(chord.rootSlot, 24);
    const auto base = r == 23 ? 71 : r + 72;
    std::vector<std::string> names;
    for (const auto step : chord.steps) {
        names.push_back(scaleName(scale, root, base + step));
    }
    return "<" + join(names, " ") + ">";
}

std::string ScaleLibrary::skillReference() const {
    std::vector<std::string> lines = ScalePrinter::header(static_cast<std::int64_t>(scales.size()));
    lines.emplace_back("## Index");
    lines.emplace_back();
    lines.emplace_back("| Code | Name | Aliases | Set | Home | Slot |");
    lines.emplace_back("| --- | --- | --- | --- | --- | --- |");
    for (const auto set : builtInScaleSets()) {
        for (const auto& scale : scalesIn(set)) {
            lines.push_back("| " + scale.code + " | " + scale.name + " | " + join(scale.aliases, ", ") + " | " +
                            rawValue(scale.set) + " | " + ScalePrinter::homeName(scale.homePitchClass) + " | " +
                            std::to_string(scale.homePitchClass) + " |");
        }
    }
    lines.emplace_back();
    for (const auto set : builtInScaleSets()) {
        const auto members = scalesIn(set);
        lines.push_back("## " + rawValue(set) + " (" + std::to_string(members.size()) + " scales)");
        lines.emplace_back();
        for (const auto& scale : members) {
            for (auto& line : ScalePrinter::entry(scale)) {
                lines.push_back(std::move(line));
            }
        }
    }
    return linesWithNewlines(lines);
}

} // namespace ondrel::sketch
