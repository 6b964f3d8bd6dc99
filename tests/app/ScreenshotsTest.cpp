// Every screen of the game drawn headless, by the program's own driver, at a phone, a small
// phone, a tablet, a very large phone and a notched phone: each picture must exist at the
// screen's size and show something. SDL's software renderer once crashed on big pictures drawn
// big, so the largest size matters most. The pictures are left in screenshots/WxH/ of the test's
// working folder to be looked at. From the same pixels, in both palettes: every die's rim
// stands out from the stone tile, and every button label from its outline.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "game/Rules.h"
#include "persistence/SaveCodec.h"
#include "persistence/SaveData.h"
#include "persistence/SessionData.h"
#include "platform/storage/Storage.h"
#include "presentation/ColorUtil.h"
#include "support/TempDir.h"

using Enums::DiceColor;

namespace {

struct Size {
    int width, height;
    // Pixels a notch and a home-indicator band take from the top and the bottom.
    int safeTop = 0, safeBottom = 0;
};

std::string Pixels(const Size& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

std::string Name(const Size& s) {
    return Pixels(s) + (s.safeTop + s.safeBottom > 0 ? "-notch" : "");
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
move 1.5 -0.9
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
screenshot leaderboard-empty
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

// The lost game ends at once; its score reaches the leaderboard, shown from the title.
const char* kGameOver = R"(until GAME_OVER
frames 90
screenshot game-over
tap button:Exit
frames 90
tap button:leaderboard
frames 30
screenshot leaderboard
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
               const std::string& folder, bool colorblind = false) {
    testsupport::TempDir data;
    platform::Storage::ReplaceFile(data.File("session.dat"), EncodeSessionData(stored));
    if (colorblind) {
        SaveData settings;
        settings.Colorblind = true;
        platform::Storage::ReplaceFile(data.File("save.dat"), EncodeSaveData(settings));
    }
    const std::string file = data.File("script.txt");
    std::ofstream(file) << WithFolder(script, folder);
    std::vector<std::string> args{"--headless", "--seed",    "3",        "--size", Pixels(size),
                                  "--data-dir", data.Path(), "--script", file};
    if (size.safeTop + size.safeBottom > 0) {
        args.push_back("--safe-area");
        args.push_back(std::to_string(size.safeTop) + "," + std::to_string(size.safeBottom));
    }
    return app::Run(args);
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

    const char* shots[] = {"game",       "drag",       "popup",      "pause",
                           "curtain",    "title",      "options",    "leaderboard-empty",
                           "tutorial-1", "tutorial-2", "tutorial-3", "tutorial-4",
                           "game-over",  "leaderboard"};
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
                         ::testing::Values(Size{1080, 2340}, Size{720, 1280}, Size{1536, 2048},
                                           Size{2160, 4680}, Size{1080, 2340, 130, 90}),
                         [](const auto& param) {
                             std::string name = Name(param.param);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Every die colour on the board beside empty tiles, and nothing that would clear; at 80 points
// the deck has all six stands, the widest it gets, behind the reroll button.
SessionData EveryColourOnTheBoard() {
    SessionData data;
    data.Score = 80;
    data.Rerolls = 1;
    data.State = Rules::EmptyRecord();
    Put(data, 1, 4, DiceColor::RED, 5);
    Put(data, 3, 4, DiceColor::BLUE, 3);
    Put(data, 1, 2, DiceColor::GREEN, 1);
    Put(data, 3, 2, DiceColor::PURPLE, 4);
    Put(data, 2, 3, DiceColor::BLACK, 6);
    Put(data, 4, 1, DiceColor::ORANGE, 2);
    Put(data, 2, 1, DiceColor::WILDCARD, 0);
    data.Unplaced = {{0, DiceColor::RED, 2}, {1, DiceColor::GREEN, 6}, {2, DiceColor::PURPLE, 4}};
    return data;
}

struct Picture {
    SDL_Surface* surface = nullptr;
    explicit Picture(const std::string& path) {
        if (SDL_Surface* loaded = IMG_Load(path.c_str())) {
            surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~Picture() { SDL_FreeSurface(surface); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    platform::Color At(int x, int y) const {
        x = std::clamp(x, 0, surface->w - 1);
        y = std::clamp(y, 0, surface->h - 1);
        const auto* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f};
    }
};

// World units to the picture's pixels, from the dump's screen measures (the camera at the middle).
struct ToPixels {
    float width, height, perUnit;
    int px(float x) const { return static_cast<int>(width / 2 + x * perUnit); }
    int py(float y) const { return static_cast<int>(height / 2 - y * perUnit); }
};

nlohmann::json LastDump(const std::string& out) {
    nlohmann::json last;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("{")) {
            const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.contains("dice")) {
                last = j;
            }
        }
    }
    return last;
}

// Runs the script with a dump before its screenshot and answers the dump.
nlohmann::json ShootWithDump(const SessionData& stored, const std::string& script,
                             const std::string& folder, bool colorblind) {
    testing::internal::CaptureStdout();
    const int code = RunResumed(Size{1080, 2340}, stored, script, folder, colorblind);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    return LastDump(out);
}

TEST(ContrastTest, EveryDieStandsOutFromItsTileAndEveryButtonLabelReadsInBothPalettes) {
    for (const bool colorblind : {false, true}) {
        SCOPED_TRACE(colorblind ? "colour-blind palette" : "default palette");
        const std::string folder =
            std::string("screenshots/contrast-") + (colorblind ? "colorblind" : "default");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);

        // The dice: the best contrast of the rim band on each side against the tile's own colour,
        // taken at an empty space; each side must reach 3:1.
        const nlohmann::json game =
            ShootWithDump(EveryColourOnTheBoard(),
                          "until PLAY\nframes 60\ndump\nscreenshot board\n", folder, colorblind);
        ASSERT_TRUE(game.contains("dice"));
        const Picture board(folder + "/board.png");
        ASSERT_NE(board.surface, nullptr);
        const ToPixels map{1080.0f, 2340.0f, 2340.0f / game["screen"]["height"].get<float>()};
        // The empty space at 4,4 sits one space right of the blue die at 3,4.
        platform::Color tile{};
        for (const auto& d : game["dice"]) {
            if (d["placed"] && d["color"] == "BLUE") {
                std::vector<platform::Color> patch;
                const float x = d["x"].get<float>() + 1.0f, y = d["y"].get<float>();
                for (float dx = -0.2f; dx <= 0.2f; dx += 0.1f) {
                    for (float dy = -0.2f; dy <= 0.2f; dy += 0.1f) {
                        patch.push_back(board.At(map.px(x + dx), map.py(y + dy)));
                    }
                }
                std::sort(patch.begin(), patch.end(), [](auto a, auto b) {
                    return Util::GetLuminance(a) < Util::GetLuminance(b);
                });
                tile = patch[patch.size() / 2];
            }
        }
        int checked = 0;
        for (const auto& d : game["dice"]) {
            if (!d["placed"]) {
                continue;
            }
            SCOPED_TRACE(d["color"].get<std::string>());
            const float cx = d["x"], cy = d["y"];
            const float sides[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& side : sides) {
                float best = 1.0f;
                for (float r = 0.36f; r <= 0.45f; r += 0.005f) {
                    const platform::Color c =
                        board.At(map.px(cx + side[0] * r), map.py(cy + side[1] * r));
                    best = std::max(best, Util::GetContrastRatio(c, tile));
                }
                EXPECT_GE(best, 3.0f) << "side " << side[0] << "," << side[1];
            }
            ++checked;
        }
        EXPECT_EQ(checked, 7);

        // The buttons: each label's own white against its outline on the game's blue, red and
        // green faces, at 4.5:1 or more.
        const nlohmann::json over = ShootWithDump(
            LostGame(), "until GAME_OVER\nframes 90\ndump\nscreenshot over\n", folder, colorblind);
        const Picture buttons(folder + "/over.png");
        ASSERT_NE(buttons.surface, nullptr);
        int labels = 0;
        for (const auto& b : over["buttons"]) {
            const std::string text = b["text"];
            if (text != "Leaderboard" && text != "Try Again" && text != "Exit") {
                continue;
            }
            SCOPED_TRACE(text);
            // The face is 3.2 x 0.9 and stands 0.125 above the button's place.
            const float bx = b["x"], by = b["y"].get<float>() + 0.125f;
            std::vector<float> lum;
            for (float dx = -1.2f; dx <= 1.2f; dx += 0.01f) {
                for (float dy = -0.25f; dy <= 0.25f; dy += 0.01f) {
                    lum.push_back(Util::GetLuminance(buttons.At(map.px(bx + dx), map.py(by + dy))));
                }
            }
            std::sort(lum.begin(), lum.end());
            const float dark = lum[lum.size() / 100];
            const float light = lum[lum.size() - 1 - lum.size() / 100];
            EXPECT_GE((light + 0.05f) / (dark + 0.05f), 4.5f);
            ++labels;
        }
        EXPECT_EQ(labels, 3);
    }
}

}  // namespace
