// The 4 x 4 board: its sixteen spaces, the record of what lies on each, the placement rule, the
// drop zones, the slide-in, clearing full lines, the lose check, and writing the running game.
#pragma once

#include <string>
#include <vector>

#include "game/BoardState.h"
#include "game/Enums.h"
#include "platform/core/Vec3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

class BoardSpace;
class Dice;

class Board final : public platform::Component {
public:
    static inline Board* Instance = nullptr;

    // Scene data: the templates of a space and of the decoration.
    platform::Template BoardSpacePrefab;
    platform::Template BoardEdge;
    platform::Template BoardCorner;
    platform::Template DemonHead;
    platform::Template DemonFeet;
    platform::Template DemonHand;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void RefreshState();
    bool CanPlaceDice(platform::Vec3 position, const Dice* dice) const;
    platform::Vec3 GetPlacePosition(platform::Vec3 position) const;
    void OnStateStart(Enums::State state);
    void OnStateEnd(Enums::State state);
    void CheckClear();
    void ClearDice(std::vector<Dice*> dices);
    void CheckLose();
    // Lights the space a held die would land on at this point (none when it may not land);
    // every other space goes dark.
    void ShowLanding(platform::Vec3 position, const Dice* dice);

    // The record of the sixteen spaces in key order (empty before the first rebuild).
    const std::vector<BoardState>& State() const { return _state; }
    static std::string GetPositionKey(int x, int y);

    // World point -> board coordinates, and back to the centre of a space.
    platform::Vec3 GetBoardPosition(platform::Vec3 position) const;
    platform::Vec3 GetDicePosition(platform::Vec3 boardPosition) const;

private:
    static int GetBoardSize();
    void DoRefreshState();
    void ApplySessionState();
    bool CanPlaceDice(int x, int y, const Dice* dice) const;
    void DisplayDropZones();
    void ClearDropZones();
    Dice* GetDiceAtPosition(platform::Vec3 boardPosition) const;
    void DoCheckClear();
    void CheckSpecialMove(const std::vector<Dice*>& dice);
    void ShatterPendingDice();
    bool DoCheckLose() const;
    void CreateBorder();
    void CreateDemon();

    platform::Vec3 _offset{-2.0f, -2.0f, 0.0f};
    platform::Vec3 _startPosition{};
    platform::Vec3 _endPosition{-2.5f, -2.5f, 0.0f};
    float _showTime = 0.0f;
    std::vector<BoardState> _state;
    std::vector<std::pair<std::string, BoardSpace*>> _spaces;
    bool _active = false;
};
