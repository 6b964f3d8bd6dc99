// Handing out dust puffs.
#include "presentation/DustPooler.h"

#include "presentation/ParticlePool.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Singleton.h"
#include "presentation/Dust.h"

// Publishes the pool through Instance and lends out puffs, growing Particles only when no inactive
// one is left.
void DustPooler::Awake() {
    platform::ClaimInstance(Instance, this);
}

void DustPooler::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

Dust* DustPooler::GetDustParticle() {
    // Nothing is reserved here: Init's activation is what takes the puff out of the next search.
    if (Dust* idle = ParticlePool::FirstIdle(Particles)) {
        return idle;
    }
    return ParticlePool::Create(Particles, DustPrefab, "Dust");
}
