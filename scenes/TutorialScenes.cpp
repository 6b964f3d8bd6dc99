// Each page reads top to bottom: a heading, a short rule, a cycling picture of a small board,
// real dice drawn by the game, and a closing line. Lines stay under about 26 characters so the
// type can stay large on the narrowest phone (6.5 units across).
#include "scenes/TutorialScenes.h"

#include <string>
#include <vector>

#include "game/Dice.h"
#include "game/Enums.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "presentation/PaletteManager.h"
#include "scenes/DiceTemplates.h"
#include "scenes/GameTemplates.h"
#include "scenes/Templates.h"
#include "scenes/UiTemplates.h"
#include "services/HapticsManager.h"
#include "ui/ExampleCycler.h"
#include "ui/TutorialManager.h"
#include "ui/UILabel.h"

using namespace platform;
using Enums::DiceColor;

namespace {

// Builds one tutorial page as a scene. Build calls Page first, which sets up what the four pages
// share (services, camera, managers, background and the TutorialManager), then the one function
// that lays out that page's words, picture and dice. Those functions place things in scene units
// around x = 0, from the heading at y = 3.95 down to the closing lines near -4. No state is kept
// here: the helpers leave their objects to the scene. Where a component must know its data as it
// wakes, the data is set inside the callback given to Scene::Instantiate.
constexpr Color BONE{0.96f, 0.93f, 0.86f, 1.0f};
constexpr Color SOFT{0.85f, 0.8f, 0.86f, 1.0f};
constexpr Color EMBER{0.95f, 0.76f, 0.19f, 1.0f};
constexpr float BODY_SIZE = 0.4f;
constexpr float NOTE_SIZE = 0.3f;
// The pictures are drawn for this height, the dice row sits just below them.
constexpr float PICTURE_Y = 0.55f;
// The page functions hang their notes from this row: 0.8 below it puts a one-line note at -2.85,
// 0.95 below puts a two-line one at -3.0.
constexpr float DICE_Y = -2.05f;

// Handed to TutorialManager as a function: no title exists until it is called, and its text starts
// empty.
GameObject* TitleLabel(GameObject* parent) {
    GameObject* o = Scene::CreateGameObject("Title", parent);
    o->AddComponent<TextRenderer>(
        TextDef{.text = "", .font = FONT_TITLE, .size = 1.0f, .color = BONE, .layer = "UI"});
    o->AddComponent<UILabel>();
    return o;
}

// Made straight in the scene rather than through Instantiate, as the TextDef already carries all
// that is set here.
void Text(const std::string& text, float y, float size, Color color, const char* font = FONT_BODY) {
    GameObject* o = Scene::CreateGameObject("Text");
    o->GetTransform().SetLocalPosition({0.0f, y, 0.0f});
    o->AddComponent<TextRenderer>(
        TextDef{.text = text, .font = font, .size = size, .lineSpacing = 1.15f, .color = color});
}

void Heading(const std::string& text, float y) {
    Text(text, y, 0.6f, EMBER, FONT_TITLE);
}

// Unlike Text it takes an x, to sit under the dice it names: -1.8 is the middle of the pair at
// -2.3 and -1.3.
void Note(const std::string& text, float x, float y) {
    GameObject* o = Scene::CreateGameObject("Note");
    o->GetTransform().SetLocalPosition({x, y, 0.0f});
    o->AddComponent<TextRenderer>(
        TextDef{.text = text, .size = NOTE_SIZE, .lineSpacing = 1.1f, .color = SOFT});
}

// A real die, told its face before it wakes so it never rolls and keeps the default palette.
void ExampleDie(float x, float y, int value, DiceColor color) {
    // The face is written before the callback returns; the position can follow on the object that
    // Instantiate hands back.
    GameObject* o = Scene::Instantiate([value, color](GameObject* parent) {
        GameObject* die = Templates::Dice(parent);
        auto* dice = die->GetComponent<Dice>();
        dice->TutorialMode = true;
        dice->Value = value;
        dice->Color = color;
        return die;
    });
    o->GetTransform().SetLocalPosition({x, y, 0.0f});
}

void Cycler(std::vector<std::string> sprites) {
    // The list must not be empty, as front() gives the picture shown first. Capturing it by
    // reference works because Instantiate runs the callback before it returns.
    Scene::Instantiate([&sprites](GameObject* parent) {
        GameObject* o = Scene::CreateGameObject("ExampleCycler", parent);
        o->GetTransform().SetLocalPosition({0.0f, PICTURE_Y, 0.0f});
        o->AddComponent<SpriteRenderer>(SpriteDef{.sprite = sprites.front(), .layer = "Board"});
        o->AddComponent<ExampleCycler>()->Sprites = sprites;
        return o;
    });
}

// Runs before the page's own content, so the palette and haptics managers are in the scene by the
// time the dice are made.
void Page(int step) {
    Templates::LongLivedServices();
    Scene::Instantiate(Templates::MainCamera);
    Scene::CreateGameObject("PaletteManager")->AddComponent<PaletteManager>();
    Scene::CreateGameObject("HapticsManager")->AddComponent<HapticsManager>();
    Scene::Instantiate(Templates::InputManager);
    Scene::Instantiate(Templates::GameBackground);
    // The parent handed in is ignored, so the manager is created without one. Its templates and
    // step are set before the callback returns, ready for when it wakes.
    Scene::Instantiate([step](GameObject*) {
        GameObject* o = Scene::CreateGameObject("TutorialManager");
        auto* manager = o->AddComponent<TutorialManager>();
        manager->TitleLabelPrefab = TitleLabel;
        manager->UIButtonPrefab = Templates::Button;
        // IconButton arrives showing "icon_pause"; the swap goes through the child named "Icon",
        // so renaming that child in ButtonWithSize would break this template.
        manager->BackButtonPrefab = [](GameObject* p) {
            GameObject* button = Templates::IconButton(p);
            button->FindChild("Icon")->GetComponent<SpriteRenderer>()->SetSprite("icon_back");
            return button;
        };
        manager->PageDotPrefab = [](GameObject* p) {
            GameObject* dot = Scene::CreateGameObject("PageDot", p);
            dot->AddComponent<SpriteRenderer>(SpriteDef{.sprite = "page_dot", .layer = "UI"});
            return dot;
        };
        manager->Step = step;
        return o;
    });
}

// The left pair shares a color but not a value (2 and 6), the right pair a value but not a color
// (two 4s); the gap in the middle keeps them from reading as one row.
void PlacingDice() {
    Heading("Placing Dice", 3.95f);
    Text("Drag a die from the deck\nonto an empty space.", 3.0f, BODY_SIZE, BONE);
    Cycler({"tutorial_place_ok", "tutorial_place_no", "tutorial_place_diagonal"});
    ExampleDie(-2.3f, DICE_Y, 2, DiceColor::RED);
    ExampleDie(-1.3f, DICE_Y, 6, DiceColor::RED);
    ExampleDie(1.3f, DICE_Y, 4, DiceColor::BLUE);
    ExampleDie(2.3f, DICE_Y, 4, DiceColor::GREEN);
    Note("Same color", -1.8f, DICE_Y - 0.8f);
    Note("Same value", 1.8f, DICE_Y - 0.8f);
    Text("Every die next to it must\nshare its color or value.\nDiagonals don't count.", -4.05f,
         BODY_SIZE, BONE);
}

// The row obeys the placing rule: 1 and 5 share green, the two 5s share a value, 5 and 3 share
// purple. It has neither one value nor one color throughout, so it earns no x2 and four dice give
// four points. Changing a die means checking both again.
void ClearingLines() {
    Heading("Clearing Lines", 3.95f);
    Text("Fill a whole row or column\nand it shatters.", 3.0f, BODY_SIZE, BONE);
    Cycler({"tutorial_clear_row", "tutorial_clear_column"});
    ExampleDie(-1.5f, DICE_Y, 1, DiceColor::GREEN);
    ExampleDie(-0.5f, DICE_Y, 5, DiceColor::GREEN);
    ExampleDie(0.5f, DICE_Y, 5, DiceColor::PURPLE);
    ExampleDie(1.5f, DICE_Y, 3, DiceColor::PURPLE);
    Note("Four dice, four points", 0.0f, DICE_Y - 0.8f);
    Text("Each die scores 1 point\ntimes the multiplier.\nEmpty deck? New dice roll in.", -4.05f,
         BODY_SIZE, BONE);
}

// Four 4s in four colors show the same-value case alone: by the rules on these pages, 4 dice x 1
// point x 2 = 8.
void SpecialMoves() {
    Heading("Special Moves", 3.95f);
    Text("One value or one color\nin a line: points x2.", 3.0f, BODY_SIZE, BONE);
    Cycler({"tutorial_same_value", "tutorial_same_colour", "tutorial_double_clear"});
    ExampleDie(-1.5f, DICE_Y, 4, DiceColor::RED);
    ExampleDie(-0.5f, DICE_Y, 4, DiceColor::BLUE);
    ExampleDie(0.5f, DICE_Y, 4, DiceColor::ORANGE);
    ExampleDie(1.5f, DICE_Y, 4, DiceColor::GREEN);
    Note("Same value: x2", 0.0f, DICE_Y - 0.8f);
    Text("Two lines at once: x3\nand a free reroll. Stuck?\nReroll throws a new deck.", -4.05f,
         BODY_SIZE, BONE);
}

// The notes here have two lines, so they sit 0.95 below the dice instead of 0.8, and the dice
// stand 2.1 apart to leave them room. The closing text has two lines instead of three and is
// placed at -4.3 rather than -4.05.
void SpecialDice() {
    Heading("Special Dice", 3.95f);
    Text("Big scores bring\nstrange dice.", 3.0f, BODY_SIZE, BONE);
    Cycler({"tutorial_wildcard", "tutorial_countdown", "tutorial_clear_all"});
    ExampleDie(-2.1f, DICE_Y, 0, DiceColor::WILDCARD);
    ExampleDie(0.0f, DICE_Y, 3, DiceColor::COUNTDOWN);
    ExampleDie(2.1f, DICE_Y, 0, DiceColor::CLEAR_ALL);
    Note("Fits\nanywhere", -2.1f, DICE_Y - 0.95f);
    Note("Blocks lines,\nbursts at 0", 0.0f, DICE_Y - 0.95f);
    Note("Clears the\nwhole board", 2.1f, DICE_Y - 0.95f);
    Text("No die fits, no rerolls left?\nOzrith takes your soul.", -4.3f, BODY_SIZE, BONE);
}

}  // namespace

void TutorialScenes::Build(int step) {
    Page(step);
    switch (step) {
        case 2:
            ClearingLines();
            break;
        case 3:
            SpecialMoves();
            break;
        case 4:
            SpecialDice();
            break;
        // Step 1 lands here, and so does a number outside 1 to 4, so there is content whatever the
        // step.
        default:
            PlacingDice();
            break;
    }
}
