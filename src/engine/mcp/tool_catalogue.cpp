// The 44 tool descriptions a client lists: ten read tools, then 34 edit tools. The
// descriptions are what the assistant reads to choose and call a tool; they are sent
// exactly as written here.

#include "engine/mcp/ondrel_toolbox.hpp"

#include <utility>

namespace ondrel::engine::mcp {

using nlohmann::json;

namespace {

json readAnnotations() { return {{"readOnlyHint", true}, {"destructiveHint", false}, {"openWorldHint", false}}; }
json editAnnotations() { return {{"readOnlyHint", false}, {"openWorldHint", false}}; }

json toolDescription(const std::string& name, const std::string& description, json inputSchema, json annotations) {
    return {{"name", name}, {"description", description}, {"inputSchema", std::move(inputSchema)},
            {"annotations", std::move(annotations)}};
}

json integerProperty(const std::string& description) { return OndrelToolbox::property(description, "integer"); }
json booleanProperty(const std::string& description) { return OndrelToolbox::property(description, "boolean"); }
json textProperty(const std::string& description) { return OndrelToolbox::stringProperty(description); }
json choiceProperty(const std::string& description, std::vector<std::string> choices) {
    return OndrelToolbox::stringProperty(description, std::move(choices));
}
json listProperty(const std::string& itemType, const std::string& description) {
    return OndrelToolbox::arraySchema(json{{"type", itemType}}, description);
}

const char* const closingText =
    "Applied in the open window as one undo step (the user's Cmd-Z undoes it) and listed in its Activity tab. "
    "The reply gives the summary, what followed or changed and the new findings.";

const char* const editorialMeaning =
    "An editorial mark shows what an editor added to the source: parentheses round a mark or a note head, a "
    "dashed slur or tie, a cautionary accidental, a small note. A remark is where the reason goes (set_remark).";

json editTool(const std::string& name, const std::string& ownText, json properties,
              const std::vector<std::string>& required) {
    return toolDescription(name, ownText + closingText,
                           OndrelToolbox::objectSchema(std::move(properties), required, true), editAnnotations());
}

json trackRange() {
    return {{"track", OndrelToolbox::trackProperty()},
            {"from", integerProperty("First printed bar.")},
            {"to", integerProperty("Last printed bar; defaults to from.")}};
}

} // namespace

const json& OndrelToolbox::readTools() {
    static const json tools = [] {
        json list = json::array();
        list.push_back(toolDescription(
            "list_documents",
            "Lists the sketches open in Ondrel: id, title, file name (none for an untitled sketch), whether its text "
            "has changed since the window opened (no saved flag is available, so this stays true after a Save) and "
            "whether Claude can edit it now (`editable`: the Claude edit switch is on and the text has no errors; "
            "otherwise `edit_blocked_reason` says which). Every other tool takes the id.",
            objectSchema(json::object(), {}, false), readAnnotations()));
        list.push_back(toolDescription(
            "get_sketch",
            "Returns the sketch's full text (the Sketch dialect: ViruDaza with English note names, absolute pitch, 24 "
            "slots per octave) as the first text content item, alone, and its findings (errors, warnings, info; at "
            "most 200) as the second. Prefer describe_song and read_bars for large sketches.",
            objectSchema(json::object(), {}, true), readAnnotations()));
        list.push_back(toolDescription(
            "describe_song",
            "Returns JSON describing the song: header (title), sections (index from 0, label, bars, meter, tempo, the "
            "key in force and whether it is the section's own, the scale that key stands for, repeats, endings), "
            "tempo_marks (the tempo changes at bar lines inside sections: before_bar, bpm and unit, text such as "
            "rit.), roadmap, pickup, tracks (variable name, kind notes/chords/drums, instrument (its General MIDI "
            "name, own_sound: whether this install has a sound of its own for it, and what it plays as here), clef, "
            "range, transposition, follows), groups (kind, name, members, and inside: the index of the group it "
            "stands in, when it stands in one), phrases and where each is used. Tracks are named by variable name, "
            "printed bars are numbered from 1, sections from 0.",
            objectSchema(json::object(), {}, true), readAnnotations()));
        list.push_back(toolDescription(
            "read_bars",
            "Reads printed bars `from` to `to` of one track: each bar's dialect text exactly as the writer writes it, "
            "its step grid label and step tokens (a hold is -, a rest r, or s in a chords track), and whether the bar "
            "is kept as written (read-only in the grid, edit it with insert or replace_sketch). A grid label ending "
            "+t means the bar holds triplet runs, one step per cell inside each. A token can end with marks in "
            "brackets and a grace group such as [acciaccatura: e'8]; grace notes take no step of their own. A bar is "
            "kept as written only for what the grid cannot hold (an odd tuplet, a mark on a tied continuation, a "
            "command inside a tuplet, \\incipit, \\bar, a Score or Timing property); drawing commands such as \\once "
            "\\override, \\stemDown, \\tweak and \\allowPageTurn ride on their note and keep the bar plain, written "
            "back before it. A kept bar of two to four voices (<< >>) also lists `voices`, each with its own grid "
            "and steps. Tracks are named by variable name, printed bars are numbered from 1, sections from 0.",
            objectSchema({{"track", trackProperty()},
                          {"from", integerProperty("First printed bar, from 1.")},
                          {"to", integerProperty("Last printed bar; defaults to from.")}},
                         {"track", "from"}, true),
            readAnnotations()));
        list.push_back(toolDescription(
            "grid_options",
            "Lists the step grids a printed bar offers for its meter, by label (8, 3:2, 2+2+3), with the number of "
            "steps each has. With `track`, the bar's triplet runs are laid on each grid and its labels end +t (8+t); "
            "without it, the meter's plain grids. Pass a label to set_steps, set_grid or quantise.",
            objectSchema({{"bar", integerProperty("Printed bar number, from 1.")}, {"track", trackProperty()}},
                         {"bar"}, true),
            readAnnotations()));
        list.push_back(toolDescription(
            "scale_guide",
            "Advice, never a refusal: how notes sit in the scale in force at a place and against the chord sounding "
            "there. For each note: in key with its degree, an alternate, a substitute from a sibling scale, or out by "
            "k quarter tones from the nearest degree; chord tone, fits or clashes; and a rank and reason. Nothing an "
            "edit tool writes is refused on these grounds.",
            objectSchema({{"track", trackProperty()},
                          {"bar", integerProperty("Printed bar number, from 1.")},
                          {"notes", listProperty("string", "Notes as ViruDaza English names with octave marks, such "
                                                           "as c' eqf' bf.")},
                          {"offset_beats", property("Quarter-note beats from the start of the bar, for the chord "
                                                    "sounding then. Default 0.",
                                                    "number")}},
                         {"track", "bar", "notes"}, true),
            readAnnotations()));
        list.push_back(toolDescription(
            "degree_chords",
            "Lists the chords stacked on each degree of a section's scale: degree, label, steps in quarter tones, and "
            "the chord as a chords-track token (write it with set_steps or write_bars into a chords track).",
            objectSchema({{"section", integerProperty("Section index from 0. Default 0.")},
                          {"size", choiceProperty("Chord family.", {"triads", "sevenths", "open", "extended"})}},
                         {}, true),
            readAnnotations()));
        list.push_back(toolDescription(
            "phrase_advice",
            "What phrase actions can do on whole bars of a track: why Make Phrase would be refused (or not), which "
            "phrases could be used there and why not, and which uses the range touches.",
            objectSchema({{"track", trackProperty()},
                          {"from", integerProperty("First printed bar.")},
                          {"to", integerProperty("Last printed bar; defaults to from.")}},
                         {"track", "from"}, true),
            readAnnotations()));
        list.push_back(toolDescription(
            "transform_advice",
            "What each transform (invert, retrograde, sequence, fit to scale, transpose) can do on a range of a "
            "track, each refusal as its reason, and where a sequence would write and overwrite.",
            objectSchema(trackRange(), {"track", "from"}, true), readAnnotations()));
        list.push_back(toolDescription(
            "list_remarks",
            "Lists the song's remarks, the critical report: each is a comment an editor attached to one note, chord "
            "or rest to say why a reading is what it is (written in the file as ViruDaza's \\footnote before the "
            "note). Returns JSON in score order: number, track, track_name, printed bar, offset_beats (quarter-note "
            "beats from the bar's start), step and grid (where set_remark and remove_remark find it; absent for a "
            "kept bar) and the text. The bar number is worked out from where the note is each time, so it follows a "
            "bar added before it. Use read_bars for the bars themselves with every editorial mark as written.",
            objectSchema(json::object(), {}, true), readAnnotations()));
        return list;
    }();
    return tools;
}

const json& OndrelToolbox::editTools() {
    static const json tools = [] {
        const json track = trackProperty();
        const std::vector<std::string> kindChoices = editorialKindNames();
        json list = json::array();
        list.push_back(editTool(
            "write_bars",
            "Replaces a run of bars of a track with bars written in the Sketch dialect, starting at printed bar "
            "`from`: ViruDaza English note names, absolute pitch (c' is middle C; qf/qs are quarter tones: eqf' is E "
            "half-flat; ef' fs'), durations as ViruDaza writes them, every bar complete for its section's meter and "
            "ending in `|`. A chords track takes chordmode content (c1:m | f2 g2 |), a drums track drummode (bd4 sn "
            "bd sn |). Marks the reader keeps (slurs, dynamics, articulations) are kept. A triplet run inside a bar "
            "is accepted (f'4 \\tuplet 3/2 { e'8 f' e' } d'2 |), as is a grace group before a note, with the note's "
            "own duration written after it (\\acciaccatura { e'8 } f'4; also \\appoggiatura, \\slashedGrace and "
            "\\grace; a grace inside a triplet is kept as written, read-only in the grid), and \\sustainOn and "
            "\\sustainOff after a note, and drawing commands before a note (\\once \\override NoteHead.color = #red, "
            "\\stemDown, \\set Staff.\u2026) that keep the bar plain. Writing silent bars: r1 | (s1 | in chords). No "
            "\\repeat, \\relative, \\key, \\time or \\tempo (the form holds those); the pickup and cadenza bars "
            "cannot be replaced. Editorial forms are accepted and kept as ordinary bars: \\parenthesize before a note "
            "or a chord pitch, and after an event (c'4-\\parenthesize -. d'-\\parenthesize \\f, a word as "
            "-\\parenthesize ^\"dolce\"); ? and ! after a pitch (fs'?4 f'!); \\slurDashed, \\phrasingSlurDashed and "
            "\\tieDashed (or Dotted) before the event that starts the curve, each closed with the Solid command "
            "before the bar's | (\\slurDashed c'4( d') \\slurSolid); \\small, \\tiny or \\teeny before the notes, "
            "closed with \\normalsize before the |; and \\footnote #'(0 . 3) \"text\" before a note, which is a "
            "remark (better set with set_remark). No switch carries across a bar line. Writing inside a phrase use "
            "edits the phrase and every use. ",
            {{"track", track},
             {"from", integerProperty("First printed bar to replace.")},
             {"text", textProperty("The bars, e.g. \"c'4 d' e' f' | g'1 |\".")},
             {"keep_notes", keepNotesProperty()}},
            {"track", "from", "text"}));
        list.push_back(editTool(
            "set_steps",
            "Sets steps of one bar on a grid (see grid_options). Pass `steps` (one token per grid step: a note such "
            "as c' or eqf'', a chord <c' e' g'>, a hold -, a rest r; in a chords track a symbol such as d:m7, N.C. is "
            "r, a rest s; in a drums track bd or <bd hh>) to set the whole bar, or `step` (from 0) with one `token`. "
            "Without `grid`, the grid the bar is shown on is used; a bar with triplet runs offers +t labels (see "
            "grid_options with `track`). A note keeps its grace group. ",
            {{"track", track},
             {"bar", integerProperty("Printed bar number.")},
             {"steps", listProperty("string", "Every step of the bar, in order.")},
             {"step", integerProperty("A single step, from 0.")},
             {"token", textProperty("The token for `step`.")},
             {"grid", textProperty("Grid label, such as 8, 3:2 or 8+t.")},
             {"keep_notes", keepNotesProperty()}},
            {"track", "bar"}));
        list.push_back(editTool(
            "set_grid",
            "Shows the bars `from`..`to` of a track on another step grid, resampling the music (a +t label from "
            "grid_options keeps the bars' triplet runs). ",
            {{"track", track},
             {"from", integerProperty("First printed bar.")},
             {"to", integerProperty("Last printed bar; defaults to from.")},
             {"grid", textProperty("Grid label from grid_options.")}},
            {"track", "from", "grid"}));
        list.push_back(editTool("quantise", "Fits a free bar (one no grid holds) onto a grid. ",
                                {{"track", track},
                                 {"bar", integerProperty("Printed bar number.")},
                                 {"grid", textProperty("Grid label.")}},
                                {"track", "bar", "grid"}));
        list.push_back(editTool("add_track",
                                "Adds a track from a preset (the same as Ondrel's + Track menu), after another track "
                                "or at the end. Preset ids: " +
                                    presetIdsText() + ". Up to 32 staves. ",
                                {{"preset", textProperty("A preset id.")},
                                 {"after", textProperty("Variable name of the track to add it after.")}},
                                {"preset"}));
        list.push_back(editTool("remove_track", "Removes a track. ", {{"track", track}}, {"track"}));
        list.push_back(editTool("move_track", "Moves a track up (negative) or down in the score. ",
                                {{"track", track}, {"by", integerProperty("Places to move; negative is up.")}},
                                {"track", "by"}));
        list.push_back(editTool(
            "set_track",
            "Changes a track's settings: name (the printed staff name), sound (any General MIDI instrument name as "
            "ViruDaza writes it, such as english horn, flute, acoustic grand, string ensemble 1; written whether or "
            "not this install has a sound of its own for it, and the reply says what it plays as here; a name outside "
            "General MIDI is refused), range (range_low and range_high as pitches, or clear_range), transposition "
            "(the written note for a transposing instrument, such as bf; stored music stays concert pitch), follows "
            "(scale, chord, bass or pitch: what its notes follow when the harmony changes), clef (treble, bass, "
            "alto, tenor, treble_8). Omitted settings are kept; an empty string clears name or sound. ",
            {{"track", track},
             {"name", textProperty("Staff name.")},
             {"sound", textProperty("General MIDI instrument name.")},
             {"range_low", textProperty("Lowest pitch, e.g. c.")},
             {"range_high", textProperty("Highest pitch, e.g. g''.")},
             {"clear_range", booleanProperty("Remove the range.")},
             {"transposition", textProperty("Transposition note such as bf, or empty to clear.")},
             {"follows", choiceProperty("What the notes follow.", {"scale", "chord", "bass", "pitch"})},
             {"clef", textProperty("Clef name (notes tracks).")}},
            {"track"}));
        list.push_back(editTool(
            "group_tracks",
            "Brackets neighbouring tracks into a group printed as a piano staff (two to four staves, no group "
            "inside), choir staff or staff group. Choir staffs and staff groups nest: give every track of an inner "
            "group to make a group around it, or some of a group's tracks to make one inside it. ",
            {{"tracks", listProperty("string", "Variable names of the member tracks.")},
             {"kind", choiceProperty("Group kind.", {"piano_staff", "choir_staff", "staff_group"})},
             {"name", textProperty("Group name.")}},
            {"tracks"}));
        list.push_back(editTool("ungroup",
                                "Dissolves a group (index from 0 in describe_song's groups); its tracks stay, in the "
                                "groups around and inside it. ",
                                {{"group", integerProperty("Group index from 0.")}}, {"group"}));
        list.push_back(editTool("add_section",
                                "Adds a section. With `duplicate` it copies that section; with `at` it inserts a new "
                                "section at that index; otherwise it adds one after section `after` (the end by "
                                "default). ",
                                {{"after", integerProperty("Section index to add after.")},
                                 {"at", integerProperty("Index to insert at.")},
                                 {"duplicate", integerProperty("Section index to copy.")}},
                                {}));
        list.push_back(editTool(
            "edit_section",
            "Edits a section: label, bars (body bars, 1 to 64), meter (\"3/4\", \"7/8\"), repeat (passes, 1 for "
            "none), endings (bar counts of the volta endings), tempo (tempo_bpm with tempo_unit like \"4\"; "
            "inherit_tempo true to take the song's), key (key_tonic as a note name, quarter tones too, and key_mode, "
            "one of the eighteen ViruDaza modes: major, minor, ionian, dorian, phrygian, lydian, mixolydian, aeolian, "
            "locrian, bayati, hijaz, hijaz_kar, kurd, rast, sikah, huzam, iraq, nakriz; giving one keeps the other as "
            "it is in force; inherit_key true to take the key before it, refused for the first section, whose key is "
            "the song's opening key). A key holds until a later section has its own. A scale name or code (Saba) is "
            "refused with the key it is written under. A key change changes the key and nothing else: no note moves "
            "and none is renamed, whatever the tracks follow. Pass move_notes true to re-render the tracks that "
            "follow the harmony into the new key in the same undo step (Move Notes to Key), or call respell_from_key "
            "to give notes the names the key gives them. Changing the meter to one of another bar length keeps every "
            "note at its time and cuts the bars again (a note over a new bar line is tied, a chord struck again, the "
            "last bar padded with rest), so the section's bar count follows the music; omit `bars` (or send its old "
            "value) to keep all of it, and a `bars` that differs is applied after the cut, the dropped bars being "
            "named in the reply. A meter of the same bar length (3/4 and 6/8) changes only the beat grouping. A kept "
            "bar, a bar with voices or a bar with a whole-bar tuplet in that section refuses the change, naming the "
            "track and bar. Changing only `bars` keeps the bars you keep and pads or drops at the end. ",
            {{"section", integerProperty("Section index from 0.")},
             {"label", textProperty("Section label.")},
             {"bars", integerProperty("Body bar count.")},
             {"meter", textProperty("Time signature such as 4/4.")},
             {"repeat", integerProperty("Passes through the body; 1 means no repeat.")},
             {"endings", listProperty("integer", "Bar counts of each ending.")},
             {"tempo_bpm", integerProperty("Beats per minute.")},
             {"tempo_unit", textProperty("Beat unit: 4 (quarter), 2, 8, or dotted such as 4..")},
             {"inherit_tempo", booleanProperty("Take the song's tempo.")},
             {"key_tonic", textProperty("Key tonic as a note name, e.g. d or eqf.")},
             {"key_mode", textProperty("ViruDaza key mode, e.g. bayati or mixolydian (the eighteen are listed above).")},
             {"inherit_key", booleanProperty("Take the key in force from the section before (not the first section).")},
             {"move_notes", moveNotesProperty()}},
            {"section"}));
        list.push_back(editTool(
            "set_tempo_mark",
            "Sets or removes a tempo change at the bar line before a bar inside a section: `tempo_bpm` (with "
            "`tempo_unit`, default 4) for a metronome, `text` for words such as rit., accel., a tempo or Tempo I "
            "(alone, or with a bpm), or `remove` true to take the mark at that bar off. `bar` is a printed bar, not a "
            "section's first bar (that tempo is the section's own: use edit_section). Words alone need a metronome "
            "before them. Replaces any mark already at the bar. ",
            {{"bar", integerProperty("Printed bar the mark stands before.")},
             {"tempo_bpm", integerProperty("Beats per minute.")},
             {"tempo_unit", textProperty("Beat unit: 4 (quarter), 2, 8, or dotted such as 4.. Default 4.")},
             {"text", textProperty("Words such as rit., accel., a tempo.")},
             {"remove", booleanProperty("Take the mark at this bar off.")}},
            {"bar"}));
        list.push_back(editTool("delete_section", "Deletes a section and its bars from every track. ",
                                {{"section", integerProperty("Section index from 0.")}}, {"section"}));
        list.push_back(editTool("move_section", "Moves a section earlier (negative) or later. ",
                                {{"section", integerProperty("Section index from 0.")},
                                 {"by", integerProperty("Places; negative is earlier.")}},
                                {"section", "by"}));
        list.push_back(editTool(
            "set_roadmap",
            "Sets what follows the sections: none (straight through), fine (\\fine at the end), dc_al_fine (needs "
            "fine_after_bar), ds_al_coda (needs segno_bar, ending_bar, coda_section). Bars are printed bar numbers. ",
            {{"kind", choiceProperty("Roadmap kind.", {"none", "fine", "dc_al_fine", "ds_al_coda"})},
             {"fine_after_bar", integerProperty("For dc_al_fine.")},
             {"segno_bar", integerProperty("For ds_al_coda.")},
             {"ending_bar", integerProperty("For ds_al_coda.")},
             {"coda_section", integerProperty("Section index of the coda.")}},
            {"kind"}));
        list.push_back(editTool("set_pickup",
                                "Sets the pickup (anacrusis) bar's length as a duration (\"4\", \"8.\", \"2\"), or "
                                "removes it with none:true. ",
                                {{"duration", textProperty("Duration such as 4 or 8.")},
                                 {"none", booleanProperty("Remove the pickup.")}},
                                {}));
        list.push_back(editTool("set_song",
                                "Changes song settings: title and tempo (tempo_bpm with tempo_unit). The key is a "
                                "section's, set with edit_section. ",
                                {{"title", textProperty("Song title.")},
                                 {"tempo_bpm", integerProperty("Beats per minute.")},
                                 {"tempo_unit", textProperty("Beat unit such as 4.")}},
                                {}));
        list.push_back(editTool("transpose_song",
                                "Moves every pitch and every scale root together by semitones (negative is down). ",
                                {{"semitones", integerProperty("Semitones; 1 is a half step, 12 an octave.")}},
                                {"semitones"}));
        list.push_back(editTool(
            "transform",
            "Transforms a range of a track (the same as the Transform menu): invert (mirror around the first note), "
            "retrograde, sequence (copy the range into the bars after it, moved by `degrees` degrees of the scale; it "
            "overwrites those bars), fit_to_scale (move out-of-scale notes to the nearest degree), transpose (by "
            "`quarter_tones`: 1, 2 semitone, 24 octave, negative down). Acts on exactly the steps named "
            "(from_step..to_step, from 0, default the whole bars) except sequence, which rounds to whole bars. Check "
            "transform_advice first. ",
            {{"track", track},
             {"from", integerProperty("First printed bar.")},
             {"to", integerProperty("Last printed bar; defaults to from.")},
             {"transform",
              choiceProperty("Which transform.", {"invert", "retrograde", "sequence", "fit_to_scale", "transpose"})},
             {"degrees", integerProperty("For sequence.")},
             {"quarter_tones", integerProperty("For transpose.")},
             {"from_step", integerProperty("First step in the first bar, from 0.")},
             {"to_step", integerProperty("Last step in the last bar, from 0.")}},
            {"track", "from", "transform"}));
        list.push_back(editTool(
            "respell_from_key",
            "Gives the notes of a range of a track the names the key in force gives them (the same as Transform > "
            "Respell from Key): the same sounds under other names, so `gf'` in a key of sharps becomes `fs'`; nothing "
            "moves and no sound changes. Acts on exactly the steps named (from_step..to_step, from 0, default the "
            "whole bars). Refused, with no change, when every name already agrees with the key. ",
            {{"track", track},
             {"from", integerProperty("First printed bar.")},
             {"to", integerProperty("Last printed bar; defaults to from.")},
             {"from_step", integerProperty("First step in the first bar, from 0.")},
             {"to_step", integerProperty("Last step in the last bar, from 0.")}},
            {"track", "from"}));
        list.push_back(editTool(
            "derive",
            "Adds a pad or a bass derived from the first chords track after it, the same as + Track > From Chords: "
            "the pad holds each chord voice-led, the bass puts the root (or root and fifth) under each beat group. ",
            {{"kind", choiceProperty("What to derive.", {"pad", "bass"})},
             {"bass_mode", choiceProperty("For bass.", {"roots", "root_and_fifth"})}},
            {"kind"}));
        list.push_back(editTool("phrase_make",
                                "Makes a phrase (a named run of whole bars of one track kind) from bars of a track; "
                                "the bars become its first use. Names are letters only. ",
                                {{"name", textProperty("Phrase name, letters only.")},
                                 {"track", track},
                                 {"from", integerProperty("First printed bar.")},
                                 {"to", integerProperty("Last printed bar.")}},
                                {"name", "track", "from", "to"}));
        list.push_back(editTool("phrase_use",
                                "Puts a phrase on bars of a track (the bars must be as many as the phrase's), "
                                "optionally shifted by quarter tones (2 per semitone) written as \\transpose from "
                                "to. ",
                                {{"name", textProperty("Phrase name.")},
                                 {"track", track},
                                 {"from", integerProperty("First printed bar.")},
                                 {"to", integerProperty("Last printed bar.")},
                                 {"shift_quarter_tones", integerProperty("Shift in quarter tones; default none.")},
                                 {"from_note", textProperty("The note the shift is written from. Default c.")}},
                                {"name", "track", "from", "to"}));
        list.push_back(editTool("phrase_detach",
                                "Turns the phrase uses touching bars `from`..`to` of a track into ordinary bars. ",
                                trackRange(), {"track", "from"}));
        list.push_back(editTool("phrase_rename", "Renames a phrase everywhere. ",
                                {{"name", textProperty("Current name.")},
                                 {"new_name", textProperty("New name, letters only.")}},
                                {"name", "new_name"}));
        list.push_back(editTool("phrase_delete", "Deletes a phrase, leaving its uses as ordinary bars. ",
                                {{"name", textProperty("Phrase name.")}}, {"name"}));
        list.push_back(editTool("phrase_shift",
                                "Sets the shift of the phrase use that covers a bar, in quarter tones. ",
                                {{"track", track},
                                 {"bar", integerProperty("A printed bar inside the use.")},
                                 {"quarter_tones", integerProperty("The shift; 0 for none.")}},
                                {"track", "bar", "quarter_tones"}));
        list.push_back(editTool(
            "insert",
            "Adds a mark or marking the way Source's Insert menu does, on an event or a bar of a track (`command` is "
            "the menu item's title, case does not matter). " +
                insertItemsText() +
                ". Name a start (`bar`, `event`) and optionally an end (`to_bar`, default `bar`; `to_event`, default "
                "the last event of the end bar): `event` is the n-th note, chord or rest of the bar from 1 (clefs are "
                "not counted); a range, across bars if you like (a crescendo over bars 3 to 4 is bar 3, event 1, "
                "to_bar 4), is what slurs, hairpins and other spanners need. `event` alone is that one event; with "
                "neither `event` nor an end the whole bar is selected. `direction` is neutral, above or below. Text "
                "items take `text`. The text gains the same marks Source writes (staccato is -.). ",
            {{"command", textProperty("The Insert item's title.")},
             {"track", track},
             {"bar", integerProperty("Printed bar.")},
             {"event", integerProperty("n-th event of the bar, from 1.")},
             {"to_bar", integerProperty("Printed bar the range ends in; defaults to bar.")},
             {"to_event", integerProperty("Last event of the range, in to_bar; defaults to that bar's last event.")},
             {"direction", choiceProperty("Placement.", {"neutral", "above", "below"})},
             {"text", textProperty("For text, tempo and lyrics items.")}},
            {"command", "track", "bar"}));
        list.push_back(editTool(
            "set_remark",
            std::string("Sets the remark of the note, chord or rest at a step of one bar: adds it, or changes its "
                        "text when it has one. ") +
                editorialMeaning +
                " Name the event by `track`, printed `bar` and `step` (a step of the bar's grid, from 0, as in "
                "set_steps; a hold names the note it extends; list_remarks gives each remark's step). The text may "
                "have several lines (a new line starts a new line of the remark). A new remark is written as "
                "\\footnote #'(0 . 3) \"text\" before the note; a changed one keeps its own offset. Refused on a kept "
                "bar, a step that continues a note from the bar before, and anything but a note, chord or rest on a "
                "notes track. ",
            {{"track", track},
             {"bar", integerProperty("Printed bar number.")},
             {"step", integerProperty("Step of the bar's grid, from 0.")},
             {"text", textProperty("The remark: why the reading is what it is, naming the sources.")},
             {"grid", textProperty("Grid label, such as 8, 3:2 or 8+t.")}},
            {"track", "bar", "step", "text"}));
        list.push_back(editTool("remove_remark",
                                "Takes the remark off the note, chord or rest at a step of one bar (named as in "
                                "set_remark). Refused when there is none, and on a kept bar. ",
                                {{"track", track},
                                 {"bar", integerProperty("Printed bar number.")},
                                 {"step", integerProperty("Step of the bar's grid, from 0.")},
                                 {"grid", textProperty("Grid label, such as 8, 3:2 or 8+t.")}},
                                {"track", "bar", "step"}));
        json editorialRange{{"track", track},
                            {"from", integerProperty("First printed bar.")},
                            {"to", integerProperty("Last printed bar; defaults to from.")},
                            {"from_step", integerProperty("First step in the first bar, from 0.")},
                            {"to_step", integerProperty("Last step in the last bar, from 0.")}};
        json markRange = editorialRange;
        markRange["kind"] = choiceProperty("What to mark.", kindChoices);
        json unmarkRange = editorialRange;
        unmarkRange["kind"] = choiceProperty("What to unmark.", kindChoices);
        list.push_back(editTool(
            "mark_editorial",
            std::string("Marks everything of one kind in a range of one track as editorial, the edition convention "
                        "(Henle's parentheses with Baerenreiter's dashed slurs and small notes): ") +
                "articulations (articulations and ornaments), dynamics (dynamics and hairpins), fingerings, words, "
                "slurs (slurs and phrasing slurs starting in the range), ties (ties starting in the range), "
                "accidentals (the cautionary form on each pitch with an accidental), notes (small size), note_heads "
                "(parentheses round each note or chord pitch)" +
                ". " + editorialMeaning +
                " Acts on the notes that start in the range (from_step and to_step trim the first and last bar, as "
                "in transform) and counts what it marked; when the range holds none of the kind it changes nothing "
                "and says so. Refused on a kept bar and on a chords track. Everything of the kind there already "
                "marked is refused (unmark_editorial takes it off). ",
            markRange, {"track", "from", "kind"}));
        list.push_back(editTool(
            "unmark_editorial",
            "Takes the editorial marking off everything of one kind in a range of one track (the opposite of "
            "mark_editorial, with the same kinds and range). Refused when some of the kind in the range is not "
            "marked, so a range is never half taken off by mistake: narrow the range, or call mark_editorial first. ",
            unmarkRange, {"track", "from", "kind"}));
        list.push_back(editTool("replace_sketch",
                                "Replaces the whole text with a new Sketch-dialect text, as pasting in Source would. "
                                "Refused if the new text has errors or does not read as a sketch. Prefer the "
                                "specific tools; this is for what they cannot say (kept blocks, header fields, "
                                "lyrics). ",
                                {{"text", textProperty("The complete sketch text.")}}, {"text"}));
        return list;
    }();
    return tools;
}

const json& OndrelToolbox::allTools() {
    static const json tools = [] {
        json list = readTools();
        for (const auto& tool : editTools()) {
            list.push_back(tool);
        }
        return list;
    }();
    return tools;
}

const std::set<std::string>& OndrelToolbox::editToolNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> result;
        for (const auto& tool : editTools()) {
            result.insert(tool["name"].get<std::string>());
        }
        return result;
    }();
    return names;
}

} // namespace ondrel::engine::mcp
