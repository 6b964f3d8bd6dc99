// A held die lifts off the board: it grows a little, a dark shadow falls below it, and the
// space it would land on glows. Let go, it settles back to its own size.
#pragma once

#include <vector>

#include "platform/scene/Component.h"

class Dice;
namespace platform {
class GameObject;
class SpriteRenderer;
}  // namespace platform

class DiceLift final : public platform::Component {
public:
    // How much larger a held die is drawn, and how fast it gets there (share of the way per
    // second's sixtieth, as the die's own follow step).
    static constexpr float HELD_SCALE = 1.12f;
    static constexpr float SHADOW_ALPHA = 0.55f;

    void Awake() override;
    void Update() override;

    float Lift() const { return _lift; }

private:
    void SetRasterScale(float scale);

    Dice* _dice = nullptr;
    std::vector<platform::SpriteRenderer*> _parts;
    platform::GameObject* _shadow = nullptr;
    platform::SpriteRenderer* _shadowRenderer = nullptr;
    float _lift = 0.0f;  // 0 resting, 1 fully held
};
