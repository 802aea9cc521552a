#include "sketch/values/tab_tuning.hpp"

namespace ondrel::sketch {

const TabTuning& TabTuning::guitar() {
    static const TabTuning tuning{"guitar-tuning", {56, 66, 76, 86, 94, 104}};
    return tuning;
}

const TabTuning& TabTuning::bass() {
    static const TabTuning tuning{"bass-tuning", {32, 42, 52, 62}};
    return tuning;
}

} // namespace ondrel::sketch
