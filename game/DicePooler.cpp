// The dice pool and its queries: fixed filters over the pool's list, activity tested first.
#include "game/DicePooler.h"

#include <algorithm>

#include "game/Dice.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Singleton.h"

namespace {

// Hands out dice for reuse and answers queries by scanning the whole list on each call. Nothing is
// cached, so a change to a die's flags shows up in the next query. A returned vector is a snapshot
// of pointers: a die that changes state while a caller walks it neither leaves nor joins it.
bool Active(const Dice* d) {
    return d->GetGameObject().ActiveSelf();
}

template <typename Pred>
std::vector<Dice*> Filter(const std::vector<Dice*>& dice, Pred pred) {
    std::vector<Dice*> out;
    for (Dice* d : dice) {
        if (pred(d)) {
            out.push_back(d);
        }
    }
    return out;
}

}  // namespace

void DicePooler::Awake() {
    platform::ClaimInstance(Instance, this);
}

void DicePooler::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

// Nothing marks the die as taken, so it must be made active before the next call, or that call
// returns the same die again.
Dice* DicePooler::GetDice() {
    for (Dice* d : Dices) {
        if (!Active(d)) {
            return d;
        }
    }
    return Create();
}

Dice* DicePooler::Create() {
    platform::GameObject* object = platform::Scene::Instantiate(DicePrefab);
    Dice* dice = object->GetComponent<Dice>();
    // A new die starts inactive like a reused one, so callers can treat both alike.
    object->SetActive(false);
    Dices.push_back(dice);
    return dice;
}

std::vector<Dice*> DicePooler::GetActive() const {
    return Filter(Dices, Active);
}

std::vector<Dice*> DicePooler::GetPlaced() const {
    return Filter(Dices, [](const Dice* d) { return Active(d) && d->Placed; });
}

std::vector<Dice*> DicePooler::GetUnplaced() const {
    return Filter(Dices, [](const Dice* d) { return Active(d) && !d->Placed; });
}

// Goes by the flag alone: unlike the other filters, it also returns an inactive die whose flag is
// set.
std::vector<Dice*> DicePooler::GetAppearing() const {
    return Filter(Dices, [](const Dice* d) { return d->Appearing; });
}

std::vector<Dice*> DicePooler::GetPendingShatter() const {
    return Filter(Dices, [](const Dice* d) { return Active(d) && d->PendingShatter; });
}

std::vector<Dice*> DicePooler::GetShattering() const {
    return Filter(Dices, [](const Dice* d) { return Active(d) && d->Shattering; });
}

std::vector<Dice*> DicePooler::GetPlacedCountdown() const {
    return Filter(Dices, [](const Dice* d) {
        return Active(d) && d->Placed && d->Color == Enums::DiceColor::COUNTDOWN;
    });
}

// Placed and unplaced dice both count, and one match is enough.
bool DicePooler::Exists(int value, Enums::DiceColor color) const {
    return std::any_of(Dices.begin(), Dices.end(), [&](const Dice* d) {
        return Active(d) && d->Value == value && d->Color == color;
    });
}

bool DicePooler::PlacedClearAllExists() const {
    return std::any_of(Dices.begin(), Dices.end(), [](const Dice* d) {
        return Active(d) && d->Placed && d->Color == Enums::DiceColor::CLEAR_ALL;
    });
}
