// Every screen of the game drawn headless, by the program's own driver, at a phone, a tablet and
// a very large phone: each picture must exist at the screen's size and show something. SDL's
// software renderer once crashed on big pictures drawn big, so the largest size matters most.
// The pictures are left in screenshots/WxH/ of the test's working folder to be looked at.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "game/Rules.h"
#include "persistence/SaveCodec.h"
#include "persistence/SessionData.h"
#include "platform/storage/Storage.h"
#include "support/TempDir.h"

using Enums::DiceColor;

namespace {

struct Size {
    int width, height;
};

std::string Name(const Size& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

void PrintTo(const Size& s, std::ostream* out) {
    *out << Name(s);
}

void Put(SessionData& data, int x, int y, DiceColor color, int value) {
    const std::string key = std::to_string(x) + "-" + std::to_string(y);
    for (BoardState& b : data.State) {
        if (b.Key == key) {
            b = BoardState{key, true, color, value};
        }
    }
}

// A game where the die in slot 0 completes a red column: a popup and a clear on the first drop.
SessionData GameBeforeAClear() {
    SessionData data;
    data.Score = 12;
    data.Rerolls = 2;
    data.State = Rules::EmptyRecord();
    Put(data, 1, 1, DiceColor::RED, 5);
    Put(data, 1, 2, DiceColor::RED, 3);
    Put(data, 1, 3, DiceColor::RED, 1);
    Put(data, 2, 2, DiceColor::BLUE, 3);
    Put(data, 3, 3, DiceColor::COUNTDOWN, 3);
    Put(data, 4, 1, DiceColor::WILDCARD, 0);
    data.Unplaced = {{0, DiceColor::RED, 2}, {1, DiceColor::GREEN, 6}, {2, DiceColor::PURPLE, 4}};
    return data;
}

// A full board with no full line and no reroll: the resumed game is over at once.
SessionData LostGame() {
    SessionData data;
    data.Score = 57;
    data.Rerolls = 0;
    data.State = Rules::EmptyRecord();
    const DiceColor colors[] = {DiceColor::RED, DiceColor::BLUE, DiceColor::GREEN,
                                DiceColor::ORANGE};
    for (int x = 1; x <= 4; ++x) {
        for (int y = 1; y <= 4; ++y) {
            if (x == y) {
                Put(data, x, y, DiceColor::COUNTDOWN, 3);
            } else {
                Put(data, x, y, colors[(x + 2 * y) % 4], (x * 3 + y) % 6 + 1);
            }
        }
    }
    data.Unplaced = {{0, DiceColor::BLUE, 2},
                     {1, DiceColor::GREEN, 5},
                     {2, DiceColor::RED, 1},
                     {3, DiceColor::ORANGE, 4},
                     {4, DiceColor::PURPLE, 6}};
    return data;
}

// Resumes the stored game above, then walks the game, the pause menu, the way out and every
// screen of the title.
const char* kTour = R"(until PLAY
frames 30
screenshot game
down deck:1
move 0 -2
move 0.2 0.3
frames 8
screenshot drag
move deck:1
up deck:1
until PLAY
drag deck:0 board:1,4
until WAIT_FOR_POPUP
frames 40
screenshot popup
until PLAY
frames 30
tap button:pause
frames 45
screenshot pause
tap button:Exit
frames 17
screenshot curtain
frames 90
screenshot title
tap button:options
frames 45
screenshot options
tap button:Back
frames 60
tap button:leaderboard
frames 30
screenshot leaderboard
tap button:Back
frames 30
frames 5
tap button:How To Play
frames 60
screenshot tutorial-1
tap button:Next
frames 60
screenshot tutorial-2
tap button:Next
frames 60
screenshot tutorial-3
tap button:Next
frames 60
screenshot tutorial-4
)";

const char* kGameOver = R"(until GAME_OVER
frames 90
screenshot game-over
)";

// The script with every screenshot written into `folder`.
std::string WithFolder(const std::string& script, const std::string& folder) {
    std::string out;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("screenshot ", 0) == 0) {
            line = "screenshot " + folder + "/" + line.substr(11) + ".png";
        }
        out += line + "\n";
    }
    return out;
}

int RunResumed(const Size& size, const SessionData& stored, const std::string& script,
               const std::string& folder) {
    testsupport::TempDir data;
    platform::Storage::ReplaceFile(data.File("session.dat"), EncodeSessionData(stored));
    const std::string file = data.File("script.txt");
    std::ofstream(file) << WithFolder(script, folder);
    return app::Run({"--headless", "--seed", "3", "--size", Name(size), "--data-dir", data.Path(),
                     "--script", file});
}

// The share of a picture's sampled pixels that have its commonest colour.
double CommonestShare(SDL_Surface* picture) {
    std::map<uint32_t, int> counts;
    int samples = 0;
    const auto* pixels = static_cast<const uint8_t*>(picture->pixels);
    for (int y = 0; y < picture->h; y += 7) {
        for (int x = 0; x < picture->w; x += 7) {
            const uint8_t* p = pixels + y * picture->pitch + x * 4;
            ++counts[uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16];
            ++samples;
        }
    }
    int most = 0;
    for (const auto& [_, n] : counts) {
        most = std::max(most, n);
    }
    return static_cast<double>(most) / samples;
}

class ScreenshotsTest : public ::testing::TestWithParam<Size> {};

TEST_P(ScreenshotsTest, EveryScreenIsDrawn) {
    const Size size = GetParam();
    const std::string folder = "screenshots/" + Name(size);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(RunResumed(size, GameBeforeAClear(), kTour, folder), 0);
    ASSERT_EQ(RunResumed(size, LostGame(), kGameOver, folder), 0);

    const char* shots[] = {"game",       "drag",       "popup",       "pause",      "curtain",
                           "title",      "options",    "leaderboard", "tutorial-1", "tutorial-2",
                           "tutorial-3", "tutorial-4", "game-over"};
    for (const char* shot : shots) {
        SCOPED_TRACE(shot);
        const std::string path = folder + "/" + shot + ".png";
        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->w, size.width);
        EXPECT_EQ(picture->h, size.height);
        // A screen that failed to draw is one flat colour (or nearly: a lone label on black).
        EXPECT_LT(CommonestShare(picture), 0.6);
        SDL_FreeSurface(picture);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenshotsTest,
                         ::testing::Values(Size{1080, 2340}, Size{1536, 2048}, Size{2160, 4680}),
                         [](const auto& param) { return Name(param.param); });

}  // namespace
