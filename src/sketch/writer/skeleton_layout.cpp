#include "sketch/writer/skeleton_layout.hpp"
#include "sketch/model/overloaded.hpp"

#include "sketch/text/joined.hpp"

#include "sketch/values/vd_text.hpp"

#include <algorithm>
#include <variant>

namespace ondrel::sketch {

namespace {

constexpr std::string_view sectionCommand = "\\section";
constexpr std::string_view sectionLabelCommand = "\\sectionLabel";

bool hasPrefix(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string sectionLabelText(const std::string& label) {
    return std::string(sectionLabelCommand) + " \"" + escapeVdString(label) + "\"";
}

std::string repeatOpening(const SkeletonItem::Repeat& repeat) {
    return "\\repeat " + rawValue(repeat.kind) + " " + std::to_string(repeat.count);
}

bool isOnlyFine(const std::vector<SkeletonItem>& body) {
    return body.size() == 1 && std::holds_alternative<SkeletonItem::Fine>(body.front().value);
}

} // namespace

void LineWriter::line(std::int64_t indent, const std::string& text) {
    lines.push_back(std::string(static_cast<std::size_t>(std::max<std::int64_t>(indent, 0)) * 2, ' ') + text);
}

std::string voltaSpecText(const std::vector<std::int64_t>& spec) {
    if (spec.empty()) {
        return "#'()";
    }
    std::string text;
    for (std::size_t i = 0; i < spec.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += std::to_string(spec[i]);
    }
    return text;
}

std::vector<std::string> SkeletonLayout::render(std::int64_t indent) {
    writeItems(skeleton, indent);
    flush(indent);
    return out.lines;
}

void SkeletonLayout::flush(std::int64_t indent) {
    if (pending.empty()) {
        return;
    }
    out.line(indent, text::joined(pending, " "));
    pending.clear();
    pendingBars.clear();
}

std::string SkeletonLayout::endingText(const Ending& ending, bool inlineForm) const {
    std::string text;
    for (const auto& tag : ending.tags) {
        text += "\\volta " + voltaSpecText(tag) + " ";
    }
    const auto tokens = inlineTokens(ending.body);
    if (tokens.empty() && !inlineForm) {
        return text + "{ }";
    }
    return text + "{ " + text::joined(tokens, " ") + " }";
}

std::string SkeletonLayout::voltaText(const SkeletonItem::Volta& volta) const {
    if (isOnlyFine(volta.body)) {
        return "\\volta " + voltaSpecText(volta.spec) + " \\fine";
    }
    return "\\volta " + voltaSpecText(volta.spec) + " { " + text::joined(inlineTokens(volta.body), " ") + " }";
}

void SkeletonLayout::writeItems(const std::vector<SkeletonItem>& items, std::int64_t indent) {
    auto breakBeforeMark = [&] {
        if (!pending.empty() && pending.back() != sectionCommand) {
            flush(indent);
        }
    };
    for (const auto& item : items) {
        std::visit(Overloaded{
                       [&](const SkeletonItem::SectionLabel& label) {
                           breakBeforeMark();
                           pending.push_back(sectionLabelText(label.text));
                       },
                       [&](const SkeletonItem::Section&) {
                           breakBeforeMark();
                           pending.emplace_back(sectionCommand);
                       },
                       [&](const SkeletonItem::Fine&) { pending.emplace_back("\\fine"); },
                       [&](const SkeletonItem::Repeat& repeat) {
                           flush(indent);
                           if (flat) {
                               writeItems(repeat.body, indent);
                               flush(indent);
                               return;
                           }
                           out.line(indent, repeatOpening(repeat) + " {");
                           writeItems(repeat.body, indent + 1);
                           flush(indent + 1);
                           out.line(indent, "}");
                       },
                       [&](const SkeletonItem::Alternative& alternative) {
                           flush(indent);
                           if (flat) {
                               for (const auto& ending : alternative.endings) {
                                   writeItems(ending.body, indent);
                                   flush(indent);
                               }
                               return;
                           }
                           std::vector<std::string> endings;
                           for (const auto& ending : alternative.endings) {
                               endings.push_back(endingText(ending, false));
                           }
                           out.line(indent, "\\alternative { " + text::joined(endings, " ") + " }");
                       },
                       [&](const SkeletonItem::Volta& volta) {
                           flush(indent);
                           if (flat) {
                               writeItems(volta.body, indent);
                               flush(indent);
                               return;
                           }
                           out.line(indent, voltaText(volta));
                       },
                       [&](const SkeletonItem::Bars& bars) {
                           if (!flat) {
                               writeBars(bars.range, indent);
                               return;
                           }
                           std::int64_t lower = bars.range.lowerBound;
                           bool first = true;
                           auto piece = [&](std::int64_t upper) {
                               if (!first) {
                                   flush(indent);
                               }
                               first = false;
                               writeBars(BarRange{lower, upper}, indent);
                           };
                           for (std::int64_t start : sectionStarts) {
                               if (bars.range.lowerBound < start && start <= bars.range.upperBound) {
                                   piece(start - 1);
                                   lower = start;
                               }
                           }
                           piece(bars.range.upperBound);
                       },
                   },
                   item.value);
    }
}

std::vector<SkeletonLayout::Piece> SkeletonLayout::splitOwnLineBars(const BarRange& range) const {
    std::vector<Piece> pieces;
    std::int64_t start = range.lowerBound;
    for (auto bar = ownLine.lower_bound(range.lowerBound); bar != ownLine.end() && *bar <= range.upperBound; ++bar) {
        if (start < *bar) {
            pieces.push_back(Piece{BarRange{start, *bar - 1}, false});
        }
        pieces.push_back(Piece{BarRange{*bar, *bar}, false});
        start = *bar + 1;
    }
    if (start <= range.upperBound) {
        pieces.push_back(Piece{BarRange{start, range.upperBound}, false});
    }
    return pieces;
}

std::vector<SkeletonLayout::Piece> SkeletonLayout::barPieces(const BarRange& range) const {
    std::vector<Piece> pieces;
    auto plain = [&](std::int64_t from, std::int64_t to) {
        if (from > to) {
            return;
        }
        if (ownLine.empty()) {
            pieces.push_back(Piece{BarRange{from, to}, false});
            return;
        }
        for (auto& piece : splitOwnLineBars(BarRange{from, to})) {
            pieces.push_back(piece);
        }
    };
    std::int64_t position = range.lowerBound;
    for (const auto& run : runs) {
        if (run.lowerBound < range.lowerBound || range.upperBound < run.upperBound || run.lowerBound < position) {
            continue;
        }
        plain(position, run.lowerBound - 1);
        pieces.push_back(Piece{run, true});
        position = run.upperBound + 1;
    }
    plain(position, range.upperBound);
    return pieces;
}

void SkeletonLayout::placeCommands(std::int64_t beforeBar, std::int64_t indent) {
    const auto entry = commands.find(beforeBar);
    if (entry == commands.end() || entry->second.empty()) {
        return;
    }
    if (!pendingBars.empty()) {
        auto split = pending.end();
        while (split != pending.begin() &&
               (*std::prev(split) == sectionCommand || hasPrefix(*std::prev(split), sectionLabelCommand))) {
            --split;
        }
        std::vector<std::string> taken(split, pending.end());
        pending.erase(split, pending.end());
        flush(indent);
        pending.insert(pending.begin(), taken.begin(), taken.end());
    }
    for (const auto& command : entry->second) {
        pending.push_back(command);
    }
}

void SkeletonLayout::writeBars(const BarRange& range, std::int64_t indent) {
    for (const auto& piece : barPieces(range)) {
        const std::int64_t first = piece.bars.lowerBound;
        const std::int64_t last = piece.bars.upperBound;
        if (piece.isRun) {
            flush(indent);
            pending = {renderRun(piece.bars)};
            pendingBars.clear();
            for (std::int64_t bar = first; bar <= last; ++bar) {
                pendingBars.push_back(bar);
            }
            flush(indent);
            continue;
        }
        if (first == last && ownLine.contains(first)) {
            flush(indent);
            placeCommands(first, indent);
            for (auto& text : renderBars(piece.bars)) {
                pending.push_back(std::move(text));
            }
            pendingBars = {first};
            flush(indent);
            continue;
        }
        std::int64_t bar = first;
        while (bar <= last) {
            placeCommands(bar, indent);
            std::int64_t end = last;
            const auto nextCommand = commands.upper_bound(bar);
            if (nextCommand != commands.end() && nextCommand->first <= last) {
                end = nextCommand->first - 1;
            }
            if (maxBarsPerLine) {
                // A limit below one bar would never let a bar onto a line.
                const std::int64_t limit = std::max<std::int64_t>(*maxBarsPerLine, 1);
                const std::int64_t room = limit - static_cast<std::int64_t>(pendingBars.size());
                if (room < 1) {
                    flush(indent);
                    continue;
                }
                end = std::min(end, bar + room - 1);
            }
            for (auto& text : renderBars(BarRange{bar, end})) {
                if (hasPrefix(text, "\\clef")) {
                    flush(indent);
                    out.line(indent, text);
                } else {
                    pending.push_back(std::move(text));
                }
            }
            for (std::int64_t counted = bar; counted <= end; ++counted) {
                pendingBars.push_back(counted);
            }
            bar = end + 1;
        }
    }
}

std::vector<std::string> SkeletonLayout::inlineTokens(const std::vector<SkeletonItem>& items) const {
    std::vector<std::string> tokens;
    for (const auto& item : items) {
        std::visit(Overloaded{
                       [&](const SkeletonItem::SectionLabel& label) { tokens.push_back(sectionLabelText(label.text)); },
                       [&](const SkeletonItem::Section&) { tokens.emplace_back(sectionCommand); },
                       [&](const SkeletonItem::Fine&) { tokens.emplace_back("\\fine"); },
                       [&](const SkeletonItem::Repeat& repeat) {
                           tokens.push_back(repeatOpening(repeat) + " { " + text::joined(inlineTokens(repeat.body), " ") + " }");
                       },
                       [&](const SkeletonItem::Alternative& alternative) {
                           std::vector<std::string> endings;
                           for (const auto& ending : alternative.endings) {
                               endings.push_back(endingText(ending, true));
                           }
                           tokens.push_back("\\alternative { " + text::joined(endings, " ") + " }");
                       },
                       [&](const SkeletonItem::Volta& volta) { tokens.push_back(voltaText(volta)); },
                       [&](const SkeletonItem::Bars& bars) {
                           for (const auto& piece : barPieces(bars.range)) {
                               if (piece.isRun) {
                                   tokens.push_back(renderRun(piece.bars));
                                   continue;
                               }
                               std::int64_t bar = piece.bars.lowerBound;
                               while (bar <= piece.bars.upperBound) {
                                   std::int64_t end = piece.bars.upperBound;
                                   const auto nextCommand = commands.upper_bound(bar);
                                   if (nextCommand != commands.end() && nextCommand->first <= end) {
                                       end = nextCommand->first - 1;
                                   }
                                   if (const auto own = commands.find(bar); own != commands.end()) {
                                       tokens.insert(tokens.end(), own->second.begin(), own->second.end());
                                   }
                                   for (auto text : renderBars(BarRange{bar, end})) {
                                       if (hasPrefix(text, "\\clef")) {
                                           continue;
                                       }
                                       std::replace(text.begin(), text.end(), '\n', ' ');
                                       tokens.push_back(std::move(text));
                                   }
                                   bar = end + 1;
                               }
                           }
                       },
                   },
                   item.value);
    }
    return tokens;
}

} // namespace ondrel::sketch
