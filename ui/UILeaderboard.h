// The leaderboard screen: a sheet over whatever screen asked for it, with a header, a tab for
// each board when there is more than one, the board's rows in columns (rank, score, day, and a
// row's action at its end) or what to do when it is empty, and "Back". Escape closes it too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"
#include "ui/LeaderboardBoard.h"

class UIButton;
class UIPanel;

class UILeaderboard final : public platform::Component {
public:
    static inline UILeaderboard* Instance = nullptr;

    // Scene data.
    platform::Template PanelTemplate;
    platform::Template ButtonTemplate;
    platform::Template SmallButtonTemplate;
    platform::Template RuleTemplate;

    // Opens the screen over the present scene with these boards (the first one shown); one
    // screen at a time.
    static void Open(const platform::Template& screen,
                     std::vector<std::unique_ptr<LeaderboardBoard>> boards);
    static bool IsOpen() { return Instance != nullptr && !Instance->_closing; }
    // One line to the player under the rows (why a row's action did nothing), while the screen
    // is open; a later line takes its place.
    static void Say(const std::string& line);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void Select(size_t board);
    void Close();
    size_t Selected() const { return _selected; }

private:
    void Build();
    void ShowRows(const std::vector<LeaderboardRow>& rows);
    platform::GameObject* Text(platform::GameObject* parent, const std::string& text,
                               platform::Vec3 at, float size, int alignment, bool title,
                               float alpha);

    std::vector<std::unique_ptr<LeaderboardBoard>> _boards;
    std::vector<UIButton*> _tabs;
    UIPanel* _panel = nullptr;
    platform::GameObject* _list = nullptr;
    platform::GameObject* _line = nullptr;
    size_t _selected = 0;
    // Each load is numbered: an answer for a board left in the meantime is dropped.
    unsigned _load = 0;
    float _top = 0.0f;
    float _rowsTop = 0.0f;
    float _rowsBottom = 0.0f;
    bool _closing = false;
};
