#include "playback/sample_decoding.hpp"

#include "sketch/text/unicode_text.hpp"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

namespace ondrel::playback {

namespace {

// The longest sample decoded: beyond this a file's stated length is not believed.
constexpr std::uint64_t maxSampleFrames = std::uint64_t{1} << 27;

std::uint32_t wavU32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8U |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16U |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24U;
}

std::uint16_t wavU16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8U);
}

std::int16_t highFromBytes(unsigned char lowByte, unsigned char highByte) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lowByte | highByte << 8U));
}

std::string lowercasedAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// The file's bytes, or the file system's error.
std::string wavFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::system_error(errno != 0 ? errno : ENOENT, std::generic_category(), file.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw std::system_error(EIO, std::generic_category(), file.string());
    return bytes.str();
}

struct FlacReading {
    std::uint64_t total = 0;
    unsigned channels = 0;
    unsigned bits = 0;
    unsigned rate = 0;
    std::vector<DecodedChannel> decoded;
    std::uint64_t read = 0;
};

FLAC__StreamDecoderWriteStatus flacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* data) {
    auto& reading = *static_cast<FlacReading*>(data);
    if (reading.decoded.empty() || frame->header.channels < reading.channels)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const unsigned bits = frame->header.bits_per_sample != 0 ? frame->header.bits_per_sample : reading.bits;
    const std::uint64_t frames = std::min<std::uint64_t>(frame->header.blocksize, reading.total - reading.read);
    for (unsigned c = 0; c < reading.channels; ++c) {
        DecodedChannel& channel = reading.decoded[c];
        for (std::uint64_t i = 0; i < frames; ++i) {
            const auto sample = static_cast<std::uint32_t>(buffer[c][i]);
            if (reading.bits <= 16) {
                channel.high.push_back(static_cast<std::int16_t>(sample << (16U - std::min(bits, 16U))));
            } else {
                const std::uint32_t justified = sample << (32U - std::min(bits, 32U));
                channel.high.push_back(static_cast<std::int16_t>(justified >> 16U));
                channel.low->push_back(static_cast<std::uint8_t>(justified >> 8U));
            }
        }
    }
    reading.read += frames;
    return reading.read >= reading.total ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT
                                         : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void flacMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data) {
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    auto& reading = *static_cast<FlacReading*>(data);
    reading.total = metadata->data.stream_info.total_samples;
    reading.channels = metadata->data.stream_info.channels;
    reading.bits = metadata->data.stream_info.bits_per_sample;
    reading.rate = metadata->data.stream_info.sample_rate;
}

void flacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

struct FlacDecoderDeleter {
    void operator()(FLAC__StreamDecoder* decoder) const {
        FLAC__stream_decoder_finish(decoder);
        FLAC__stream_decoder_delete(decoder);
    }
};

double levelOfMeanSquare(double mean) { return mean > 0 ? std::max(-144.0, 10 * std::log10(mean / 1073741824.0)) : -144; }

} // namespace

DecodeError::DecodeError(Case which, std::string text)
    : std::runtime_error(which == Case::unreadable ? "unreadable: " + text : "unsupported: " + text), which_(which),
      text_(std::move(text)) {}

std::string DecodeError::textualForm() const {
    return std::string(which_ == Case::unreadable ? "unreadable" : "unsupported") + "(\"" + text_ + "\")";
}

DecodedSample DecodedSample::fromContentsOf(const std::filesystem::path& file) {
    const std::string written = file.extension().string();
    const std::string extension = written.empty() ? "" : written.substr(1);
    DecodedSample sample;
    if (lowercasedAscii(extension) == "wav") {
        sample = fromWavData(wavFileBytes(file), file.string());
    } else if (lowercasedAscii(extension) == "flac") {
        sample = fromFlacAt(file.string());
    } else {
        throw DecodeError::unsupported(extension);
    }
    std::tie(sample.onset, sample.levelDB) = SampleOnset::measure(sample.channels, sample.rate);
    return sample;
}

