// Reading a large engraving input: 8 tracks of 400 bars each, in the form
// the application writes, through the init file as the program reads it.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engraver/boot.hpp"
#include "engraver/file_path.hpp"
#include "engraver/parser.hpp"
#include "scheme/error.hpp"
#include "scheme/lib.hpp"

namespace {

// One bar of a track: pitches, rests, a chord, dots, ties and a few marks.
const char* const BARS[] = {
    "c'4 d'8 e' f'4. g'8 | ",
    "a'2~ a'8 g' f' e' | ",
    "<c' e' g'>4-. r4 d'4( e') | ",
    "f'8 e' d' c' b4 g | ",
};

std::string engraving_input(int tracks, int bars) {
    std::string text = "\\version \"2.24.0\"\n\\language \"english\"\n\n\\header {\n  title = \"Benchmark\"\n}\n\n";
    text += "form = {\n  \\key g \\major \\time 4/4 \\tempo 4 = 120\n  s1*" + std::to_string(bars) + " |\n}\n\n";
    for (int t = 0; t < tracks; ++t) {
        text += "track" + std::string(1, static_cast<char>('A' + t)) + " = {\n";
        for (int b = 0; b < bars; ++b) {
            if (b % 4 == 0) text += "  ";
            text += BARS[(b + t) % 4];
            if (b % 4 == 3) text += "\n";
        }
        text += "}\n\n";
    }
    text += "\\score {\n  <<\n";
    for (int t = 0; t < tracks; ++t) {
        std::string name = "track" + std::string(1, static_cast<char>('A' + t));
        text += "    \\new Staff = \"" + name + "\" \\with { instrumentName = \"" + name + "\" } << \\form \\" + name +
                " >>\n";
    }
    text += "  >>\n  \\layout { \\context { \\Score skipBars = ##t } }\n}\n";
    return text;
}

void BM_ReadEngravingInput(benchmark::State& state) {
    const std::string text = engraving_input(8, 400);
    const auto file = std::filesystem::temp_directory_path() / ("kestrun-parse-bench-" + std::to_string(::getpid()) + ".vd");
    std::ofstream(file) << text;
    kestrun_scheme::run([&] {
        if (!kestrun::boot::init(KESTRUN_BENCH_DATADIR)) {
            state.SkipWithError("boot failed");
            return 0;
        }
        const std::string init = kestrun::file_path::find("init.vd");
        for (auto _ : state) {
            kestrun::parser::VdParser* parser = kestrun::parser::VdParser::make();
            if (parser->parse_file(init, file.string(), "") || parser->error_flags != 0) {
                state.SkipWithError("the input did not read cleanly");
                return 0;
            }
        }
        state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
        return 0;
    });
    std::filesystem::remove(file);
}

} // namespace

BENCHMARK(BM_ReadEngravingInput)->Unit(benchmark::kMillisecond);
