// The pure game's moves, made of the rules' own functions.
#include "game/RulesGame.h"

#include <algorithm>

#include "game/Const.h"

using Enums::DiceColor;

namespace Rules {
namespace {

// Moves a Game forward in place, one placement or reroll at a time. A placement runs PutDie, Clear
// and RollIfEmpty in that order, each passing its results on through the shared Outcome. The moves
// do not check legality themselves, so WhyNotPlace or WhyNotReroll must have returned empty text
// first. Decks are drawn from the game's own Dice stream, so the same seed and moves give the same
// game only while the order of rolls stays the same.
BoardState* At(Game& game, int x, int y) {
    const std::string key = PositionKey(static_cast<float>(x), static_cast<float>(y));
    for (BoardState& s : game.Board) {
        if (s.Key == key) {
            return &s;
        }
    }
    return nullptr;
}

// Reads the score and board as they stand, so points and clears must be settled first: a score of
// 24 rolls three dice, 25 rolls four.
void RollNewDeck(Game& game) {
    game.Deck.clear();
    for (const Roll& roll : RollDeck(game.Dice, game.Score, game.BoardFaces())) {
        game.Deck.push_back(roll.face);
    }
}

void CheckLose(Game& game) {
    game.Lost = IsLost(game.Rerolls, game.DeckFaces(), game.Board);
}

}  // namespace

std::vector<Face> Game::DeckFaces() const {
    std::vector<Face> faces;
    for (const Face& f : Deck) {
        // Used slots are left out, so an empty result means that the whole deck has been placed.
        if (f.color != DiceColor::NONE) {
            faces.push_back(f);
        }
    }
    return faces;
}

std::vector<Face> Game::BoardFaces() const {
    std::vector<Face> faces;
    for (const BoardState& s : Board) {
        if (s.HasDice) {
            faces.push_back({s.DiceColor, s.DiceValue});
        }
    }
    return faces;
}

Game NewGame(uint64_t seed) {
    Game game;
    game.Dice.Seed(seed);
    game.Rerolls = Const::REROLL_REWARD;
    RollNewDeck(game);
    return game;
}

std::string WhyNotPlace(const Game& game, int slot, int x, int y) {
    if (game.Lost) {
        return "the game is over";
    }
    if (slot < 0 || slot >= static_cast<int>(game.Deck.size())) {
        return "the deck has no slot " + std::to_string(slot);
    }
    const Face& face = game.Deck[static_cast<size_t>(slot)];
    if (face.color == DiceColor::NONE) {
        return "deck slot " + std::to_string(slot) + " is empty";
    }
    if (x < 1 || x > Const::BOARD_SIZE || y < 1 || y > Const::BOARD_SIZE) {
        return "space " + std::to_string(x) + "," + std::to_string(y) + " is off the board";
    }
    if (!CanPlace(game.Board, x, y, face.color, face.value)) {
        return std::string(Enums::Name(face.color)) + " " + std::to_string(face.value) +
               " may not go on space " + std::to_string(x) + "," + std::to_string(y);
    }
    return {};
}

std::string WhyNotReroll(const Game& game) {
    if (game.Lost) {
        return "the game is over";
    }
    if (game.Rerolls < 1) {
        return "no reroll is left";
    }
    return {};
}

void PutDie(Game& game, int slot, int x, int y, Outcome& outcome) {
    // The counting happens before the die is on the board: a countdown die never counts down on
    // its own placement.
    for (BoardState& s : game.Board) {
        // Only countdown dice reach the decrement, as the colour is tested first. A value of 2
        // drops to 1 and stays; a value of 1 drops to 0 and bursts.
        if (s.HasDice && s.DiceColor == DiceColor::COUNTDOWN && --s.DiceValue <= 0) {
            // The key is carried over because At finds spaces by it.
            s = BoardState{s.Key, false, DiceColor::NONE, 0};
            ++outcome.CountdownsBurst;
        }
    }
    Face& face = game.Deck[static_cast<size_t>(slot)];
    BoardState* space = At(game, x, y);
    *space = BoardState{space->Key, true, face.color, face.value};
    // Blanked rather than erased, so the other dice keep their slot numbers.
    face = Face{};
}

void Settle(Game& game, Outcome& outcome) {
    Clear(game, outcome);
    RollIfEmpty(game, outcome);
}

void Clear(Game& game, Outcome& outcome) {
    const std::vector<std::pair<int, int>> cleared = ClearedSpaces(game.Board);
    if (!cleared.empty()) {
        // Asked before the spaces are emptied, while a clear-all die can still be seen.
        const bool clearAll = std::any_of(game.Board.begin(), game.Board.end(), [](const auto& s) {
            return s.HasDice && s.DiceColor == DiceColor::CLEAR_ALL;
        });
        std::vector<Face> faces;
        for (const auto& [x, y] : cleared) {
            BoardState* s = At(game, x, y);
            faces.push_back({s->DiceColor, s->DiceValue});
        }
        outcome.Special = SpecialMoveOf(faces, clearAll);
        outcome.Cleared = static_cast<int>(cleared.size());
        game.Rerolls += RerollBonusOf(outcome.Special);
        // Points are taken as a difference because AddScore caps the total: four dice at
        // multiplier 1, starting 2 below the maximum, gain 2.
        const int before = game.Score;
        // Each die scores as it bursts, all at the clear's multiplier.
        for (const auto& [x, y] : cleared) {
            game.Score = AddScore(game.Score, 1, MultiplierOf(outcome.Special));
            BoardState* s = At(game, x, y);
            *s = BoardState{s->Key, false, DiceColor::NONE, 0};
        }
        outcome.Points = game.Score - before;
    }
}

void RollIfEmpty(Game& game, Outcome& outcome) {
    if (game.DeckFaces().empty()) {
        RollNewDeck(game);
        outcome.Rolled = true;
    }
    // Checked even without a new deck, since the placement may have left no space for the
    // remaining dice. Rerolls won in Clear already count here.
    CheckLose(game);
}

Outcome Place(Game& game, int slot, int x, int y) {
    Outcome outcome;
    PutDie(game, slot, x, y, outcome);
    Settle(game, outcome);
    return outcome;
}

Outcome Reroll(Game& game) {
    Outcome outcome;
    // Spent before the lose check, so using the last reroll on a deck that fits nowhere ends the
    // game.
    --game.Rerolls;
    RollNewDeck(game);
    outcome.Rolled = true;
    CheckLose(game);
    return outcome;
}

}  // namespace Rules
