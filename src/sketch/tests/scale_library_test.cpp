#include "sketch/pitch/scale_library.hpp"

#include "sketch/pitch/spelling.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

namespace ondrel::sketch {

namespace {

const std::filesystem::path resourceDir =
    (std::filesystem::path(ONDREL_TEST_FIXTURES) / ".." / ".." / ".." / ".." / "resources" / "scales")
        .lexically_normal();

std::string installError(const std::string& text) {
    try {
        ScaleLibrary::installCustom(text, "custom.txt");
    } catch (const ScaleError& e) {
        return e.text();
    }
    return "(no error)";
}

const std::string sevenUp = "up 0.0 200.0 400.0 500.0 700.0 900.0 1100.0\n";

} // namespace

TEST(BuiltInScales, EveryNamedCodeIsThereAndFitsAllRoots) {
    const ScaleLibrary fromFiles(resourceDir);
    const auto& embedded = ScaleLibrary::builtIn();
    ASSERT_EQ(fromFiles.scales.size(), embedded.scales.size());
    for (std::size_t i = 0; i < embedded.scales.size(); ++i) {
        EXPECT_EQ(fromFiles.scales[i], embedded.scales[i]) << "the compiled-in files are stale";
    }
    const std::set<std::string> west = {"MAJ", "MIN", "DOR", "PHRY", "LYD", "MIX", "LOC", "HARM", "MEL",
                                        "CHR", "PEN", "MPEN", "BLUES", "WHOLE", "DIMHW", "DIMWH", "PHDOM"};
    const std::set<std::string> arab = {"BAYAT", "HIJAZ", "HJKAR", "KURD",  "RAST",  "SIKAH", "HUZAM",
                                        "IRAQ",  "NIKRZ", "AJAM",  "JIHRK", "NAHAW", "SABA",  "HUSNI",
                                        "BSHRI", "MAHUR", "SUZNK", "NAIRZ", "BSTNK"};
    for (const auto& code : west) {
        ASSERT_TRUE(embedded.scale(code)) << code;
        EXPECT_EQ(embedded.scale(code)->set, ScaleSet::west) << code;
    }
    for (const auto& code : arab) {
        ASSERT_TRUE(embedded.scale(code)) << code;
        EXPECT_EQ(embedded.scale(code)->set, ScaleSet::arab) << code;
    }
    EXPECT_EQ(embedded.scales.size(), west.size() + arab.size());
    for (const auto& scale : embedded.scales) {
        for (std::int64_t root = 0; root < 24; ++root) {
            EXPECT_TRUE(scale.keyAssignment(root).has_value()) << scale.code << " @" << root;
        }
        // At home every seven-degree scale takes one letter per degree, altered by at
        // most a sharp or flat.
        if (std::popcount(scale.up) == 7) {
            std::set<std::int64_t> letters;
            for (int i = 0; i < 24; ++i) {
                if ((scale.up >> i) & 1U) {
                    const auto pitch = scale.spell(72 + scale.homePitchClass + i, scale.homePitchClass);
                    letters.insert(pitch.letter);
                    EXPECT_LE(std::abs(pitch.accidental), 2) << scale.code << " slot " << i;
                }
            }
            EXPECT_EQ(letters.size(), 7U) << scale.code;
        }
    }
}

TEST(BuiltInScales, SpellTheirHomeOctaves) {
    const auto& library = ScaleLibrary::builtIn();
    const auto degrees = [&](const std::string& code) {
        const auto scale = *library.scale(code);
        std::string out;
        for (int i = 0; i <= 24; ++i) {
            if (i == 24 || ((scale.up >> i) & 1U)) {
                out += (out.empty() ? "" : " ") + scale.spell(72 + scale.homePitchClass + i, scale.homePitchClass).noteText();
            }
        }
        return out;
    };
    EXPECT_EQ(degrees("BAYAT"), "d eqf f g a bf c' d'");
    EXPECT_EQ(degrees("RAST"), "c d eqf f g a bqf c'");
    EXPECT_EQ(degrees("SABA"), "d eqf f gf a bf c' d'");
    EXPECT_EQ(degrees("SIKAH"), "eqf f g a bqf c' d' eqf'");
    EXPECT_EQ(degrees("IRAQ"), "bqf c' d' eqf' f' g' a' bqf'");
    EXPECT_EQ(degrees("AJAM"), "bf c' d' ef' f' g' a' bf'");
    EXPECT_EQ(degrees("HIJAZ"), "d ef fs g a bqf c' d'");
    EXPECT_EQ(degrees("LOC"), "b c' d' e' f' g' a' b'");
}

TEST(ScaleLibrary, CurrentStartsBuiltInAndLooksUpExactCodes) {
    ScaleLibrary::resetToBuiltIn();
    const auto library = ScaleLibrary::current();
    EXPECT_FALSE(library.hasCustomScales());
    EXPECT_EQ(library.scales.front().set, ScaleSet::west);
    EXPECT_EQ(library.scales.back().set, ScaleSet::arab);
    EXPECT_EQ(library.scalesIn(ScaleSet::custom).size(), 0U);
    EXPECT_EQ(library.scalesIn(ScaleSet::west).size() + library.scalesIn(ScaleSet::arab).size(), library.scales.size());
    for (std::size_t i = 0; i < library.scales.size(); ++i) {
        EXPECT_EQ(library.scales[i].index, static_cast<std::int64_t>(i));
        EXPECT_EQ(library.indexByCode.at(library.scales[i].code), static_cast<std::int64_t>(i));
    }
    EXPECT_TRUE(library.scale("MAJ"));
    EXPECT_FALSE(library.scale("maj"));
    EXPECT_FALSE(library.scale(" MAJ"));
}

TEST(ScaleLibrary, CustomFileChecks) {
    ScaleLibrary::resetToBuiltIn();
    const auto before = ScaleLibrary::current().revision;

    const auto dup = installError("scale MAJ \"Mine\" home C\n" + sevenUp);
    EXPECT_TRUE(dup.starts_with("custom.txt:1: scale MAJ: duplicate code (also west.txt:")) << dup;
    EXPECT_EQ(ScaleLibrary::current().revision, before);
    EXPECT_FALSE(ScaleLibrary::current().hasCustomScales());

    // Names clash only inside one set: the built-in name "Major" is free here.
    EXPECT_EQ(installError("scale MINE \"major\" home C\n" + sevenUp), "(no error)");
    EXPECT_TRUE(ScaleLibrary::current().hasCustomScales());
    EXPECT_EQ(ScaleLibrary::current().scales.back().code, "MINE");

    EXPECT_EQ(installError("scale A \"R\u00E9ve\" home C\n" + sevenUp + "scale B \"reve \" home C\n" + sevenUp),
              "custom.txt:3: scale B: name or alias 'reve ' is already the name or alias of A");
    EXPECT_EQ(installError("scale A \"Own\" home C\nalias \"own\"\n" + sevenUp),
              "custom.txt:1: scale A: name or alias 'own' is already the name or alias of A");
    EXPECT_EQ(installError("scale T13 \"Thirteen\" home C\nup 0.0 100.0 200.0 300.0 400.0 500.0 600.0\n"
                           "down 0.0 700.0 800.0 900.0 1000.0 1100.0 1150.0\n"),
              "custom.txt:1: scale T13: does not fit 12 keys at root 0 (13 grid positions across up and down)");
    EXPECT_EQ(installError("scale Q \"Quarter\" home C\nup 0.0 50.0 100.0 150.0 200.0\n"),
              "custom.txt:1: scale Q: does not fit 12 keys at root 0 (5 grid positions across up and down)");
    EXPECT_EQ(installError("scale X \"x\" home C\nup 1\n"), "custom.txt:1: scale X: up: 1 degrees (need 5..12)");
    // The failed installs left the last good library in place.
    EXPECT_EQ(ScaleLibrary::current().scales.back().code, "MINE");

    ScaleLibrary::resetToBuiltIn();
    EXPECT_FALSE(ScaleLibrary::current().hasCustomScales());
}

TEST(ScaleLibrary, BuildingFromTexts) {
    auto texts = ScaleLibrary::builtInTexts();
    texts.erase(ScaleSet::arab);
    try {
        ScaleLibrary library(texts, std::nullopt, "custom.txt");
        FAIL();
    } catch (const ScaleError& e) {
        EXPECT_EQ(e, ScaleError("arab.txt: missing scale file"));
    }
    texts = ScaleLibrary::builtInTexts();
    texts[ScaleSet::custom] = "scale C1 \"One\" home D\n" + sevenUp;
    const ScaleLibrary withCustom(texts, std::nullopt, "mine.txt");
    EXPECT_EQ(withCustom.scale("C1")->set, ScaleSet::custom);
    const ScaleLibrary overridden(texts, std::string("# nothing\n"), "mine.txt");
    EXPECT_FALSE(overridden.hasCustomScales());
    EXPECT_GE(overridden.revision, withCustom.revision + 1);

    try {
        ScaleLibrary missing(std::filesystem::path("/nonexistent-folder"));
        FAIL();
    } catch (const ScaleError& e) {
        EXPECT_EQ(e.message, "/nonexistent-folder/west.txt: missing scale file");
    }
}

TEST(ScaleLibrary, LoadCustomFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("ondrel-scales-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "my scales.txt";
    std::ofstream(file) << "scale OWN \"Own\" home G\n" << sevenUp;
    ScaleLibrary::loadCustom(file);
    const auto snapshot = ScaleLibrary::current();
    EXPECT_EQ(snapshot.scale("OWN")->homePitchClass, 14);
    ScaleLibrary::resetToBuiltIn();
    EXPECT_TRUE(snapshot.scale("OWN")); // a snapshot keeps what it had
    EXPECT_FALSE(ScaleLibrary::current().scale("OWN"));

    try {
        ScaleLibrary::loadCustom(dir / "absent.txt");
        FAIL();
    } catch (const ScaleError& e) {
        EXPECT_EQ(e.file, "absent.txt");
        EXPECT_TRUE(e.message.starts_with("cannot read the scale file: ")) << e.message;
    }
    std::ofstream(file) << "scale OWN \"\xFF\" home G\n";
    EXPECT_THROW(ScaleLibrary::loadCustom(file), ScaleError);
    std::filesystem::remove_all(dir);

    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(customScaleFile(), std::filesystem::path("/data/home/Ondrel/Scales/custom.txt"));
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(customScaleFile(), std::filesystem::path("/home/u/.local/share/Ondrel/Scales/custom.txt"));
}

TEST(ScaleLibrary, SearchKeys) {
    EXPECT_EQ(searchKey("R\u00E9"), "re");
    EXPECT_EQ(searchKey("Re\u0301"), "re");
    EXPECT_EQ(searchKey(" \u00C6\u1E9E\u00DF\t"), "\u00E6ssss");
    EXPECT_EQ(searchKey("\u0141\u00F3d\u017A"), "\u0142odz"); // a letter with a stroke is only lower-cased
    EXPECT_EQ(searchKey("x\n"), "x\n");
}

TEST(ScaleLibrary, SearchRanksAndAliases) {
    ScaleLibrary::installCustom("scale ZA \"Zeta\" home C\nalias \"Rast twin\"\n" + sevenUp +
                                    "scale RT \"Rastlike\" home C\n" + sevenUp + "scale RE \"R\u00E9\" home C\n" + sevenUp +
                                    "scale RE2 \"Re\u0301x\" home C\n" + sevenUp +
                                    "scale ZZ \"Other\" home C\nalias \"ZZ\"\n" + sevenUp,
                                "custom.txt");
    const auto library = ScaleLibrary::current();
    const auto all = library.search("  \t");
    ASSERT_EQ(all.size(), library.scales.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].scale.index, static_cast<std::int64_t>(i));
        EXPECT_EQ(all[i].matchedAlias, std::nullopt);
    }
    const auto twin = library.search("rast twin");
    ASSERT_EQ(twin.size(), 1U);
    EXPECT_EQ(twin[0].matchedAlias, "Rast twin");

