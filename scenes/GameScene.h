// Builds the game scene from its templates, in steps a load may spread over frames.
#pragma once

#include <functional>
#include <vector>

namespace GameScene {
std::vector<std::function<void()>> Steps();
}  // namespace GameScene
