// One space of the board: a stone tile with a random quarter turn, and the "Blocked" marker over
// it that shows, during a drag, that the die may not go there.
#pragma once

#include "platform/scene/Component.h"

namespace platform {
class GameObject;
class SpriteRenderer;
}  // namespace platform

class BoardSpace final : public platform::Component {
public:
    void Awake() override;

    // Shows the marker when the dragged die may not be dropped here; a space it may take is
    // left as it is.
    void DisplayDropZone(bool canDrop);
    void ClearDropZone();
    // A soft glow under a held die that would land here.
    void SetLanding(bool landing);

private:
    platform::SpriteRenderer* _renderer = nullptr;
    platform::GameObject* _blocked = nullptr;
    platform::SpriteRenderer* _blockedRenderer = nullptr;
    platform::SpriteRenderer* _glowRenderer = nullptr;
};
