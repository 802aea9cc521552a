#include "sketch/reader/song_builder.hpp"

#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"

namespace ondrel::sketch {

std::vector<VdTopLevelItem> SongBuilder::parseTopLevel(std::string_view text) {
    try {
        return ASTParser::parseFile(Tokenizer::tokenize(text)).items;
    } catch (const DialectSyntaxError& error) {
        throw DialectError::syntax(error);
    }
}

std::map<std::string, VdMusic> SongBuilder::namedMusic(std::string_view text) {
    std::map<std::string, VdMusic> named;
    std::int64_t bare = 0;
    for (VdTopLevelItem& item : parseTopLevel(text)) {
        if (const auto* music = item.kind.get<VdTopLevelItem::Kind::Music>()) {
            ++bare;
            named.insert_or_assign(bare == 1 ? std::string("music") : "music" + std::to_string(bare), music->music);
        } else if (const auto* assignment = item.kind.get<VdTopLevelItem::Kind::Assignment>()) {
            if (const auto* value = std::get_if<VdValue::Music>(&assignment->assignment.value.value)) {
                named.insert_or_assign(assignment->assignment.name, *value->music);
            }
        }
    }
    return named;
}

} // namespace ondrel::sketch
