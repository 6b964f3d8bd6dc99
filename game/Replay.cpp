// Replaying a record through the pure game.
#include "game/Replay.h"

namespace Replay {

// Plays a record's moves through the Rules functions. Run starts a game from the seed, asks
// whether each move is legal before making it, and stops at the first that is not. StoredGames
// builds on Run: it replays everything before a closing placement, then takes that placement's
// steps one by one to catch the states in between.
std::string_view Name(Ending ending) {
    switch (ending) {
        case Ending::IN_PLAY:
            return "IN_PLAY";
        case Ending::LOST:
            return "LOST";
        case Ending::ILLEGAL_MOVE:
            return "ILLEGAL_MOVE";
        case Ending::UNKNOWN_RULES:
            return "UNKNOWN_RULES";
    }
    return {};
}

Result Run(const Record& record, bool keepSteps) {
    Result result;
    if (record.RulesVersion != Rules::RULES_VERSION) {
        result.ending = Ending::UNKNOWN_RULES;
        result.why = "rules version " + std::to_string(record.RulesVersion) +
                     " is not known (this game plays version " +
                     std::to_string(Rules::RULES_VERSION) + ")";
        return result;
    }
    // A reference into the result, so the game reaches the caller as it stood wherever the loop
    // stops.
    Rules::Game& game = result.game;
    game = Rules::NewGame(record.Seed);
    if (keepSteps) {
        result.startBoard = game.Board;
        result.startDeck = game.Deck;
        result.steps.reserve(record.Moves.size());
    }
    for (size_t i = 0; i < record.Moves.size(); ++i) {
        const Move& move = record.Moves[i];
        const bool place = move.kind == Move::Kind::PLACE;
        std::string why =
            place ? Rules::WhyNotPlace(game, move.slot, move.x, move.y) : Rules::WhyNotReroll(game);
        if (!why.empty()) {
            result.ending = Ending::ILLEGAL_MOVE;
            result.illegalMove = i;
            result.why = std::move(why);
            break;
        }
        const Rules::Outcome outcome =
            place ? Rules::Place(game, move.slot, move.x, move.y) : Rules::Reroll(game);
        result.rerollsUsed += place ? 0 : 1;
        ++result.moves;
        if (keepSteps) {
            result.steps.push_back(
                Step{move, outcome, game.Board, game.Deck, game.Score, game.Rerolls});
        }
    }
    // A lost game followed by a further move stays ILLEGAL_MOVE, though game.Lost is set as well.
    if (result.ending != Ending::ILLEGAL_MOVE && game.Lost) {
        result.ending = Ending::LOST;
    }
    result.score = game.Score;
    result.rerolls = game.Rerolls;
    return result;
}

std::vector<Rules::Game> StoredGames(const Record& record) {
    std::vector<Rules::Game> games;
    // With no moves, or a reroll last, there is no halfway state to offer, only the finished one.
    if (record.Moves.empty() || record.Moves.back().kind != Move::Kind::PLACE) {
        Result whole = Run(record, false);
        if (whole.ending == Ending::IN_PLAY) {
            games.push_back(std::move(whole.game));
        }
        return games;
    }
    Record earlier = record;
    earlier.Moves.pop_back();
    Result r = Run(earlier, false);
    const Move& last = record.Moves.back();
    if (r.ending != Ending::IN_PLAY ||
        !Rules::WhyNotPlace(r.game, last.slot, last.x, last.y).empty()) {
        return games;
    }
    Rules::Game& game = r.game;
    Rules::Outcome outcome;
    // The steps change one game in place, so a copy is pushed between them; putting, clearing and
    // rolling must keep this order.
    Rules::PutDie(game, last.slot, last.x, last.y, outcome);
    games.push_back(game);
    Rules::Clear(game, outcome);
    games.push_back(game);
    Rules::RollIfEmpty(game, outcome);
    // A placement that loses the game still gives the two earlier states, but not the lost one.
    if (!game.Lost) {
        games.push_back(game);
    }
    return games;
}

}  // namespace Replay
