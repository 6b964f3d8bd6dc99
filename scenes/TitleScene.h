// Builds the title scene from its templates.
#pragma once

namespace TitleScene {
void Build();
}  // namespace TitleScene
