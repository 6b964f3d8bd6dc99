// The game's rules as plain functions.
#include "game/Rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "game/Const.h"
#include "game/Util.h"

using Enums::DiceColor;

namespace Rules {
namespace {

// Holds the rules as functions that keep no state between calls: the board, score, faces and
// random engine are passed in. The placement and line checks look spaces up by text key through
// PositionKey and Find. ClearedSpaces picks what leaves the board, SpecialMoveOf rates cleared
// faces, and MultiplierOf and RerollBonusOf turn the rating into a reward. RollDeck fills a deck
// through RollFace, whose odds, colours and values follow the score. Changing the number or order
// of draws changes the dice a seed gives.
bool IsSpecial(DiceColor c) {
    return Util::IsSpecialDice(c);
}

}  // namespace

// Rounding lets a position slightly off its space, such as 1.98 and 3.01, give the same key as the
// exact one, 2-3.
std::string PositionKey(float x, float y) {
    // nearbyint rounds halves to the even neighbour under the default rounding mode.
    const auto rx = static_cast<long>(std::nearbyint(x));
    const auto ry = static_cast<long>(std::nearbyint(y));
    return std::to_string(rx) + "-" + std::to_string(ry);
}

std::pair<int, int> ParsePositionKey(const std::string& key) {
    // The search skips the first character so that a leading minus is not taken for the separator:
    // -1-2 gives -1 and 2.
    const size_t dash = key.find('-', 1);
    if (dash == std::string::npos) {
        return {0, 0};
    }
    const int x = std::atoi(key.substr(0, dash).c_str());
    const std::string rest = key.substr(dash + 1);
    // The second number may be negative too, so -1--2 gives -1 and -2; anything after a further
    // dash is dropped.
    const size_t next = rest.find('-', 1);
    const int y = std::atoi(rest.substr(0, next).c_str());
    return {x, y};
}

std::vector<BoardState> EmptyRecord() {
    std::vector<BoardState> record;
    for (int x = 1; x <= Const::BOARD_SIZE; ++x) {
        for (int y = 1; y <= Const::BOARD_SIZE; ++y) {
            record.push_back(BoardState{PositionKey(static_cast<float>(x), static_cast<float>(y)),
                                        false, DiceColor::NONE, 0});
        }
    }
    return record;
}

// The pointer aims into the caller's vector and lasts only until that vector is resized or
// destroyed; an unknown key gives null.
const BoardState* Find(const std::vector<BoardState>& record, const std::string& key) {
    for (const BoardState& s : record) {
        if (s.Key == key) {
            return &s;
        }
    }
    return nullptr;
}

bool CanPlace(const std::vector<BoardState>& record, int x, int y, DiceColor color, int value) {
    const auto key = [](int a, int b) {
        return PositionKey(static_cast<float>(a), static_cast<float>(b));
    };
    const BoardState* space = Find(record, key(x, y));
    // A space off the board has no entry, so the null test also refuses coordinates out of range.
    if (space == nullptr || space->HasDice) {
        return false;
    }
    // A special die needs only a free space and skips the neighbour test.
    if (IsSpecial(color)) {
        return true;
    }
    const std::pair<int, int> neighbours[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto& [nx, ny] : neighbours) {
        const BoardState* n = Find(record, key(nx, ny));
        // Board edges, empty spaces and special dice put no limit on the die.
        if (n == nullptr || !n->HasDice || IsSpecial(n->DiceColor)) {
            continue;
        }
        // Every ordinary neighbour must share the colour or the value: a red 3 may lie beside a
        // red 5 and a blue 3, but not beside a blue 5.
        if (n->DiceColor != color && n->DiceValue != value) {
            return false;
        }
    }
    return true;
}

std::vector<std::pair<int, int>> FullLineSpaces(const std::vector<BoardState>& record) {
    std::vector<std::pair<int, int>> spaces;
    const auto walk = [&](bool columns) {
        for (int a = 1; a <= Const::BOARD_SIZE; ++a) {
            std::vector<std::pair<int, int>> line;
            for (int b = 1; b <= Const::BOARD_SIZE; ++b) {
                const int x = columns ? a : b, y = columns ? b : a;
                const BoardState* s =
                    Find(record, PositionKey(static_cast<float>(x), static_cast<float>(y)));
                // Stopping early leaves the line short, so the size test below drops it.
                if (s == nullptr || !s->HasDice || s->DiceColor == DiceColor::COUNTDOWN) {
                    break;  // a countdown die holds its lines open
                }
                line.emplace_back(x, y);
            }
            if (static_cast<int>(line.size()) == Const::BOARD_SIZE) {
                // A space where two full lines cross is added twice; ClearedSpaces removes the
                // repeat.
                spaces.insert(spaces.end(), line.begin(), line.end());
            }
        }
    };
    walk(true);
    walk(false);
    return spaces;
}

Enums::SpecialMoves SpecialMoveOf(const std::vector<Face>& cleared, bool clearAllOnBoard) {
    using Enums::SpecialMoves;
    if (clearAllOnBoard) {
        return SpecialMoves::NONE;
    }
    // Tested before values and colours, so a big clear in a single colour still counts as
    // ROW_AND_COLUMN.
    if (cleared.size() >= 5) {
        return SpecialMoves::ROW_AND_COLUMN;
    }
    std::set<int> values;
    std::set<DiceColor> colors;
    for (const Face& f : cleared) {
        // Wildcards fit any set: red 2, wildcard, red 5 and red 6 give SAME_COLOR. Wildcards alone
        // leave both sets empty and give NONE.
        if (f.color != DiceColor::WILDCARD) {
            values.insert(f.value);
            colors.insert(f.color);
        }
    }
    // Value goes before colour, so faces alike in both count as SAME_VALUE.
    if (values.size() == 1) {
        return SpecialMoves::SAME_VALUE;
    }
    if (colors.size() == 1) {
        return SpecialMoves::SAME_COLOR;
    }
    return SpecialMoves::NONE;
}

// A remaining reroll always keeps the game alive. Without one, a single face with a single legal
// space is enough, and an empty deck counts as lost.
bool IsLost(int rerolls, const std::vector<Face>& deck, const std::vector<BoardState>& record) {
    if (rerolls > 0) {
        return false;
    }
    for (const Face& f : deck) {
        for (int x = 1; x <= Const::BOARD_SIZE; ++x) {
            for (int y = 1; y <= Const::BOARD_SIZE; ++y) {
                if (CanPlace(record, x, y, f.color, f.value)) {
                    return false;
                }
            }
        }
    }
    return true;
}

int MultiplierOf(Enums::SpecialMoves move) {
    switch (move) {
        case Enums::SpecialMoves::SAME_VALUE:
        case Enums::SpecialMoves::SAME_COLOR:
            return 2;
        case Enums::SpecialMoves::ROW_AND_COLUMN:
            return 3;
        case Enums::SpecialMoves::NONE:
            break;
    }
    return 1;
}

int RerollBonusOf(Enums::SpecialMoves move) {
    return move == Enums::SpecialMoves::ROW_AND_COLUMN ? 1 : 0;
}

int AddScore(int score, int points, int multiplier) {
    // Summed in 64 bits, because the product could overflow an int before the clamp brings it into
    // range.
    const int64_t sum = static_cast<int64_t>(score) +
                        static_cast<int64_t>(points) * static_cast<int64_t>(multiplier);
    return static_cast<int>(
        std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), Const::MAX_SCORE));
}

