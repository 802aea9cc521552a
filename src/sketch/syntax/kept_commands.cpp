#include "sketch/syntax/kept_commands.hpp"

#include <initializer_list>
#include <utility>

namespace ondrel::sketch {

namespace {

NameSet nameSet(std::initializer_list<const char*> names) {
    NameSet set;
    for (const char* n : names) set.emplace(n);
    return set;
}

std::vector<ArgSpec> argShapes(KeptCommands::Shape shape) {
    using S = KeptCommands::Shape;
    switch (shape) {
    case S::none: return {};
    case S::untimedMusic: return {ArgSpec::music};
    case S::timedThenUntimed: return {ArgSpec::optionalFraction, ArgSpec::music, ArgSpec::music};
    case S::string: return {ArgSpec::string};
    case S::markValue: return {ArgSpec::markValue};
    case S::schemeNumber: return {ArgSpec::scheme};
    case S::path: return {ArgSpec::path};
    case S::pathValue: return {};  // override and set have a rule of their own
    case S::tweak: return {ArgSpec::path, ArgSpec::value, ArgSpec::music};
    case S::shape: return {ArgSpec::value, ArgSpec::path};
    case S::changeStaff: return {};  // change has a rule of its own
    case S::once: return {ArgSpec::music};
    }
    return {};
}

} // namespace

const std::map<std::string, KeptCommands::Shape, std::less<>>& KeptCommands::shapes() {
    static const auto table = [] {
        std::map<std::string, Shape, std::less<>> t;
        for (const char* name :
             {"break", "noBreak", "pageBreak", "noPageBreak", "stemUp", "stemDown", "stemNeutral",
              "slurUp", "slurDown", "slurNeutral", "tieUp", "tieDown", "tieNeutral", "dynamicUp",
              "dynamicDown", "dynamicNeutral", "tupletUp", "tupletDown", "tupletNeutral",
              "autoBeamOn", "autoBeamOff", "hideNotes", "unHideNotes", "textLengthOn",
              "textLengthOff", "improvisationOn", "improvisationOff", "xNotesOn", "xNotesOff",
              "harmonicsOn", "harmonicsOff", "allowPageTurn", "noPageTurn", "pageTurn",
              "bassFigureExtendersOn", "bassFigureExtendersOff", "bassFigureStaffAlignmentUp",
              "bassFigureStaffAlignmentDown", "bassFigureStaffAlignmentNeutral"}) {
            t.emplace(name, Shape::none);
        }
        for (const char* name : {"grace", "acciaccatura", "appoggiatura", "slashedGrace", "incipit"}) {
            t.emplace(name, Shape::untimedMusic);
        }
        t.emplace("afterGrace", Shape::timedThenUntimed);
        t.emplace("bar", Shape::string);
        for (const char* name : {"mark", "textMark", "textEndMark"}) t.emplace(name, Shape::markValue);
        t.emplace("ottava", Shape::schemeNumber);
        for (const char* name : {"revert", "unset", "hide", "omit"}) t.emplace(name, Shape::path);
        for (const char* name : {"override", "set"}) t.emplace(name, Shape::pathValue);
        t.emplace("tweak", Shape::tweak);
        t.emplace("shape", Shape::shape);
        t.emplace("change", Shape::changeStaff);
        t.emplace("once", Shape::once);
        return t;
    }();
    return table;
}

std::optional<KeptCommands::Shape> KeptCommands::shape(std::string_view name) {
    const auto& table = shapes();
    auto it = table.find(name);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

CommandShapeTable KeptCommands::commandShapes() {
    CommandShapeTable table;
    for (const auto& name : voiceCommandNames()) table.emplace(name, std::vector<ArgSpec>{});
    for (const auto& [name, shape] : shapes()) table.emplace(name, argShapes(shape));
    return table;
}

const std::map<std::string, EditorialCommands::Switch, std::less<>>& EditorialCommands::switches() {
    using T = Switch::Target;
    using S = Switch::Setting;
    static const std::map<std::string, Switch, std::less<>> table = {
        {"slurSolid", {T::slur, S::solid}},
        {"slurDashed", {T::slur, S::dashed}},
        {"slurDotted", {T::slur, S::dotted}},
        {"phrasingSlurSolid", {T::phrasingSlur, S::solid}},
        {"phrasingSlurDashed", {T::phrasingSlur, S::dashed}},
        {"phrasingSlurDotted", {T::phrasingSlur, S::dotted}},
        {"tieSolid", {T::tie, S::solid}},
        {"tieDashed", {T::tie, S::dashed}},
        {"tieDotted", {T::tie, S::dotted}},
        {"normalsize", {T::noteSize, S::normalsize}},
        {"small", {T::noteSize, S::small}},
        {"tiny", {T::noteSize, S::tiny}},
        {"teeny", {T::noteSize, S::teeny}},
    };
    return table;
}

CommandShapeTable EditorialCommands::commandShapes() {
    CommandShapeTable table;
    for (const auto& entry : switches()) table.emplace(entry.first, std::vector<ArgSpec>{});
    table.emplace("parenthesize", std::vector<ArgSpec>{ArgSpec::music});
    table.emplace("footnote", std::vector<ArgSpec>{});  // read by a rule of its own
    return table;
}

const NameSet& layoutCommandNames() {
    static const NameSet set = nameSet(
        {"version", "include", "language", "header", "key", "time", "tempo", "sectionLabel",
         "section", "repeat", "alternative", "volta", "fine", "clef", "chordmode", "drummode",
         "figuremode", "new", "with", "layout", "markup", "super", "score", "tuplet"});
    return set;
}

const NameSet& voiceCommandNames() {
    static const NameSet set = nameSet({"voiceOne", "voiceTwo", "voiceThree", "voiceFour", "oneVoice"});
    return set;
}

const NameSet& editorialWrapperNames() {
    static const NameSet set = nameSet({"parenthesize", "footnote"});
    return set;
}

const NameSet& keyModeCommandNames() {
    static const NameSet set = nameSet({"major", "minor", "ionian", "dorian", "phrygian", "lydian",
                                        "mixolydian", "aeolian", "locrian", "bayati", "hijaz",
                                        "hijaz_kar", "kurd", "rast", "sikah", "huzam", "iraq",
                                        "nakriz"});
    return set;
}

} // namespace ondrel::sketch
