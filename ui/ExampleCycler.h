// A picture on a tutorial page that steps through its examples, one every EXAMPLE_CYCLE_TIME,
// round and round for as long as the page is open.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace platform {
class SpriteRenderer;
}

class ExampleCycler final : public platform::Component {
public:
    // Scene data: the pictures in the order shown; the sprite starts on the first.
    std::vector<std::string> Sprites;

    void Awake() override;
    void Update() override;

    int CycleIndex() const { return _cycleIdx; }

private:
    void CycleExample();

    platform::SpriteRenderer* _renderer = nullptr;
    float _cycleTimer = 0.0f;
    int _cycleIdx = 0;
};
