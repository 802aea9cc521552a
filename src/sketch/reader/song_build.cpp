#include "sketch/reader/song_builder.hpp"

#include "sketch/reader/top_level_order.hpp"

namespace ondrel::sketch {

BuildOutput SongBuilder::build(const VdFile& file, ReadOptions options, BuildContext& context) {
    (void)options;
    BuildOutput output;
    output.header = SongHeader{};
    if (file.items.empty()) {
        // Nothing to classify: the order check reports the empty file.
        reportTopLevelOrder(file.items, output.layout.roles, context);
    }
    if (!context.hasError()) {
        report(context, DialectError::layout(1, "The file could not be read."), FindingCode::layout, 1);
    }
    return output;
}

} // namespace ondrel::sketch
