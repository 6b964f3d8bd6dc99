// The tuning table: every threshold, chance, duration and size the rules and the presentation use.
// Floating-point values are 32-bit floats; the two leaderboard ids are per-build settings.
#pragma once

#include <string_view>

#include "BuildSettings.h"

struct Const final {
    // Rerolls a new game starts with.
    static constexpr int REROLL_REWARD = 3;
    // The score holds here rather than wrap: one clear (every space at the largest multiplier,
    // 16 x 3 points) below the top of an int, so a stored game at the cap still reads back.
    static constexpr int MAX_SCORE = 2147483647 - 16 * 3;
    // Leaderboard id registered with the iOS games service.
    static constexpr std::string_view IOS_LEADERBOARD_ID = OZRITH_IOS_LEADERBOARD_ID;
    // The 18-character leaderboard id the Android games service issued.
    static constexpr std::string_view ANDROID_LEADERBOARD_ID = OZRITH_ANDROID_LEADERBOARD_ID;
    // A new high score strictly above this asks for a store review.
    static constexpr int HIGH_SCORE_REVIEW_THRESHOLD = 150;
    // World width that always stays in view; narrow screens grow taller instead.
    static constexpr float MIN_UNITS_WIDTH = 6.5f;
    // World height shown on screens of aspect 6.5 : 14 or wider.
    static constexpr float MIN_UNITS_HEIGHT = 14.0f;
    // Side of the square board; board coordinates run from 1 to BOARD_SIZE.
    static constexpr int BOARD_SIZE = 4;
    // Least contrast between a die's body and its pattern or dots.
    static constexpr float MIN_CONTRAST_RATIO = 2.0f;
    // Opacity of a die's pattern.
    static constexpr float DICE_PATTERN_ALPHA = 0.6f;
    // Degrees per second at which a special die's symbol turns.
    static constexpr float SPECIAL_DICE_ROTATION_SPEED = 20.0f;
    // How far above the finger a dragged die is held.
    static constexpr float TOUCH_OFFSET = 0.4f;
    // Scale and drift distance of the title screen's dice backdrop.
    static constexpr float DICE_BACKGROUND_SCALE = 4.0f;
    // Seconds per drift cycle of the title screen's dice backdrop.
    static constexpr float DICE_BACKGROUND_TIME = 12.0f;
    // Seconds each tutorial example picture stays up.
    static constexpr float EXAMPLE_CYCLE_TIME = 4.0f;
    // Seconds the scene curtain takes to move.
    static constexpr float TRANSITION_TIME = 0.3f;
    // Music volume during play and on the title screen.
    static constexpr float MUSIC_VOL = 0.5f;
    // Music volume behind the pause menu, the game-over screen and the options.
    static constexpr float MUSIC_VOL_MENU = 0.25f;
    // Deck size at score 0.
    static constexpr int INITIAL_DICE_COUNT = 3;
    // Largest deck size.
    static constexpr int MAX_DICE_COUNT = 6;
    // Score per additional deck slot.
    static constexpr float NEW_DICE_SCORE = 25.0f;
    // Colours in play at score 0.
    static constexpr int INITIAL_DICE_COLORS = 3;
    // Most colours in play.
    static constexpr int MAX_DICE_COLORS = 6;
    // Score per additional colour.
    static constexpr float NEW_DICE_COLOR_SCORE = 20.0f;
    // Score from which dice may show up to 7 pips.
    static constexpr int DICE_VALUE_7_SCORE = 100;
    // Score from which dice may show up to 8 pips.
    static constexpr int DICE_VALUE_8_SCORE = 150;
    // Score from which dice may show up to 9 pips.
    static constexpr int DICE_VALUE_9_SCORE = 200;
    // Floor of the wildcard chance.
    static constexpr float WILDCARD_MIN_CHANCE = 0.02f;
    // Wildcard chance at score 0.
    static constexpr float WILDCARD_MAX_CHANCE = 0.5f;
    // Fall of the wildcard chance per point of score.
    static constexpr float WILDCARD_CHANCE_REDUCTION = 0.0025f;
    // Score above which countdown dice can appear.
    static constexpr int COUNTDOWN_MIN_SCORE = 50;
    // Countdown chance just above COUNTDOWN_MIN_SCORE.
    static constexpr float COUNTDOWN_MIN_CHANCE = 0.02f;
    // Cap of the countdown chance.
    static constexpr float COUNTDOWN_MAX_CHANCE = 0.15f;
    // Rise of the countdown chance per point of score above COUNTDOWN_MIN_SCORE.
    static constexpr float COUNTDOWN_CHANCE_INCREASE = 0.0025f;
    // Score per extra step of a new countdown die's starting value.
    static constexpr int COUNTDOWN_VALUE_SCORE = 40;
    // Score from which clear-all dice can appear.
    static constexpr int CLEAR_ALL_MIN_SCORE = 150;
    // Chance of a clear-all die.
    static constexpr float CLEAR_ALL_CHANCE = 0.02f;
    // Seconds of the board's slide-in when a new game starts.
    static constexpr float SHOW_GAME_TIME = 2.0f;
    // Fade time of the pause overlay.
    static constexpr float PAUSE_TIME = 0.5f;
    // Fade time of the game-over overlay.
    static constexpr float GAME_OVER_TIME = 0.5f;
    // Seconds the bonus popup takes to move in, and again to move out.
    static constexpr float POPUP_MOVE_TIME = 0.5f;
    // Seconds the bonus popup rests in the middle of the screen.
    static constexpr float POPUP_DISPLAY_TIME = 1.5f;
    // Duration of a button's press animation.
    static constexpr float BUTTON_PRESS_TIME = 0.3f;
    // Seconds the reroll button takes to show or hide.
    static constexpr float REROLL_BUTTON_MOVE_TIME = 0.5f;
    // Seconds a new die takes to drop into its deck slot.
    static constexpr float DICE_APPEAR_TIME = 0.5f;
    // Height above its slot from which a new die drops.
    static constexpr float DICE_APPEAR_HEIGHT = 2.0f;
    // Stagger per deck slot of newly rolled dice and of moving stands.
    static constexpr float DICE_APPEAR_DELAY = 0.3f;
    // Seconds a dice stand takes to move.
    static constexpr float STAND_MOVE_TIME = 0.75f;
    // Stagger between dice that shatter one after another.
    static constexpr float DICE_SHATTER_DELAY = 0.15f;
    // Fall added to a shard's velocity every frame.
    static constexpr float DICE_SHARD_GRAVITY = 0.0075f;
    // Opacity a shard loses every frame.
    static constexpr float DICE_SHARD_FADE = 0.05f;
    // Camera shake time when a die shatters and when a bonus popup lands.
    static constexpr float DICE_SHATTER_SHAKE_DURATION = 0.1f;
    // Camera shake strength at those same moments.
    static constexpr float DICE_SHATTER_SHAKE_AMOUNT = 0.12f;
    // Interval at which a dropping die shows a new random face.
    static constexpr float DICE_RANDOMIZE_TIME = 0.125f;
    // Speed factor of a dust particle.
    static constexpr float DUST_VELOCITY = 0.01f;
    // Lower bound of a dust particle's random fade rate.
    static constexpr float DUST_FADE_MIN = 0.01f;
    // Upper bound of a dust particle's random fade rate.
    static constexpr float DUST_FADE_MAX = 0.025f;
};
