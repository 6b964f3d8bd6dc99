#include "ui/DiceBackground.h"

#include <algorithm>
#include <cmath>

#include "game/Const.h"
#include "platform/core/Time.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "presentation/ScreenMeasures.h"

namespace {
// One tile of the sheet in world units: the drift covers exactly this, so the jump back is
// invisible.
constexpr float DRIFT = Const::DICE_BACKGROUND_SCALE;
}  // namespace

void DiceBackground::Awake() {
    _renderer = GetGameObject().GetComponent<platform::SpriteRenderer>();
}

void DiceBackground::Start() {
    const float tiles = 6.0f;
    if (_renderer != nullptr) {
        _renderer->SetDrawMode(platform::DrawMode::TILED);
        _renderer->SetSize({Util::GetScreenWidthInUnits() / DRIFT + tiles,
                            Util::GetScreenHeightInUnits() / DRIFT + tiles});
    }
    GetTransform().SetLocalScale(
        {Const::DICE_BACKGROUND_SCALE, Const::DICE_BACKGROUND_SCALE, 1.0f});
    // Taken from the program's clock, so coming back to the title finds the drift where it
    // would have been had the title never gone.
    _moveTime = std::fmod(platform::Time::TimeSinceStart(), Const::DICE_BACKGROUND_TIME);
    Place();
}

void DiceBackground::Update() {
    _moveTime += platform::Time::DeltaTime();
    while (_moveTime > Const::DICE_BACKGROUND_TIME) {
        _moveTime -= Const::DICE_BACKGROUND_TIME;
    }
    Place();
}

void DiceBackground::Place() {
    const float k = std::clamp(_moveTime / Const::DICE_BACKGROUND_TIME, 0.0f, 1.0f);
    GetTransform().SetLocalPosition({DRIFT * k, -DRIFT * k, 0.0f});
}
