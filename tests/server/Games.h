// Real games for the service's tests and benchmarks: a small bot plays the pure rules from a seed
// to the end and keeps the record, so that every score the service sees replays for real.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/Record.h"
#include "game/RulesGame.h"

namespace servertest {

// Plays to game over: the first placement that fits (slots left to right, spaces in an order
// turned by the move count and the style, so games differ), else a reroll.
struct Played {
    Record record;
    int score = 0;
    std::string Text() const { return record.ToText(); }
};

inline Played PlayGame(uint64_t seed, int style = 0) {
    Record record;
    record.RulesVersion = Rules::RULES_VERSION;
    record.Seed = seed;
    Rules::Game game = Rules::NewGame(seed);
    while (!game.Lost && record.Moves.size() < Record::MAX_MOVES) {
        bool placed = false;
        const int turn = static_cast<int>(record.Moves.size());
        for (int slot = 0; slot < static_cast<int>(game.Deck.size()) && !placed; ++slot) {
            for (int i = 0; i < 16 && !placed; ++i) {
                const int space = (i + turn * 5 + style) % 16;
                const int x = space / 4 + 1;
                const int y = space % 4 + 1;
                if (Rules::WhyNotPlace(game, slot, x, y).empty()) {
                    Rules::Place(game, slot, x, y);
                    record.Moves.push_back(Move::Place(slot, x, y));
                    placed = true;
                }
            }
        }
        if (!placed) {
            Rules::Reroll(game);
            record.Moves.push_back(Move::Reroll());
        }
    }
    return Played{.record = record, .score = game.Score};
}

// Games of three different scores, lowest first.
inline std::vector<Played> ThreeScores(uint64_t firstSeed) {
    std::vector<Played> games;
    for (uint64_t seed = firstSeed; games.size() < 3; ++seed) {
        Played game = PlayGame(seed);
        bool fresh = true;
        for (const Played& other : games) {
            fresh = fresh && other.score != game.score;
        }
        if (fresh) {
            games.push_back(std::move(game));
        }
    }
    std::sort(games.begin(), games.end(),
              [](const Played& a, const Played& b) { return a.score < b.score; });
    return games;
}

}  // namespace servertest
