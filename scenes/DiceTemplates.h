// The die and its countdown label, shared by the game and the tutorial's example dice. Build them
// through Scene::Instantiate; set a die's face and TutorialMode inside the build, before it wakes.
#pragma once

#include "platform/scene/GameObject.h"

namespace Templates {
// The countdown number over a die's face, on "Dice" above its pips.
platform::GameObject* CountdownLabel(platform::GameObject* parent);
// A die with its "Body", "Pattern" and "Dots" parts and a 0.9 touch area.
platform::GameObject* Dice(platform::GameObject* parent);
}  // namespace Templates
