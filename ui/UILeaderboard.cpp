// The leaderboard screen's layout, its tabs, the rows as they arrive, and closing.
#include "ui/UILeaderboard.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/GameObject.h"
#include "presentation/ColorUtil.h"
#include "presentation/ScreenMeasures.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIPanel.h"

using platform::GameObject;
using platform::Vec3;

namespace {

// Shows one board at a time on a sheet with tabs, rows and a Back button. Open creates the screen
// and hands it the boards; Start then builds the fixed parts, selects the first board and opens
// the panel. Select replaces the row list and asks the board to load, and the answer reaches
// ShowRows only if it is still wanted. Instance keeps it to one screen, while _load and _closing
// tell a current answer from a stale one.
constexpr const char* BLUE = "#1D9ACA";
constexpr const char* RED = "#F64F4F";
constexpr const char* LAYER = "Overlay UI";
constexpr platform::Color BONE{0.945f, 0.933f, 0.898f, 1.0f};
constexpr float FADE_TIME = 0.3f;
constexpr float SHEET_WIDTH = 6.1f;
constexpr float SHEET_TOP = 5.4f;
// Serves both as the number of places laid out and as the divisor for the pitch, hence a float
// that is cast where a count is needed.
constexpr float ROWS_SHOWN = 10.0f;
constexpr float ROW_PITCH = 0.72f;
// Columns, from the sheet's centre: the rank from its left edge, the score right-aligned to its
// column's end, the day from its left edge; a row's action at the right.
constexpr float RANK_X = -2.45f;
constexpr float SCORE_RIGHT_X = -0.5f;
constexpr float DATE_X = -0.2f;
constexpr float ACTION_X = 2.3f;
// A row's button is the small one scaled to the row.
constexpr float ACTION_SCALE = 0.55f;
// Under the rows, room for a line to the player (just under them) clear of the sheet's frame.
constexpr float LINE_ROOM = 0.8f;
// Between the sheet and the top corners' buttons, however the safe area cuts the top.
constexpr float CLEAR_OF_CORNERS = 1.55f;

}  // namespace

// Takes ownership of the boards. Nothing happens when a screen is already open, the template is
// empty or there are no boards; the last matters because Start selects board 0 without asking.
void UILeaderboard::Open(const platform::Template& screen,
                         std::vector<std::unique_ptr<LeaderboardBoard>> boards) {
    if (Instance != nullptr || !screen || boards.empty()) {
        return;
    }
    GameObject* object = platform::Scene::Instantiate(screen);
    auto* self = object != nullptr ? object->GetComponent<UILeaderboard>() : nullptr;
    if (self == nullptr) {
        return;
    }
    // The layout is measured from the screen's centre, so the object is put where the camera
    // looks, at depth 0.
    if (const platform::Camera* camera = platform::Camera::Main()) {
        const Vec3 c = camera->GetTransform().Position();
        object->GetTransform().SetLocalPosition({c.x, c.y, 0.0f});
    }
    // Must be in place before Start runs, since Build makes the tabs from the boards and Select
    // loads from them.
    self->_boards = std::move(boards);
}

// The first screen to wake claims Instance; a second one leaves it alone and is removed by its own
// Start.
void UILeaderboard::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
    _panel = GetGameObject().GetComponent<UIPanel>();
}

// Only the owner clears the pointer, so the removal of a duplicate does not make the open screen
// look closed.
void UILeaderboard::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void UILeaderboard::Start() {
    if (Instance != this) {
        platform::Scene::Destroy(&GetGameObject());
        return;
    }
    // Build comes before Select because it sets the row area and the tabs, which Select and
    // ShowRows use, even if a board answers during the call.
    Build();
    Select(0);
    if (_panel != nullptr) {
        _panel->Open(FADE_TIME, true);
    }
}

void UILeaderboard::Update() {
    if (!_closing && platform::Input::GetKeyDown(platform::Key::ESCAPE)) {
        Close();
    }
}

