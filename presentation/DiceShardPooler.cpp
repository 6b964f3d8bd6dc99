// Handing out shards.
#include "presentation/DiceShardPooler.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Singleton.h"
#include "presentation/DiceShard.h"

void DiceShardPooler::Awake() {
    platform::ClaimInstance(Instance, this);
}

void DiceShardPooler::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

DiceShard* DiceShardPooler::GetDiceShard() {
    for (DiceShard* shard : Shards) {
        if (!shard->GetGameObject().ActiveSelf()) {
            return shard;
        }
    }
    return Create();
}

DiceShard* DiceShardPooler::Create() {
    // Without a usable template a bare shard still flies (unseen), so a caller's Init never
    // meets a null.
    platform::GameObject* object = ShardPrefab ? platform::Scene::Instantiate(ShardPrefab)
                                               : platform::Scene::CreateGameObject("DiceShard");
    auto* shard = object->GetComponent<DiceShard>();
    if (shard == nullptr) {
        shard = object->AddComponent<DiceShard>();
    }
    object->SetActive(false);
    Shards.push_back(shard);
    return shard;
}
