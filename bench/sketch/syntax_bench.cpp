// Tokenizing, parsing and highlighting a generated sketch of about 100 KB, and the 400-bar
// song of the read benchmark.

#include "long_song_text.hpp"

#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/syntax_highlighter.hpp"
#include "sketch/syntax/tokenizer.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace ondrel::sketch;

std::string generatedSketch(std::size_t targetBytes) {
    std::string text =
        "\\version \"2.24.0\"\n"
        "\\header { title = \"Étude für Klavier 🎹\" composer = \"Ondrel\" }\n"
        "form = { \\time 4/4 \\key d \\major \\repeat volta 2 { s1*8 } \\fine }\n";
    const char* pitches[] = {"c", "d", "e", "fs", "g", "a", "b", "cqs"};
    int track = 0;
    while (text.size() < targetBytes) {
        text += "% sketch: kind=notes name=Track" + std::to_string(track) + "\n";
        text += "track" + std::string(1, static_cast<char>('a' + track % 26)) + std::to_string(track) + " = {\n";
        for (int bar = 0; bar < 32; ++bar) {
            text += "  ";
            for (int beat = 0; beat < 4; ++beat) {
                const char* p = pitches[(bar * 4 + beat + track) % 8];
                switch ((bar + beat) % 6) {
                case 0: text += std::string(p) + "'4-. "; break;
                case 1: text += "<" + std::string(p) + " e g>4\\f "; break;
                case 2: text += std::string(p) + "8( " + p + ",8) "; break;
                case 3: text += "r4 "; break;
                case 4: text += std::string(p) + "4^\"dolce\" "; break;
                default: text += std::string(p) + "4~ "; break;
                }
            }
            text += "| % " + std::to_string(bar + 1) + "\n";
        }
        text += "}\n";
        ++track;
    }
    text += "words = \\lyricmode { la -- la \"là\" __ }\n";
    text += "\\score { << \\new Staff \\form >> \\layout { } }\n";
    return text;
}

const std::string& sketch() {
    static const std::string text = generatedSketch(100 * 1024);
    return text;
}

void tokenizeEach(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto tokens = Tokenizer::tokenize(text);
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void highlightEach(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto spans = SyntaxHighlighter::highlight(text);
        benchmark::DoNotOptimize(spans);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Tokenize(benchmark::State& state) { tokenizeEach(state, sketch()); }
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

void BM_TokenizeAndParse(benchmark::State& state) {
    const std::string& text = sketch();
    for (auto _ : state) {
        auto outcome = ASTParser::parse(Tokenizer::tokenize(text));
        if (outcome.error) state.SkipWithError(outcome.error->errorDescription().c_str());
        benchmark::DoNotOptimize(outcome);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TokenizeAndParse)->Unit(benchmark::kMillisecond);

void BM_Highlight(benchmark::State& state) { highlightEach(state, sketch()); }
BENCHMARK(BM_Highlight)->Unit(benchmark::kMillisecond);

// The read benchmark's song of 400 bars in 8 tracks (about 115 KB).
const std::string& longSong() {
    static const std::string text = bench::longSongText(400, 8);
    return text;
}

void BM_TokenizeLongSong(benchmark::State& state) { tokenizeEach(state, longSong()); }
BENCHMARK(BM_TokenizeLongSong)->Unit(benchmark::kMillisecond);

void BM_HighlightLongSong(benchmark::State& state) { highlightEach(state, longSong()); }
BENCHMARK(BM_HighlightLongSong)->Unit(benchmark::kMillisecond);

} // namespace