    const auto rast = library.search("Rast");
    ASSERT_GE(rast.size(), 3U);
    EXPECT_EQ(rast[0].scale.code, "RAST");
    EXPECT_EQ(rast[0].matchedAlias, std::nullopt);
    EXPECT_EQ(rast[1].scale.code, "ZA");
    EXPECT_EQ(rast[1].matchedAlias, "Rast twin");
    EXPECT_EQ(rast[2].scale.code, "RT");

    const auto re = library.search("R\u00E9");
    ASSERT_GE(re.size(), 2U);
    EXPECT_EQ(re[0].scale.code, "RE");
    EXPECT_EQ(re[1].scale.code, "RE2");

    const auto zz = library.search("zz");
    ASSERT_EQ(zz.size(), 2U); // the other is the alias "Jazz minor", found inside
    EXPECT_EQ(zz[0].scale.code, "ZZ");
    EXPECT_EQ(zz[1].matchedAlias, "Jazz minor");
    EXPECT_EQ(zz[0].matchedAlias, std::nullopt); // the code came first
    EXPECT_NE(std::hash<ScaleLibrary::SearchMatch>{}(twin[0]), std::hash<ScaleLibrary::SearchMatch>{}(zz[0]));
    ScaleLibrary::resetToBuiltIn();
}

TEST(ScaleLibrary, ConcurrentInstallsAndReads) {
    std::vector<std::thread> threads;
    std::vector<std::vector<std::int64_t>> revisions(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &revisions] {
            for (int i = 0; i < 5; ++i) {
                const auto code = "T" + std::to_string(t) + std::to_string(i);
                ScaleLibrary::installCustom("scale " + code + " \"N\" home C\n" + sevenUp, "custom.txt");
                const auto snapshot = ScaleLibrary::current();
                revisions[static_cast<std::size_t>(t)].push_back(snapshot.revision);
                // Every snapshot is a whole library: built-in scales plus one custom scale.
                EXPECT_EQ(snapshot.scalesIn(ScaleSet::custom).size(), 1U);
                EXPECT_TRUE(snapshot.scale("MAJ"));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::int64_t> seen;
    for (const auto& list : revisions) {
        seen.insert(list.begin(), list.end());
    }
    EXPECT_GE(seen.size(), 5U);
    ScaleLibrary::resetToBuiltIn();
}

} // namespace ondrel::sketch
