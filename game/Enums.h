// The game's shared enumerations, and the names of their members as text for logs, analytics
// and the script driver.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Enums {

// The value of a scene is its load index.
enum class Scene : int32_t {
    TITLE = 0,
    GAME = 1,
    TUTORIAL_1 = 2,
    TUTORIAL_2 = 3,
    TUTORIAL_3 = 4,
    TUTORIAL_4 = 5,
};

// The states of the game scene's state stack; UNKNOWN is never pushed.
enum class State : int32_t {
    UNKNOWN,
    WAIT_FOR_TRANSITION,
    SHOW_GAME,
    PLAY,
    PAUSED,
    CHECK_STANDS,
    UPDATE_STANDS,
    CHECK_ROLL,
    ROLL_DICE,
    DRAG_DICE,
    DROP_DICE,
    CHECK_CLEAR,
    WAIT_FOR_SHATTER,
    WAIT_FOR_POPUP,
    CHECK_LOSE,
    GAME_OVER,
    LOAD_SCENE,
};

// A normal die's colour or a special die's kind. The numbers are written into the running-game
// file, so they must never change.
enum class DiceColor : int32_t {
    NONE = 0,
    RED = 1,
    BLUE = 2,
    PURPLE = 3,
    GREEN = 4,
    ORANGE = 5,
    BLACK = 6,
    WILDCARD = 7,
    COUNTDOWN = 8,
    CLEAR_ALL = 9,
};

enum class Palette : int32_t {
    DEFAULT = 0,
    COLORBLIND = 1,
};

// The names are sent as analytics text, so they are part of the outside vocabulary.
enum class SpecialMoves : int32_t {
    NONE = 0,
    SAME_VALUE = 1,
    SAME_COLOR = 2,
    ROW_AND_COLUMN = 3,
};

// Ten families of three: the value is 3 x family + 0 (in), 1 (out) or 2 (in-out).
enum class EasingMethod : int32_t {
    QUADRATIC_IN = 0,
    QUADRATIC_OUT = 1,
    QUADRATIC_IN_OUT = 2,
    CUBIC_IN = 3,
    CUBIC_OUT = 4,
    CUBIC_IN_OUT = 5,
    QUARTIC_IN = 6,
    QUARTIC_OUT = 7,
    QUARTIC_IN_OUT = 8,
    QUINTIC_IN = 9,
    QUINTIC_OUT = 10,
    QUINTIC_IN_OUT = 11,
    SINUSOIDAL_IN = 12,
    SINUSOIDAL_OUT = 13,
    SINUSOIDAL_IN_OUT = 14,
    EXPONENTIAL_IN = 15,
    EXPONENTIAL_OUT = 16,
    EXPONENTIAL_IN_OUT = 17,
    CIRCULAR_IN = 18,
    CIRCULAR_OUT = 19,
    CIRCULAR_IN_OUT = 20,
    ELASTIC_IN = 21,
    ELASTIC_OUT = 22,
    ELASTIC_IN_OUT = 23,
    BACK_IN = 24,
    BACK_OUT = 25,
    BACK_IN_OUT = 26,
    BOUNCE_IN = 27,
    BOUNCE_OUT = 28,
    BOUNCE_IN_OUT = 29,
};

namespace detail {

// Member names indexed by value; every enumeration named here runs from 0 without gaps, and
// the sizes are counted from the entries so that a missing name fails to compile.
inline constexpr auto SCENE_NAMES = std::to_array<std::string_view>({
    "TITLE",
    "GAME",
    "TUTORIAL_1",
    "TUTORIAL_2",
    "TUTORIAL_3",
    "TUTORIAL_4",
});
inline constexpr auto STATE_NAMES = std::to_array<std::string_view>({
    "UNKNOWN",
    "WAIT_FOR_TRANSITION",
    "SHOW_GAME",
    "PLAY",
    "PAUSED",
    "CHECK_STANDS",
    "UPDATE_STANDS",
    "CHECK_ROLL",
    "ROLL_DICE",
    "DRAG_DICE",
    "DROP_DICE",
    "CHECK_CLEAR",
    "WAIT_FOR_SHATTER",
    "WAIT_FOR_POPUP",
    "CHECK_LOSE",
    "GAME_OVER",
    "LOAD_SCENE",
});
inline constexpr auto DICE_COLOR_NAMES = std::to_array<std::string_view>({
    "NONE",
    "RED",
    "BLUE",
    "PURPLE",
    "GREEN",
    "ORANGE",
    "BLACK",
    "WILDCARD",
    "COUNTDOWN",
    "CLEAR_ALL",
});
inline constexpr auto PALETTE_NAMES = std::to_array<std::string_view>({"DEFAULT", "COLORBLIND"});
inline constexpr auto SPECIAL_MOVES_NAMES = std::to_array<std::string_view>({
    "NONE",
    "SAME_VALUE",
    "SAME_COLOR",
    "ROW_AND_COLUMN",
});

static_assert(SCENE_NAMES.size() == static_cast<std::size_t>(Scene::TUTORIAL_4) + 1);
static_assert(STATE_NAMES.size() == static_cast<std::size_t>(State::LOAD_SCENE) + 1);
static_assert(DICE_COLOR_NAMES.size() == static_cast<std::size_t>(DiceColor::CLEAR_ALL) + 1);
static_assert(PALETTE_NAMES.size() == static_cast<std::size_t>(Palette::COLORBLIND) + 1);
static_assert(SPECIAL_MOVES_NAMES.size() ==
              static_cast<std::size_t>(SpecialMoves::ROW_AND_COLUMN) + 1);

// The name of a value, or empty text for a number that names no member (a corrupt file).
template <typename E, std::size_t N>
constexpr std::string_view NameIn(const std::array<std::string_view, N>& names, E value) {
    const auto index = static_cast<int32_t>(value);
    if (index < 0 || static_cast<std::size_t>(index) >= N) {
        return {};
    }
    return names[static_cast<std::size_t>(index)];
}

}  // namespace detail

constexpr std::string_view Name(Scene value) {
    return detail::NameIn(detail::SCENE_NAMES, value);
}
constexpr std::string_view Name(State value) {
    return detail::NameIn(detail::STATE_NAMES, value);
}
constexpr std::string_view Name(DiceColor value) {
    return detail::NameIn(detail::DICE_COLOR_NAMES, value);
}
constexpr std::string_view Name(Palette value) {
    return detail::NameIn(detail::PALETTE_NAMES, value);
}
constexpr std::string_view Name(SpecialMoves value) {
    return detail::NameIn(detail::SPECIAL_MOVES_NAMES, value);
}

// The state whose member name is exactly this text (case matters), if there is one.
constexpr std::optional<State> ParseState(std::string_view name) {
    for (std::size_t i = 0; i < detail::STATE_NAMES.size(); ++i) {
        if (detail::STATE_NAMES[i] == name) {
            return static_cast<State>(i);
        }
    }
    return std::nullopt;
}

}  // namespace Enums