std::vector<std::pair<int, int>> ClearedSpaces(const std::vector<BoardState>& record) {
    std::vector<std::pair<int, int>> spaces;
    const bool clearAll = std::any_of(record.begin(), record.end(), [](const BoardState& s) {
        return s.HasDice && s.DiceColor == DiceColor::CLEAR_ALL;
    });
    // Takes every die on the board, countdown dice included, whether or not a line is full.
    if (clearAll) {
        for (const BoardState& s : record) {
            if (s.HasDice) {
                spaces.push_back(ParsePositionKey(s.Key));
            }
        }
        return spaces;
    }
    for (const auto& space : FullLineSpaces(record)) {
        // Keeps the first of each repeat: on a board four wide, a full column crossing a full row
        // lists eight spaces and clears seven.
        if (std::find(spaces.begin(), spaces.end(), space) == spaces.end()) {
            spaces.push_back(space);
        }
    }
    return spaces;
}

Roll RollFace(platform::RandomEngine& random, int score, const std::vector<Face>& present,
              bool unique) {
    const auto has = [&](DiceColor color, int value) {
        return std::any_of(present.begin(), present.end(),
                           [&](const Face& f) { return f.color == color && f.value == value; });
    };
    // The draws run in this order and only where a chance exists: a record replays them exactly.
    if (!has(DiceColor::WILDCARD, 0) && random.Value() < WildcardChance(score)) {
        return {{DiceColor::WILDCARD, 0}, 0};
    }
    // The chance is tested first so that no number is drawn while it is zero; an extra draw would
    // shift all later dice.
    if (const float chance = CountdownChance(score); chance > 0.0f && random.Value() < chance) {
        // Range leaves out its upper bound, as the colour index below relies on, so 1 to 3 is
        // added to the base.
        return {{DiceColor::COUNTDOWN, CountdownBase(score) + random.Range(1, 4)}, 0};
    }
    if (!has(DiceColor::CLEAR_ALL, 0) && ClearAllAllowed(score) &&
        random.Value() < Const::CLEAR_ALL_CHANCE) {
        return {{DiceColor::CLEAR_ALL, 0}, 0};
    }
    const std::vector<DiceColor> colors = AvailableColors(score);
    Roll roll;
    // Each try draws the value and then the colour, so a rejected face costs two numbers from the
    // stream.
    for (roll.draws = 1;; ++roll.draws) {
        roll.face.value = random.Range(1, MaxDiceValue(score) + 1);
        roll.face.color =
            colors[static_cast<size_t>(random.Range(0, static_cast<int>(colors.size())))];
        if (!unique || !has(roll.face.color, roll.face.value)) {
            return roll;
        }
        // Ends the search even when every face is taken; the last face drawn is then returned as a
        // duplicate, with noFreeFace set.
        if (roll.draws >= MAX_FACE_DRAWS) {
            roll.noFreeFace = true;
            return roll;
        }
    }
}

