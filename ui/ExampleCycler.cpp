// Picture stepping.
#include "ui/ExampleCycler.h"

#include "game/Const.h"
#include "platform/core/Time.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"

void ExampleCycler::Awake() {
    _renderer = GetGameObject().GetComponent<platform::SpriteRenderer>();
    _cycleIdx = 0;
}

void ExampleCycler::Update() {
    _cycleTimer += platform::Time::DeltaTime();
    // The remainder is kept, so uneven frames do not stretch the rhythm.
    if (_cycleTimer >= Const::EXAMPLE_CYCLE_TIME) {
        // One period comes off per frame, so a frame longer than two periods is caught up one
        // picture at a time over the frames that follow.
        _cycleTimer -= Const::EXAMPLE_CYCLE_TIME;
        CycleExample();
    }
}

void ExampleCycler::CycleExample() {
    if (Sprites.empty()) {
        return;
    }
    ++_cycleIdx;
    // The wrap keeps the index below the size: three pictures give 0, 1, 2, 0, and a single one
    // stays at 0.
    if (_cycleIdx >= static_cast<int>(Sprites.size())) {
        _cycleIdx = 0;
    }
    if (_renderer != nullptr) {
        _renderer->SetSprite(Sprites[static_cast<size_t>(_cycleIdx)]);
    }
}
