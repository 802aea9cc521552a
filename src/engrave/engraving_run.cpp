#include "engrave/engraving_run.hpp"

namespace ondrel::engrave {

std::string rawValue(EngravingRun kind) {
    switch (kind) {
    case EngravingRun::print: return "print";
    case EngravingRun::preview: return "preview";
    case EngravingRun::excerpt: return "excerpt";
    case EngravingRun::publishPDF: return "publishPDF";
    case EngravingRun::publishWeb: return "publishWeb";
    case EngravingRun::part: return "part";
    }
    return "print";
}

EngravingRunOutput output(EngravingRun kind) {
    switch (kind) {
    case EngravingRun::preview:
    case EngravingRun::excerpt:
    case EngravingRun::publishWeb: return EngravingRunOutput::svg;
    case EngravingRun::print:
    case EngravingRun::publishPDF:
    case EngravingRun::part: return EngravingRunOutput::pdf;
    }
    return EngravingRunOutput::pdf;
}

EngravingRunSettingsFile settingsFile(EngravingRun kind) {
    return kind == EngravingRun::publishWeb ? EngravingRunSettingsFile::barLabels
                                            : EngravingRunSettingsFile::titleBlock;
}

std::optional<std::string> logLevel(EngravingRun kind) {
    if (kind == EngravingRun::publishPDF || kind == EngravingRun::publishWeb) {
        return "WARNING";
    }
    return std::nullopt;
}

bool keepsPointAndClick(EngravingRun kind) {
    return kind == EngravingRun::preview || kind == EngravingRun::excerpt;
}

std::vector<std::string> arguments(EngravingRun kind, const std::filesystem::path& input,
                                   const std::filesystem::path& output,
                                   const std::optional<std::filesystem::path>& includeFolder,
                                   const std::filesystem::path& settings) {
    std::vector<std::string> out;
    if (const auto level = logLevel(kind)) {
        out.push_back("-l");
        out.push_back(*level);
    }
    if (engrave::output(kind) == EngravingRunOutput::svg) {
        out.push_back("-dbackend=svg");
        out.push_back("-fsvg");
    }
    if (!keepsPointAndClick(kind)) {
        out.push_back("-dno-point-and-click");
    }
    out.push_back("-dinclude-settings=" + settings.native());
    if (includeFolder) {
        out.push_back("-I");
        out.push_back(includeFolder->native());
    }
    out.push_back("-o");
    out.push_back(output.native());
    out.push_back(input.native());
    return out;
}

std::string_view fileName(EngravingRunSettingsFile file) {
    return file == EngravingRunSettingsFile::barLabels ? "BarLabels.virudaza"
                                                       : "TitleBlock.virudaza";
}

std::vector<std::string> PublishRunArguments::pdf(const std::filesystem::path& input,
                                                  const std::filesystem::path& output,
                                                  const std::filesystem::path& settings) {
    return arguments(EngravingRun::publishPDF, input, output, std::nullopt, settings);
}

std::vector<std::string> PublishRunArguments::web(const std::filesystem::path& input,
                                                  const std::filesystem::path& output,
                                                  const std::filesystem::path& settings) {
    return arguments(EngravingRun::publishWeb, input, output, std::nullopt, settings);
}

} // namespace ondrel::engrave

namespace ondrel::sketch {

template <>
std::optional<engrave::EngravingRun> fromRawValue<engrave::EngravingRun>(std::string_view text) {
    for (const engrave::EngravingRun kind : allCases<engrave::EngravingRun>()) {
        if (engrave::rawValue(kind) == text) {
            return kind;
        }
    }
    return std::nullopt;
}

template <>
std::vector<engrave::EngravingRun> allCases<engrave::EngravingRun>() {
    using engrave::EngravingRun;
    return {EngravingRun::print,      EngravingRun::preview,    EngravingRun::excerpt,
            EngravingRun::publishPDF, EngravingRun::publishWeb, EngravingRun::part};
}

} // namespace ondrel::sketch
