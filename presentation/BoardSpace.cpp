// Board space set-up and its drop-zone marker.
#include "presentation/BoardSpace.h"

#include <vector>

#include "game/Util.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "presentation/ColorUtil.h"

namespace {
// Every space shows the same tile; a turn of its own keeps the crack and chip from repeating.
const std::vector<float> QUARTER_TURNS{0.0f, 90.0f, 180.0f, 270.0f};
}  // namespace

// Looks up the tile's own renderer and the two child markers once, by name. Either child may be
// absent, which is why the later methods check for null. Both markers start out invisible through
// a clear colour, and their objects are not switched off here.
void BoardSpace::Awake() {
    _renderer = GetGameObject().GetComponent<platform::SpriteRenderer>();
    GetTransform().SetLocalEulerAngles({0.0f, 0.0f, Util::RandomEntry(QUARTER_TURNS)});
    if (platform::GameObject* glow = GetGameObject().FindChild("Glow")) {
        _glowRenderer = glow->GetComponent<platform::SpriteRenderer>();
        SetLanding(false);
    }
    _blocked = GetGameObject().FindChild("Blocked");
    if (_blocked != nullptr) {
        _blockedRenderer = _blocked->GetComponent<platform::SpriteRenderer>();
    }
    ClearDropZone();
}

void BoardSpace::DisplayDropZone(bool canDrop) {
    // A true canDrop changes nothing, so a marker shown by an earlier call stays up until
    // ClearDropZone runs.
    if (!canDrop && _blockedRenderer != nullptr) {
        _blockedRenderer->SetColor(platform::Color::White());
    }
}

void BoardSpace::ClearDropZone() {
    if (_blockedRenderer != nullptr) {
        _blockedRenderer->SetColor(Util::GetClearWhite());
    }
}

void BoardSpace::SetLanding(bool landing) {
    // The glow is independent of the blocked marker: ClearDropZone does not turn it off.
    if (_glowRenderer != nullptr) {
        _glowRenderer->SetColor(landing ? platform::Color::White() : Util::GetClearWhite());
    }
}
