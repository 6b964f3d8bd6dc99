// The sound manager's object with its nine named sources.
#pragma once

#include "platform/scene/GameObject.h"

namespace Templates {
// "SoundManager" with one child per cue, each carrying its clip and default volume and pitch.
// Pass no parent for the long-lived copy: only a root object is kept across scene loads.
platform::GameObject* SoundManagerObject(platform::GameObject* parent);
}  // namespace Templates
