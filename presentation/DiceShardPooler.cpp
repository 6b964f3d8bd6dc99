// Handing out shards.
#include "presentation/DiceShardPooler.h"

#include "presentation/ParticlePool.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Singleton.h"
#include "presentation/DiceShard.h"

// Publishes the pool through Instance and lends out shards, telling free from live by their
// objects' active flag alone.
void DiceShardPooler::Awake() {
    platform::ClaimInstance(Instance, this);
}

void DiceShardPooler::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

DiceShard* DiceShardPooler::GetDiceShard() {
    // Until Init activates it, a second call returns the same shard.
    if (DiceShard* idle = ParticlePool::FirstIdle(Shards)) {
        return idle;
    }
    return ParticlePool::Create(Shards, ShardPrefab, "DiceShard");
}
