#pragma once

// Temporary folders and small sample files for the playback tests.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace ondrel::playback {

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() / ("ondrel-playback-" + std::to_string(seed()) + "-" +
                                                          std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        return file;
    }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void appendLittleEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
}

// A RIFF/WAVE file with a "fmt " chunk and the data bytes as given, and an optional loop.
inline std::string wavFile(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                           const std::string& data, std::optional<std::pair<std::uint32_t, std::uint32_t>> loop = {}) {
    std::string fmt;
    appendLittleEndian(fmt, tag, 2);
    appendLittleEndian(fmt, channels, 2);
    appendLittleEndian(fmt, rate, 4);
    appendLittleEndian(fmt, rate * channels * (bits / 8), 4);
    appendLittleEndian(fmt, channels * (bits / 8), 2);
    appendLittleEndian(fmt, bits, 2);
    std::string body = "WAVEfmt ";
    appendLittleEndian(body, fmt.size(), 4);
    body += fmt;
    if (loop) {
        std::string smpl(36, '\0');
        smpl[28] = 1;
        std::string record(24, '\0');
        for (int i = 0; i < 4; ++i) {
            record[8 + i] = static_cast<char>((loop->first >> (8 * i)) & 0xFFU);
            record[12 + i] = static_cast<char>((loop->second >> (8 * i)) & 0xFFU);
        }
        smpl += record;
        body += "smpl";
        appendLittleEndian(body, smpl.size(), 4);
        body += smpl;
    }
    body += "data";
    appendLittleEndian(body, data.size(), 4);
    body += data;
    if (data.size() % 2 != 0) body.push_back('\0');
    std::string file = "RIFF";
    appendLittleEndian(file, body.size(), 4);
    return file + body;
}

// 16-bit mono samples of a sine at the given frequency and peak.
inline std::string sineData16(std::size_t frames, double hz, std::uint32_t rate, double peak, std::size_t silence = 0) {
    std::string data;
    for (std::size_t i = 0; i < frames; ++i) {
        const double value = i < silence ? 0 : std::sin(2 * M_PI * hz * static_cast<double>(i) / rate) * peak * 32767;
        appendLittleEndian(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value))), 2);
    }
    return data;
}

// Two SFZ programs whose key 69 sounds a looped sine: low.sfz at 440 Hz, high.sfz at 880 Hz.
inline std::pair<std::filesystem::path, std::filesystem::path> twoPitchPrograms(const ScratchFolder& folder) {
    const auto loop = std::pair<std::uint32_t, std::uint32_t>{0, 44099};
    folder.write("a440.wav", wavFile(1, 1, 44100, 16, sineData16(44100, 440, 44100, 0.5), loop));
    folder.write("a880.wav", wavFile(1, 1, 44100, 16, sineData16(44100, 880, 44100, 0.5), loop));
    return {folder.write("low.sfz", "<region> sample=a440.wav pitch_keycenter=69"),
            folder.write("high.sfz", "<region> sample=a880.wav pitch_keycenter=69")};
}

inline double energy(const float* samples, std::size_t count) {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}

// The frequency of a signal from its upward zero crossings between two frames.
inline double zeroCrossingHz(const std::vector<float>& samples, std::size_t from, std::size_t to, double rate) {
    std::optional<double> first;
    double last = 0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            const double at = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (!first) {
                first = at;
            } else {
                ++crossings;
                last = at;
            }
        }
    }
    return first && crossings > 0 ? crossings * rate / (last - *first) : 0;
}

} // namespace ondrel::playback

#include <FLAC/stream_encoder.h>

namespace ondrel::playback {

// A FLAC file of interleaved samples of the given depth; none when the encoder refuses.
inline bool writeFlac(const std::filesystem::path& file, const std::vector<std::int32_t>& interleaved,
                      unsigned channels, unsigned bits, unsigned rate) {
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (encoder == nullptr) return false;
    FLAC__stream_encoder_set_channels(encoder, channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, bits);
    FLAC__stream_encoder_set_sample_rate(encoder, rate);
    FLAC__stream_encoder_set_total_samples_estimate(encoder, interleaved.size() / channels);
    bool ok = FLAC__stream_encoder_init_file(encoder, file.c_str(), nullptr, nullptr) ==
              FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    ok = ok && FLAC__stream_encoder_process_interleaved(encoder, interleaved.data(),
                                                        static_cast<unsigned>(interleaved.size() / channels));
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    FLAC__stream_encoder_delete(encoder);
    return ok;
}

} // namespace ondrel::playback
