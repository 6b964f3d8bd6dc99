// The game scene's pool of dice shards. Shards are made once and reused for the life of the
// scene, so a burst of 36 allocates nothing once the pool has grown to the peak.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"
// Callers start what they are handed, so the particle comes with its pool.
#include "presentation/DiceShard.h"

class DiceShardPooler final : public platform::Component {
public:
    static inline DiceShardPooler* Instance = nullptr;

    // Scene data: the shard template, and any shards the scene starts with (inactive).
    platform::Template ShardPrefab;
    // Every shard ever made, in creation order; an inactive one is free.
    std::vector<DiceShard*> Shards;

    void Awake() override;
    void OnDestroy() override;

    // The oldest idle shard, or a new one when every shard is live. It comes back inactive:
    // call Init on it at once.
    DiceShard* GetDiceShard();
};
