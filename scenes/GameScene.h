// Builds the game scene from its templates.
#pragma once

namespace GameScene {
void Build();
}  // namespace GameScene
