#pragma once

// The sketch text the read, tokenizer and highlighter benchmarks share: a song of the given
// number of bars in as many tracks, each bar on its own line with a bar-number comment
// (about 115 KB for 400 bars in 8 tracks).

#include <string>

namespace ondrel::sketch::bench {

inline std::string longSongText(int bars, int tracks) {
    std::string text = "\\version \"2.24.0\"\n\\language \"english\"\n\\header { title = \"Long Song\" }\n\n";
    text += "form = {\n  \\time 4/4 \\key d \\major \\tempo 4 = 100\n  \\sectionLabel \"A\"\n";
    for (int bar = 1; bar <= bars; ++bar) {
        text += "  s1 |";
        if (bar % 8 == 0) text += "\n";
        if (bar % 64 == 0 && bar < bars) text += "  \\sectionLabel \"S" + std::to_string(bar) + "\"\n";
    }
    text += "}\n\n";
    const char* pitches[] = {"d'", "e'", "fs'", "g'", "a'", "b'", "cs''", "d''"};
    std::string score = "\\score {\n  <<\n";
    for (int t = 0; t < tracks; ++t) {
        std::string name = "part" + std::string(1, static_cast<char>('a' + t));
        text += "% sketch: range=c-c'''\n" + name + " = {\n";
        for (int bar = 1; bar <= bars; ++bar) {
            text += "  ";
            for (int beat = 0; beat < 4; ++beat) {
                const char* p = pitches[(bar + beat + t) % 8];
                switch ((bar + beat) % 4) {
                case 0: text += std::string(p) + "4-. "; break;
                case 1: text += std::string(p) + "8( " + p + "8) "; break;
                case 2: text += "r4 "; break;
                default: text += std::string(p) + "4 "; break;
                }
            }
            text += "| % " + std::to_string(bar) + "\n";
        }
        text += "}\n\n";
        score += "    \\new Staff = \"" + name + "\" \\with { instrumentName = \"Part " + std::to_string(t + 1) +
                 "\" midiInstrument = \"violin\" } << \\form \\" + name + " >>\n";
    }
    text += score + "  >>\n  \\layout { \\context { \\Score skipBars = ##t } }\n}\n";
    return text;
}

} // namespace ondrel::sketch::bench