DecodedSample DecodedSample::fromWavData(std::string_view bytes, const std::string& path) {
    if (bytes.size() < 13 || bytes.substr(0, 4) != "RIFF") throw DecodeError::unreadable(path);
    std::uint32_t tag = 0;
    std::uint32_t channelCount = 0;
    std::uint32_t rate = 0;
    std::uint32_t bits = 0;
    std::optional<std::string_view> data;
    std::optional<std::pair<std::int64_t, std::int64_t>> loop;
    std::uint64_t pos = 12;
    const std::uint64_t length = bytes.size();
    while (pos + 8 <= length) {
        const std::string_view id = bytes.substr(pos, 4);
        const std::uint64_t size = wavU32(bytes, pos + 4);
        const std::uint64_t d = pos + 8;
        if (id == "fmt " && size >= 16 && d + 16 <= length) {
            tag = wavU16(bytes, d);
            if (tag == 0xFFFE && size >= 26 && d + 26 <= length) tag = wavU16(bytes, d + 24);
            channelCount = wavU16(bytes, d + 2);
            rate = wavU32(bytes, d + 4);
            bits = wavU16(bytes, d + 14);
        } else if (id == "data") {
            data = bytes.substr(d, std::min(length, d + size) - d);
        } else if (id == "smpl" && size >= 60 && d + 52 <= length) {
            if (wavU32(bytes, d + 28) >= 1) loop = std::pair<std::int64_t, std::int64_t>{wavU32(bytes, d + 44), wavU32(bytes, d + 48)};
        }
        pos = d + size + (size % 2);
    }
    if (!data || channelCount < 1 || bits < 8) throw DecodeError::unreadable(path);
    const bool pcm = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floating = tag == 3 && bits == 32;
    if (!pcm && !floating)
        throw DecodeError::unsupported("WAV format " + std::to_string(tag) + " at " + std::to_string(bits) + " bits");

    const std::size_t bytesPerSample = bits / 8;
    const std::size_t frameSize = channelCount * bytesPerSample;
    const std::size_t frames = data->size() / frameSize;
    DecodedSample sample;
    sample.rate = rate;
    sample.bits = bits;
    sample.loop = loop;
    sample.channels.resize(channelCount);
    for (std::size_t c = 0; c < channelCount; ++c) {
        DecodedChannel& channel = sample.channels[c];
        channel.high.resize(frames);
        if (bits > 16) channel.low.emplace(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const auto* at = reinterpret_cast<const unsigned char*>(data->data() + i * frameSize + c * bytesPerSample);
            if (floating) {
                float x = 0;
                std::memcpy(&x, at, sizeof x);
                const std::int32_t v = (x >= 1 || std::isnan(x))
                                           ? 2147483520
                                           : static_cast<std::int32_t>(std::max(x, -1.0F) * 2147483520.0F);
                channel.high[i] = static_cast<std::int16_t>(v >> 16);
                (*channel.low)[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> 8U);
            } else if (bits == 8) {
                channel.high[i] = static_cast<std::int16_t>((static_cast<int>(at[0]) - 128) * 256);
            } else if (bits == 16) {
                channel.high[i] = highFromBytes(at[0], at[1]);
            } else if (bits == 24) {
                channel.high[i] = highFromBytes(at[1], at[2]);
                (*channel.low)[i] = at[0];
            } else {
                channel.high[i] = highFromBytes(at[2], at[3]);
                (*channel.low)[i] = at[1];
            }
        }
    }
    return sample;
}

DecodedSample DecodedSample::fromFlacAt(const std::string& path) {
    std::unique_ptr<FLAC__StreamDecoder, FlacDecoderDeleter> decoder(FLAC__stream_decoder_new());
    if (!decoder) throw DecodeError::unreadable(path);
    FLAC__stream_decoder_set_md5_checking(decoder.get(), false);
    FlacReading reading;
    if (FLAC__stream_decoder_init_file(decoder.get(), path.c_str(), flacWrite, flacMetadata, flacError, &reading) !=
        FLAC__STREAM_DECODER_INIT_STATUS_OK)
        throw DecodeError::unreadable(path);
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder.get()) || reading.channels == 0 ||
        reading.total == 0 || reading.total > maxSampleFrames)
        throw DecodeError::unreadable(path);
    reading.decoded.resize(reading.channels);
    const std::size_t reserve = static_cast<std::size_t>(std::min<std::uint64_t>(reading.total, 1U << 20U));
    for (DecodedChannel& channel : reading.decoded) {
        channel.high.reserve(reserve);
        if (reading.bits >= 17) {
            channel.low.emplace();
            channel.low->reserve(reserve);
        }
    }
    FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
    if (reading.read == 0) throw DecodeError::unreadable(path);
    DecodedSample sample;
    sample.rate = reading.rate;
    sample.bits = reading.bits;
    sample.channels = std::move(reading.decoded);
    return sample;
}

