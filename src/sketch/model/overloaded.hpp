#pragma once

namespace ondrel::sketch {

// Builds one visitor from several lambdas, for std::visit over the model's variants.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

} // namespace ondrel::sketch
