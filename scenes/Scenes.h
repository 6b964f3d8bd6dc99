// Registers the builder of every scene index with the scene manager.
#pragma once

namespace Scenes {
void RegisterAll();
}  // namespace Scenes