std::pair<SampleOnset::Points, double> SampleOnset::measure(const std::vector<DecodedChannel>& channels,
                                                             std::int64_t rate) {
    if (channels.empty()) return {{}, -144};
    const auto n = static_cast<std::int64_t>(channels[0].high.size());
    if (rate <= 0 || n == 0) return {{}, -144};
    const std::int64_t w = std::max<std::int64_t>(1, static_cast<std::int64_t>(0.0025 * static_cast<double>(rate)));
    const std::int64_t windows = n / w;
    if (windows < 4) return {{}, overallLevelDB(channels)};

    std::vector<double> energy(static_cast<std::size_t>(windows), 0.0);
    for (const DecodedChannel& channel : channels) {
        const std::size_t usable = std::min(channel.high.size(), static_cast<std::size_t>(windows * w));
        for (std::size_t i = 0; i < usable; ++i) {
            const double x = channel.high[i];
            energy[i / static_cast<std::size_t>(w)] += x * x;
        }
    }
    const std::size_t smoothCount = static_cast<std::size_t>(windows - 3);
    std::vector<double> smooth(smoothCount);
    double peak = 0;
    for (std::size_t k = 0; k < smoothCount; ++k) {
        const double sum = energy[k] + energy[k + 1] + energy[k + 2] + energy[k + 3];
        smooth[k] = std::sqrt(std::max(0.0, sum) / static_cast<double>(4 * w));
        peak = std::max(peak, smooth[k]);
    }
    if (!(peak > 0)) return {{}, -144};
    const double gate = 0.01 * peak;
    std::size_t first = 0;
    while (smooth[first] < gate) ++first;
    std::size_t last = smoothCount - 1;
    while (smooth[last] < gate) --last;
    std::vector<double> span(smooth.begin() + static_cast<std::ptrdiff_t>(first),
                             smooth.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    std::sort(span.begin(), span.end());
    const double median = span[span.size() / 2];
    const std::int64_t cap = std::max<std::int64_t>(0, rate / w);

    std::int64_t leadIn = 0;
    for (std::size_t k = 0; k < smoothCount; ++k) {
        if (smooth[k] >= 0.1 * median) {
            leadIn = std::min<std::int64_t>(cap, static_cast<std::int64_t>(k));
            break;
        }
    }
    std::int64_t bodyWindow = leadIn;
    for (auto k = static_cast<std::size_t>(leadIn); k < smoothCount; ++k) {
        if (smooth[k] >= 0.7079457843841379 * median) {
            bodyWindow = static_cast<std::int64_t>(k);
            break;
        }
    }
    bodyWindow = std::min(cap, bodyWindow);
    const std::int64_t s = std::min(windows - 1, bodyWindow);
    const std::int64_t m = std::min<std::int64_t>(windows - s, 200);
    double e = 0;
    for (std::int64_t k = s; k < s + m; ++k) e += energy[static_cast<std::size_t>(k)];
    e = std::max(0.0, e);
    const double mean = e / static_cast<double>(m * w * static_cast<std::int64_t>(channels.size()));
    return {{leadIn * w, bodyWindow * w}, levelOfMeanSquare(mean)};
}

double SampleOnset::overallLevelDB(const std::vector<DecodedChannel>& channels) {
    double sum = 0;
    std::size_t count = 0;
    for (const DecodedChannel& channel : channels) {
        for (std::int16_t x : channel.high) sum += static_cast<double>(x) * x;
        count += channel.high.size();
    }
    if (count == 0) return -144;
    return levelOfMeanSquare(sum / static_cast<double>(count));
}

std::string WAV::encode(const std::vector<float>& left, const std::vector<float>& right, std::int64_t sampleRate) {
    const std::size_t count = std::min(left.size(), right.size());
    std::string bytes;
    bytes.reserve(44 + count * 4);
    const auto u32 = [&](std::uint64_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFFU));
    };
    const auto u16 = [&](std::uint32_t v) {
        bytes.push_back(static_cast<char>(v & 0xFFU));
        bytes.push_back(static_cast<char>((v >> 8U) & 0xFFU));
    };
    const auto rate = static_cast<std::uint64_t>(sampleRate);
    bytes += "RIFF";
    u32(count * 4 + 36);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    bytes += "data";
    u32(count * 4);
    const auto sample = [&](float x) {
        std::int32_t v = 32767;
        if (!(x >= 1) && !std::isnan(x)) v = static_cast<std::int32_t>(std::round(std::max(static_cast<double>(x), -1.0) * 32767));
        u16(static_cast<std::uint32_t>(v) & 0xFFFFU);
    };
    for (std::size_t i = 0; i < count; ++i) {
        sample(left[i]);
        sample(right[i]);
    }
    return bytes;
}

std::vector<std::int16_t> WAV::samples(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF") throw Unreadable("not a RIFF file");
    std::uint64_t pos = 12;
    while (true) {
        if (pos + 8 > bytes.size()) throw Unreadable("no data chunk");
        const std::uint64_t size = wavU32(bytes, pos + 4);
        const std::uint64_t d = pos + 8;
        if (bytes.substr(pos, 4) == "data") {
            const std::uint64_t end = std::min<std::uint64_t>(bytes.size(), d + size);
            std::vector<std::int16_t> out;
            out.reserve((end - d) / 2);
            for (std::uint64_t at = d; at + 1 < end; at += 2)
                out.push_back(highFromBytes(static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1])));
            return out;
        }
        pos = d + size + (size % 2);
    }
}

} // namespace ondrel::playback
