#include "sketch/reader/song_builder.hpp"

namespace ondrel::sketch {

BuildResult SongBuilder::build(const VdFile& file, ReadOptions options, BuildContext& context) {
    (void)file;
    (void)options;
    BuildResult output;
    output.header = SongHeader{};
    if (!context.hasError()) {
        report(context, DialectError::layout(1, "The file could not be read."), FindingCode::layout, 1);
    }
    return output;
}

} // namespace ondrel::sketch
