// The title's backdrop: a tiled sheet of faint dice drifting down and to the right, one tile in
// a cycle, then jumping back so the drift never ends.
#pragma once

#include "platform/scene/Component.h"

namespace platform {
class SpriteRenderer;
}

class DiceBackground final : public platform::Component {
public:
    void Awake() override;
    void Start() override;
    void Update() override;

    float MoveTime() const { return _moveTime; }

private:
    void Place();

    platform::SpriteRenderer* _renderer = nullptr;
    float _moveTime = 0.0f;
};
