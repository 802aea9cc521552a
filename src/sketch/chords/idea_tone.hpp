#pragma once

namespace ondrel::sketch {

// How an idea stands against the scale and harmony in force, used to colour it.
enum class IdeaTone { inKey, colour, out, plain };

} // namespace ondrel::sketch