// The sign of the alignment chooses the side: negative is left, positive is right and zero is
// centred. A title takes the bone colour and ignores alpha.
GameObject* UILeaderboard::Text(GameObject* parent, const std::string& text, Vec3 at, float size,
                                int alignment, bool title, float alpha) {
    GameObject* o = platform::Scene::CreateGameObject("Label", parent);
    o->GetTransform().SetLocalPosition(at);
    const platform::Color colour = title ? BONE : platform::Color{1.0f, 1.0f, 1.0f, alpha};
    o->AddComponent<platform::TextRenderer>(
        platform::TextDef{.text = text,
                          .font = title ? platform::FONT_TITLE : platform::FONT_BODY,
                          .size = size,
                          .alignment = alignment < 0   ? platform::TextAlignment::LEFT
                                       : alignment > 0 ? platform::TextAlignment::RIGHT
                                                       : platform::TextAlignment::CENTER,
                          .color = colour,
                          .layer = LAYER});
    // Added after the text renderer, which the label looks up on the same object. Its outline
    // width is left at 0, so no copies are drawn.
    o->AddComponent<UILabel>();
    return o;
}

// Lays the sheet out from the top down, with y as the running height that each section lowers for
// the next one.
void UILeaderboard::Build() {
    GameObject* self = &GetGameObject();
    // With a safe top of 6.5 the sheet starts at 4.95; with 7.2 the sum gives 5.65 and the fixed
    // 5.4 wins.
    _top = std::min(SHEET_TOP, Util::GetSafeTopInUnits() - CLEAR_OF_CORNERS);
    const float backY = Util::GetSafeBottomInUnits() + 1.25f;
    float y = _top - 0.75f;
    Text(self, "Leaderboard", {0.0f, y, 0.0f}, 0.75f, 0, true, 1.0f);
    y -= 0.8f;
    // A single board needs no tabs, and the column headings then sit 0.95 higher, leaving more
    // height for the rows.
    if (_boards.size() > 1 && SmallButtonTemplate) {
        // The tabs share the sheet's width.
        const float width = (SHEET_WIDTH - 0.6f) / static_cast<float>(_boards.size());
        for (size_t i = 0; i < _boards.size(); ++i) {
            GameObject* o = platform::Scene::Instantiate(SmallButtonTemplate, self);
            auto* tab = o != nullptr ? o->GetComponent<UIButton>() : nullptr;
            if (tab == nullptr) {
                continue;
            }
            // A margin of 0.3 is kept at both sides and each tab is centred in its share. Two
            // boards get 2.75 each, with centres at -1.375 and 1.375.
            o->GetTransform().SetLocalPosition(
                {-SHEET_WIDTH / 2.0f + 0.3f + width * (static_cast<float>(i) + 0.5f), y - 0.1f,
                 0.0f});
            tab->SetText(_boards[i]->Name());
            tab->SetSortingLayer(LAYER);
            // The index is captured by value, so each tab keeps its own board after the loop has
            // moved on.
            tab->SetCallback([this, i] { Select(i); });
            _tabs.push_back(tab);
        }
        y -= 0.95f;
    }
    Text(self, "Rank", {RANK_X, y, 0.0f}, 0.28f, -1, false, 0.6f);
    Text(self, "Score", {SCORE_RIGHT_X, y, 0.0f}, 0.28f, 1, false, 0.6f);
    Text(self, "Date", {DATE_X, y, 0.0f}, 0.28f, -1, false, 0.6f);
    y -= 0.25f;
    if (RuleTemplate) {
        if (GameObject* rule = platform::Scene::Instantiate(RuleTemplate, self)) {
            rule->GetTransform().SetLocalPosition({0.0f, y, 0.0f});
        }
    }
    _rowsTop = y - 0.1f;
    // Ten rows at their pitch, closer when the screen is short; the sheet reaches down to just
    // above Back, over the screen's own buttons.
    const float lowest = backY + 0.8f;
    // The higher of the two limits wins. From a rows top of 3.0, ten full rows would end at -4.2;
    // if the limit above Back is -3.7, the area ends there and ShowRows closes the pitch to 0.67.
    _rowsBottom = std::max(lowest + LINE_ROOM, _rowsTop - ROWS_SHOWN * ROW_PITCH);
    const float sheetBottom = lowest;
    if (_panel != nullptr) {
        const float bottom = sheetBottom;
        _panel->Frame({0.0f, (_top + bottom) / 2.0f, 0.0f}, {SHEET_WIDTH, _top - bottom});
    }
    if (ButtonTemplate) {
        if (GameObject* o = platform::Scene::Instantiate(ButtonTemplate, self)) {
            o->GetTransform().SetLocalPosition({0.0f, backY, 0.0f});
            if (auto* back = o->GetComponent<UIButton>()) {
                back->SetText("Back");
                back->SetColor(Util::HexToColor(RED));
                back->SetSortingLayer(LAYER);
                back->SetCallback([this] { Close(); });
            }
        }
    }
}

