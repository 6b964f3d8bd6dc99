// Templates shared by every scene.
#pragma once

#include "platform/scene/GameObject.h"

namespace Templates {
// "Main Camera": the orthographic camera at (0, 0, -10) with GameCamera.
platform::GameObject* MainCamera(platform::GameObject* parent);
// The long-lived services, each a root object kept across scene loads. Every scene that can be
// the first one creates them; later copies remove themselves.
void LongLivedServices();
// A sprite that covers the whole visible screen on the Background layer.
platform::GameObject* Background(platform::GameObject* parent);
}  // namespace Templates
