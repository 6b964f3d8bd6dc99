// The game scene's pool of dust puffs. Puffs are made once and reused for the life of the scene,
// so a burst allocates nothing once the pool has grown to the peak.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"
// Callers start what they are handed, so the particle comes with its pool.
#include "presentation/Dust.h"

class DustPooler final : public platform::Component {
public:
    static inline DustPooler* Instance = nullptr;

    // Scene data: the puff template, and any puffs the scene starts with (inactive).
    platform::Template DustPrefab;
    // Every puff ever made, in creation order; an inactive one is free.
    std::vector<Dust*> Particles;

    void Awake() override;
    void OnDestroy() override;

    // The oldest idle puff, or a new one when every puff is live. It comes back inactive: call
    // Init on it at once.
    Dust* GetDustParticle();
};