// An index out of range is ignored, as is a tab tapped while the screen is closing. Choosing the
// shown board again loads it afresh.
void UILeaderboard::Select(size_t board) {
    if (board >= _boards.size() || _closing) {
        return;
    }
    _selected = board;
    for (size_t i = 0; i < _tabs.size(); ++i) {
        // The board shown is the tab in the game's blue; the others step back.
        _tabs[i]->SetColor(i == board ? Util::HexToColor(BLUE)
                                      : UIButton::DisabledColorOf(Util::HexToColor(BLUE)));
    }
    if (_list != nullptr) {
        platform::Scene::Destroy(_list);
    }
    // The new, empty list exists before the request goes out, so an answer has a parent for its
    // rows even if it comes at once.
    _list = platform::Scene::CreateGameObject("Rows", &GetGameObject());
    // Each request gets its own number. If the first tab asked as 1 and the second as 2, a late
    // answer to 1 no longer matches and is dropped.
    const unsigned load = ++_load;
    // The answer carries the object's id, not a pointer, because the screen may have been
    // destroyed by the time it arrives.
    const uint64_t id = GetGameObject().Id();
    _boards[board]->Load([id, load](std::vector<LeaderboardRow> rows) {
        // The answer may come after the screen has gone, or after another tab was chosen.
        if (platform::Scene::FindById(id) == nullptr || Instance == nullptr ||
            Instance->_load != load || Instance->_closing) {
            return;
        }
        Instance->ShowRows(rows);
    });
}

