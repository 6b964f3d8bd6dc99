// Reading the game for the driver: the dump, the current state and named targets.
#include "app/Probe.h"

#include <cmath>

#include "game/Board.h"
#include "game/Deck.h"
#include "game/Dice.h"
#include "game/DicePooler.h"
#include "game/GameManager.h"
#include "persistence/SaveManager.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"
#include "presentation/ScreenMeasures.h"
#include "ui/OptionsMenu.h"
#include "ui/UI.h"
#include "ui/UIButton.h"
#include "ui/UIToggle.h"

using nlohmann::json;
using namespace platform;

namespace app {

namespace {

// Reads the game's singletons and the scene's objects to describe the game as JSON, name its
// current state and turn target names into world points. Dump and ResolveTarget share
// VisibleButtons, so a button can be targeted by the name the dump shows for it. Singletons are
// checked for null before use, since the title has no game yet; the dump then holds zeros, empty
// text, null or empty lists. Buttons and labels count only while their object is live and its
// position is on the screen.
bool Live(const GameObject& o) {
    return o.ActiveInHierarchy() && !o.IsDestroyed();
}

// Tests the object's position alone, not its size: an object whose position is just past the edge
// is left out even if part of it shows. Without a main camera nothing is on screen, and the dump
// lists no buttons or labels.
bool OnScreen(Vec3 world) {
    const Camera* camera = Camera::Main();
    if (camera == nullptr) {
        return false;
    }
    const Vec3 s = camera->WorldToScreenPoint(world);
    return s.x >= 0.0f && s.y >= 0.0f && s.x <= static_cast<float>(Screen::Width()) &&
           s.y <= static_cast<float>(Screen::Height());
}

// Starts at the object itself and climbs through its parents. It keeps button captions out of the
// labels, as they are already listed as button names.
bool InsideButton(const GameObject& o) {
    for (const GameObject* p = &o; p != nullptr; p = p->Parent()) {
        if (p->GetComponent<UIButton>() != nullptr) {
            return true;
        }
    }
    return false;
}

struct ButtonInfo {
    std::string name;  // label text, or the icon's name ("pause", "options", "leaderboard")
    Vec3 position;
    bool touch = false;
    bool disabled = false;
};

std::vector<ButtonInfo> VisibleButtons() {
    std::vector<ButtonInfo> out;
    for (GameObject* o : Scene::Objects()) {
        const UIButton* button = o->GetComponent<UIButton>();
        if (button == nullptr || !Live(*o) || !OnScreen(o->GetTransform().Position())) {
            continue;
        }
        ButtonInfo info;
        info.position = o->GetTransform().Position();
        for (const TextRenderer* t : o->GetComponentsInChildren<TextRenderer>()) {
            // The last child text that is not empty wins when a button has several.
            if (!t->Text().empty()) {
                info.name = t->Text();
            }
        }
        // Only a button without text is named by its icon: the sprite "icon_pause" gives "pause",
        // the prefix being 5 characters long. With neither text nor a live icon the name stays
        // empty.
        if (info.name.empty()) {
            if (const GameObject* icon = o->FindChild("Icon"); icon && Live(*icon)) {
                if (const auto* sprite = icon->GetComponent<SpriteRenderer>()) {
                    info.name = sprite->Sprite();
                    if (info.name.starts_with("icon_")) {
                        info.name = info.name.substr(5);
                    }
                }
            }
        }
        const auto* collider = o->GetComponent<BoxCollider2D>();
        // Reported, not used as a filter: a button whose collider is off or absent is still listed
        // and can still be found as a target.
        info.touch = collider != nullptr && collider->Enabled();
        info.disabled = button->IsDisabled();
        out.push_back(info);
    }
    return out;
}

json VisibleLabels() {
    json labels = json::array();
    for (GameObject* o : Scene::Objects()) {
        if (!Live(*o) || InsideButton(*o)) {
            continue;
        }
        for (TextRenderer* t : o->GetComponents<TextRenderer>()) {
            // Text faded fully out has an alpha of 0 and is not listed.
            if (t->Enabled() && !t->Text().empty() && t->GetColor().a > 0.0f &&
                OnScreen(o->GetTransform().Position())) {
                labels.push_back(t->Text());
            }
        }
    }
    return labels;
}

}  // namespace

json Probe::Dump() {
    json d;
    d["frame"] = Time::FrameCount();
    d["time"] = Time::TimeSinceStart();
    d["scene"] = SceneManager::ActiveSceneName();
    d["screen"] = {{"width", Util::GetScreenWidthInUnits()},
                   {"height", Util::GetScreenHeightInUnits()},
                   {"safeHeight", Util::GetSafeScreenHeightInUnits()},
                   {"pixels", {Screen::Width(), Screen::Height()}}};
    const GameManager* game = GameManager::Instance;
    d["states"] = json::array();
    if (game != nullptr) {
        // Walked from the back, so the first name in the list is the last entry of States.
        for (auto it = game->States.rbegin(); it != game->States.rend(); ++it) {
            d["states"].push_back(std::string(Enums::Name(*it)));
        }
    }
    d["score"] = game != nullptr ? game->Score : 0;
    // The game's record as text (what ?replay= and --replay take), while it has one.
    d["record"] = game != nullptr && game->HasRecord ? nlohmann::json(game->GameRecord.ToText())
                                                     : nlohmann::json(nullptr);
    d["multiplier"] = game != nullptr ? game->ScoreMultiplier : 0;
    d["rerolls"] = Deck::Instance != nullptr ? Deck::Instance->Rerolls : 0;
    d["palette"] = game != nullptr ? std::string(Enums::Name(game->Palette)) : "";
    d["highScore"] = SaveManager::Instance != nullptr ? SaveManager::Instance->Data.HighScore : 0;
    d["board"] = json::array();
    if (Board::Instance != nullptr) {
        for (const BoardState& s : Board::Instance->State()) {
            d["board"].push_back({{"key", s.Key},
                                  {"hasDice", s.HasDice},
                                  {"color", std::string(Enums::Name(s.DiceColor))},
                                  {"value", s.DiceValue}});
        }
    }
    d["dice"] = json::array();
    if (DicePooler::Instance != nullptr) {
        for (const Dice* dice : DicePooler::Instance->GetActive()) {
            const Vec3 p = dice->GetTransform().Position();
            d["dice"].push_back({{"color", std::string(Enums::Name(dice->Color))},
                                 {"value", dice->Value},
                                 {"placed", dice->Placed},
                                 {"deckIndex", dice->DeckIndex},
                                 {"x", p.x},
                                 {"y", p.y},
                                 {"appearing", dice->Appearing},
                                 {"pendingShatter", dice->PendingShatter},
                                 {"shattering", dice->Shattering}});
        }
    }
    d["pendingSpecialMove"] =
        UI::Instance != nullptr ? std::string(Enums::Name(UI::Instance->PendingSpecialMove())) : "";
    d["buttons"] = json::array();
    for (const ButtonInfo& b : VisibleButtons()) {
        d["buttons"].push_back({{"text", b.name},
                                {"x", b.position.x},
                                {"y", b.position.y},
                                {"touch", b.touch},
                                {"disabled", b.disabled}});
    }
    d["labels"] = VisibleLabels();
    d["files"] = json::array();
    // What is on disk once the writes the game has made so far have landed.
    SaveWriter::Flush();
    for (const char* name : {"save.dat", "session.dat"}) {
        if (Storage::FileExists(Storage::PathInData(std::string("/") + name))) {
            d["files"].push_back(name);
        }
    }
    return d;
}

// Empty both before a game exists and while its state stack is empty, so callers must not take a
// missing state for an error.
std::optional<std::string> Probe::CurrentState() {
    if (GameManager::Instance == nullptr || GameManager::Instance->States.empty()) {
        return std::nullopt;
    }
    return std::string(Enums::Name(GameManager::Instance->GetCurrentState()));
}

std::optional<Vec3> Probe::ResolveTarget(const std::string& target, std::string& error) {
    // Set up front so that every failing path below shares it. It is left set on success too, so
    // callers must go by the returned value and not by the text.
    error = "no such target: " + target;
    const size_t colon = target.find(':');
    // Only the first colon splits: "button:A:B" gives the kind "button" and the argument "A:B".
    const std::string kind = target.substr(0, colon), arg = target.substr(colon + 1);
    if (kind == "deck" && DicePooler::Instance != nullptr) {
        char* end = nullptr;
        const long slot = std::strtol(arg.c_str(), &end, 10);
        // The whole argument has to be a number: for "2a" the parse stops at the "a", and an empty
        // argument does not move the end at all.
        if (end == arg.c_str() || *end != '\0') {
            return std::nullopt;
        }
        // Only dice not yet placed are searched, so a slot whose die has gone to the board is no
        // target.
        for (const Dice* dice : DicePooler::Instance->GetUnplaced()) {
            if (dice->DeckIndex == slot) {
                return dice->GetTransform().Position();
            }
        }
    } else if (kind == "board" && Board::Instance != nullptr) {
        int x = 0, y = 0;
        char extra = 0;
        // The extra character catches trailing text: "2,3" fills two fields and passes, "2,3x"
        // fills three and is refused. Spaces run from 1 to 4 both ways.
        if (std::sscanf(arg.c_str(), "%d,%d%c", &x, &y, &extra) == 2 && x >= 1 && x <= 4 &&
            y >= 1 && y <= 4) {
            return Board::Instance->GetDicePosition(
                {static_cast<float>(x), static_cast<float>(y), 0.0f});
        }
    } else if (kind == "button") {
        for (const ButtonInfo& b : VisibleButtons()) {
            // A prefix is enough and the first match in scene order is taken, so "button:Pl" finds
            // "Play". When two names begin alike, the longer text picks between them.
            if (!arg.empty() && b.name.starts_with(arg)) {
                return b.position;
            }
        }
    } else if (kind == "toggle") {
        // The options row whose label reads LABEL: its toggle sits on the same line.
        for (GameObject* o : Scene::Objects()) {
            const auto* menu = o->GetComponent<OptionsMenu>();
            if (menu == nullptr || !Live(*o)) {
                continue;
            }
            for (const TextRenderer* t : o->GetComponentsInChildren<TextRenderer>()) {
                // Unlike a button's name, the label has to match in full.
                if (t->Text() != arg) {
                    continue;
                }
                const float y = t->GetTransform().Position().y;
                for (const UIToggle* toggle : o->GetComponentsInChildren<UIToggle>()) {
                    const Vec3 p = toggle->GetTransform().Position();
                    // Positions are floats, so the same line means less than 0.05 units apart in
                    // height, not equal.
                    if (std::fabs(p.y - y) < 0.05f) {
                        return p;
                    }
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace app
