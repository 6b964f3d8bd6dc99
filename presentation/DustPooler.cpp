// Handing out dust puffs.
#include "presentation/DustPooler.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Singleton.h"
#include "presentation/Dust.h"

void DustPooler::Awake() {
    platform::ClaimInstance(Instance, this);
}

void DustPooler::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

Dust* DustPooler::GetDustParticle() {
    for (Dust* dust : Particles) {
        if (!dust->GetGameObject().ActiveSelf()) {
            return dust;
        }
    }
    return Create();
}

Dust* DustPooler::Create() {
    // Without a usable template a bare puff still drifts (unseen), so a caller's Init never
    // meets a null.
    platform::GameObject* object = DustPrefab ? platform::Scene::Instantiate(DustPrefab)
                                              : platform::Scene::CreateGameObject("Dust");
    auto* dust = object->GetComponent<Dust>();
    if (dust == nullptr) {
        dust = object->AddComponent<Dust>();
    }
    object->SetActive(false);
    Particles.push_back(dust);
    return dust;
}