std::vector<Roll> RollDeck(platform::RandomEngine& dice, int score,
                           const std::vector<Face>& onBoard) {
    std::vector<Face> present = onBoard;
    std::vector<Roll> deck;
    for (int i = 0; i < DeckSize(score); ++i) {
        deck.push_back(RollFace(dice, score, present, true));
        // Later slots see the faces already rolled, so a deck avoids repeating itself as well as
        // the board, and holds at most one wildcard.
        present.push_back(deck.back().face);
    }
    return deck;
}

// The thresholds are tested from the highest down, so the constants must rise with the value they
// unlock.
int MaxDiceValue(int score) {
    if (score >= Const::DICE_VALUE_9_SCORE) {
        return 9;
    }
    if (score >= Const::DICE_VALUE_8_SCORE) {
        return 8;
    }
    if (score >= Const::DICE_VALUE_7_SCORE) {
        return 7;
    }
    return 6;
}

std::vector<DiceColor> AvailableColors(int score) {
    static constexpr DiceColor kOrder[] = {DiceColor::RED,    DiceColor::BLUE,   DiceColor::GREEN,
                                           DiceColor::PURPLE, DiceColor::ORANGE, DiceColor::BLACK};
    // Colours open in the order of kOrder as the score grows. The upper clamp must not exceed the
    // six entries, or the range below would run past the array.
    const int n = std::clamp(
        static_cast<int>(std::floor(static_cast<float>(score) / Const::NEW_DICE_COLOR_SCORE)) +
            Const::INITIAL_DICE_COLORS,
        Const::INITIAL_DICE_COLORS, Const::MAX_DICE_COLORS);
    return {std::begin(kOrder), std::begin(kOrder) + n};
}

float WildcardChance(int score) {
    // Falls in a straight line with the score until it meets the minimum.
    return std::max(
        Const::WILDCARD_MAX_CHANCE - Const::WILDCARD_CHANCE_REDUCTION * static_cast<float>(score),
        Const::WILDCARD_MIN_CHANCE);
}

float CountdownChance(int score) {
    // At the minimum score itself the chance is still zero; one point more gives the minimum
    // chance plus one increase.
    const int d = score - Const::COUNTDOWN_MIN_SCORE;
    if (d < 1) {
        return 0.0f;
    }
    return std::min(
        Const::COUNTDOWN_MIN_CHANCE + Const::COUNTDOWN_CHANCE_INCREASE * static_cast<float>(d),
        Const::COUNTDOWN_MAX_CHANCE);
}

int CountdownBase(int score) {
    // Integer division, so the base rises by one at each full COUNTDOWN_VALUE_SCORE points.
    return score / Const::COUNTDOWN_VALUE_SCORE;
}

bool ClearAllAllowed(int score) {
    return score >= Const::CLEAR_ALL_MIN_SCORE;
}

int DeckSize(int score) {
    // Grows by one die at each full NEW_DICE_SCORE points, up to the maximum.
    return std::clamp(
        static_cast<int>(std::floor(static_cast<float>(score) / Const::NEW_DICE_SCORE)) +
            Const::INITIAL_DICE_COUNT,
        Const::INITIAL_DICE_COUNT, Const::MAX_DICE_COUNT);
}

float SlotX(int i, int n, float screenWidth) {
    // Spreads n slots evenly around x = 0: with a width of 9.5 the span is 10, and three slots lie
    // at -2.5, 0 and 2.5.
    const float span = screenWidth + 0.5f;
    return static_cast<float>(i + 1) * span / static_cast<float>(n + 1) - span / 2.0f;
}

}  // namespace Rules
