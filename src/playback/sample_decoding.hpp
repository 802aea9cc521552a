#pragma once

// WAV and FLAC samples decoded into the form the synthesizer plays (a 16-bit high part per
// frame and, for deeper sources, an 8-bit low part), with the first loop of a WAV file and
// where the sound rises out of silence. Also the 16-bit stereo WAV writer of audio export.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrel::playback {

struct DecodedChannel {
    std::vector<std::int16_t> high;
    // Present for sources of 17 bits or more: the 8 bits below `high`.
    std::optional<std::vector<std::uint8_t>> low;

    bool operator==(const DecodedChannel&) const = default;
};

struct SampleOnset {
    SampleOnset() = delete;

    // Where the sound leaves the silence and where it reaches its steady level, in frames.
    struct Points {
        std::int64_t leadIn = 0;
        std::int64_t body = 0;

        bool operator==(const Points&) const = default;
    };

    static std::pair<Points, double> measure(const std::vector<DecodedChannel>& channels, std::int64_t rate);
    static double overallLevelDB(const std::vector<DecodedChannel>& channels);
};

// Why a sample file cannot be decoded.
class DecodeError : public std::runtime_error {
public:
    enum class Case { unreadable, unsupported };

    DecodeError(Case which, std::string text);
    static DecodeError unreadable(std::string path) { return {Case::unreadable, std::move(path)}; }
    static DecodeError unsupported(std::string detail) { return {Case::unsupported, std::move(detail)}; }

    Case which() const { return which_; }
    const std::string& text() const { return text_; }
    // The case name with its text in quotes: unreadable("/samples/a.wav").
    std::string textualForm() const;

    bool operator==(const DecodeError& other) const { return which_ == other.which_ && text_ == other.text_; }

private:
    Case which_;
    std::string text_;
};

struct DecodedSample {
    std::int64_t rate = 0;
    std::int64_t bits = 0;
    std::vector<DecodedChannel> channels;
    std::optional<std::pair<std::int64_t, std::int64_t>> loop;
    SampleOnset::Points onset;
    double levelDB = -144;

    // A .wav or .flac file with its onset and level measured. Throws DecodeError, or the
    // file system's error for a WAV file that cannot be read.
    static DecodedSample fromContentsOf(const std::filesystem::path& file);
    static DecodedSample fromWavData(std::string_view bytes, const std::string& path);
    static DecodedSample fromFlacAt(const std::string& path);

    std::int64_t frameCount() const { return channels.empty() ? 0 : static_cast<std::int64_t>(channels[0].high.size()); }

    bool operator==(const DecodedSample&) const = default;
};

struct WAV {
    WAV() = delete;

    class Unreadable : public std::runtime_error {
    public:
        explicit Unreadable(const std::string& description) : std::runtime_error(description) {}
        std::string description() const { return what(); }
        bool operator==(const Unreadable& other) const { return description() == other.description(); }
    };

    // A 16-bit stereo PCM file of min(left, right) frames.
    static std::string encode(const std::vector<float>& left, const std::vector<float>& right, std::int64_t sampleRate);
    // The data chunk as consecutive 16-bit samples.
    static std::vector<std::int16_t> samples(std::string_view bytes);
};

} // namespace ondrel::playback
