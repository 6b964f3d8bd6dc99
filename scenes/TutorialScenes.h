// The four pages of "How To Play": placing dice; clearing lines and scoring; special moves and
// rerolls; the special dice and the end of the game.
#pragma once

namespace TutorialScenes {
// Builds page `step` (1 to 4) of the tutorial.
void Build(int step);
}  // namespace TutorialScenes
