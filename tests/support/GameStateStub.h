// A game manager that only holds a state stack, for components that read the current state
// without a whole game scene around them. It is the Instance while it lives.
#pragma once

#include <utility>
#include <vector>

#include "game/Enums.h"
#include "game/GameManager.h"

namespace testsupport {

class GameStateStub final {
public:
    GameStateStub() { GameManager::Instance = &_game; }
    ~GameStateStub() {
        if (GameManager::Instance == &_game) {
            GameManager::Instance = nullptr;
        }
    }
    GameStateStub(const GameStateStub&) = delete;
    GameStateStub& operator=(const GameStateStub&) = delete;

    // Bottom first, as the manager keeps it.
    void Set(std::vector<Enums::State> states) { _game.States = std::move(states); }
    GameManager& Game() { return _game; }

private:
    GameManager _game;
};

}  // namespace testsupport
