// The mouth follows the game's state.
#include "presentation/DemonMouth.h"

#include "game/GameManager.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"

void DemonMouth::Awake() {
    _renderer = GetGameObject().GetComponent<platform::SpriteRenderer>();
    // The tongue comes out in play: both pictures are named on the scene's first frame (which
    // may be drawn before any Start) and made with the scene, not on the frame it comes out.
    if (_renderer != nullptr) {
        _renderer->SetLaterSprites({MouthSprite, TongueSprite});
    }
}

bool DemonMouth::ShowsTongue(Enums::State state) {
    return state == Enums::State::WAIT_FOR_POPUP || state == Enums::State::GAME_OVER;
}

void DemonMouth::Update() {
    if (_renderer == nullptr) {
        return;
    }
    const Enums::State state = GameManager::Instance != nullptr
                                   ? GameManager::Instance->GetCurrentState()
                                   : Enums::State::UNKNOWN;
    const std::string& sprite = ShowsTongue(state) ? TongueSprite : MouthSprite;
    // Only a change goes to the renderer, which looks the picture up by name.
    if (_renderer->Sprite() != sprite) {
        _renderer->SetSprite(sprite);
    }
}