void UILeaderboard::ShowRows(const std::vector<LeaderboardRow>& rows) {
    if (_list == nullptr) {
        return;
    }
    // The message is the selected board's own, so each board can word its empty state differently.
    if (rows.empty()) {
        // An empty podium over the words that say how to climb it.
        const float middle = (_rowsTop + _rowsBottom) / 2.0f;
        GameObject* podium = platform::Scene::CreateGameObject("Podium", _list);
        podium->GetTransform().SetLocalPosition({0.0f, middle + 1.3f, 0.0f});
        podium->GetTransform().SetLocalScale({3.0f, 3.0f, 1.0f});
        podium->AddComponent<platform::SpriteRenderer>(
            platform::SpriteDef{.sprite = "icon_leaderboard",
                                .color = {0.85f, 0.78f, 0.68f, 0.35f},
                                .layer = LAYER,
                                .order = -4});
        Text(_list, _boards[_selected]->EmptyText(), {0.0f, middle - 0.9f, 0.0f}, 0.38f, 0, false,
             0.85f);
        if (_panel != nullptr) {
            _panel->Refresh();
        }
        return;
    }
    // Shares the area among ten places, at no more than the normal pitch: a height of 6.5 gives
    // 0.65 per row. The pitch does not depend on how many rows came, so a short list is not spread
    // out.
    const float pitch = std::min(ROW_PITCH, (_rowsTop - _rowsBottom) / ROWS_SHOWN);
    // Rows beyond the tenth are not drawn.
    const size_t shown = std::min(rows.size(), static_cast<size_t>(ROWS_SHOWN));
    // The places still open, numbered and dim, so a short list reads as a board to climb.
    for (size_t i = shown; i < static_cast<size_t>(ROWS_SHOWN); ++i) {
        // The half step centres the text in its strip: at a pitch of 0.72 the first place lies
        // 0.36 below the top of the area. With three rows loaded, this loop fills places 4 to 10.
        const float y = _rowsTop - pitch * (static_cast<float>(i) + 0.5f);
        Text(_list, std::to_string(i + 1) + ".", {RANK_X, y, 0.0f}, 0.36f, -1, false, 0.3f);
        Text(_list, "-", {SCORE_RIGHT_X, y, 0.0f}, 0.4f, 1, false, 0.3f);
    }
    for (size_t i = 0; i < shown; ++i) {
        const LeaderboardRow& row = rows[i];
        const float y = _rowsTop - pitch * (static_cast<float>(i) + 0.5f);
        // Every other row on a faint band, the player's own on an ember one.
        if (row.isPlayer || i % 2 == 0) {
            // At nine tenths of the pitch, the band leaves a thin gap to its neighbours.
            GameObject* band = platform::Scene::CreateGameObject("Band", _list);
            band->GetTransform().SetLocalPosition({0.0f, y, 0.0f});
            band->AddComponent<platform::SpriteRenderer>(platform::SpriteDef{
                .sprite = "panel",
                .color = row.isPlayer ? platform::Color{0.82f, 0.35f, 0.18f, 0.35f}
                                      : platform::Color{1.0f, 1.0f, 1.0f, 0.05f},
                .layer = LAYER,
                .order = -4,
                .drawMode = platform::DrawMode::SLICED,
                .size = {SHEET_WIDTH - 0.5f, pitch * 0.9f}});
        }
        // The rank comes from the row itself, not from its place in the list, so tied or skipped
        // ranks show as the board gives them.
        Text(_list, std::to_string(row.rank) + ".", {RANK_X, y, 0.0f}, 0.36f, -1, false, 0.75f);
        Text(_list, std::to_string(row.score), {SCORE_RIGHT_X, y, 0.0f}, 0.4f, 1, false, 1.0f);
        Text(_list, LeaderboardDay(row.date), {DATE_X, y, 0.0f}, 0.3f, -1, false, 0.75f);
        if (row.action && SmallButtonTemplate) {
            if (GameObject* o = platform::Scene::Instantiate(SmallButtonTemplate, _list)) {
                o->GetTransform().SetLocalPosition({ACTION_X, y - 0.05f, 0.0f});
                // Set before the button's Start, which reads this scale to widen the touch area to
                // its minimum, here 2 units in the button's own measure.
                o->GetTransform().SetLocalScale({ACTION_SCALE, ACTION_SCALE, 1.0f});
                if (auto* button = o->GetComponent<UIButton>()) {
                    button->SetText(row.actionText);
                    button->SetSortingLayer(LAYER);
                    // The action is copied into the button, so it still works after the rows
                    // passed in are gone.
                    button->SetCallback(row.action);
                }
            }
        }
    }
    // Comes last, once the new children exist, just as on the empty path.
    if (_panel != nullptr) {
        _panel->Refresh();
    }
}

// Does nothing without an open screen. An empty line is ignored too, so it does not clear the
// message already shown.
void UILeaderboard::Say(const std::string& line) {
    if (!IsOpen() || line.empty()) {
        return;
    }
    if (Instance->_line != nullptr) {
        platform::Scene::Destroy(Instance->_line);
    }
    // Belongs to the screen and not to the row list, so the message stays when another tab is
    // chosen. It sits 0.35 below the rows, within the room Build keeps free there.
    Instance->_line =
        Instance->Text(&Instance->GetGameObject(), line,
                       {0.0f, Instance->_rowsBottom - 0.35f, 0.0f}, 0.3f, 0, false, 0.9f);
}

void UILeaderboard::Close() {
    if (_closing) {
        return;
    }
    // Set before the fade starts, so further taps on Back, the Escape key, tab changes and late
    // answers are all ignored while the sheet goes away.
    _closing = true;
    if (_panel != nullptr) {
        _panel->Close(FADE_TIME);
    } else {
        platform::Scene::Destroy(&GetGameObject());
    }
}
