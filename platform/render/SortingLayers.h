// The sorting layers, back to front.
#pragma once

#include <array>
#include <string_view>

namespace platform {

namespace SortingLayers {
inline constexpr std::array<std::string_view, 8> kNames{
    "Background", "Default", "Board", "Dice", "Particles", "UI", "Overlay UI", "Transition"};

// The layer's place from the back; an unknown name sorts as "Default".
constexpr int IndexOf(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) {
            return static_cast<int>(i);
        }
    }
    return 1;
}
constexpr bool Exists(std::string_view name) {
    for (const auto n : kNames) {
        if (n == name) {
            return true;
        }
    }
    return false;
}
}  // namespace SortingLayers

}  // namespace platform
