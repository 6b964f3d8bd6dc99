// Builds the title scene from its templates.
#pragma once

#include <functional>
#include <vector>

namespace TitleScene {
// The scene's build, in steps: a load over several frames or tasks runs one at a time.
std::vector<std::function<void()>> Steps();
}  // namespace TitleScene
