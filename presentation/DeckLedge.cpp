// Sizing the step in front of the deck to the screen it is shown on.
#include "presentation/DeckLedge.h"

#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "presentation/ScreenMeasures.h"

void DeckLedge::Start() {
    auto* sprite = GetGameObject().GetComponent<platform::SpriteRenderer>();
    if (sprite == nullptr) {
        return;
    }
    // Wider than the screen, so its rounded ends never show; down past the bottom edge, so no
    // line of the backdrop shows under it.
    const float top = Util::GetSafeBottomInUnits() + TOP_ABOVE_SAFE_BOTTOM;
    const float bottom = -Util::GetScreenHeightInUnits() / 2.0f - 0.05f;
    sprite->SetSize({Util::GetScreenWidthInUnits() + 0.6f, top - bottom});
    GetTransform().SetLocalPosition({0.0f, (top + bottom) / 2.0f, 0.0f});
}
