// The running game, kept in "/session.dat" so that it survives the app being closed or killed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "persistence/SessionData.h"
#include "platform/scene/Component.h"

class SessionManager final : public platform::Component {
public:
    static inline SessionManager* Instance = nullptr;

    // The game last loaded or written.
    std::optional<SessionData> Data;
    // A stored game waits to be resumed.
    bool HasSession = false;

    void Awake() override;
    void OnDestroy() override;

    // Loads the file: a readable, sensible game sets Data and HasSession.
    void Refresh();
    // Stores the running game; nothing at all while the score is 0 or less.
    void WriteSession(int score, int rerolls, const std::vector<BoardState>& state,
                      const std::vector<UnplacedState>& unplaced);
    // Deletes the stored game.
    void EndSession();

    static std::string GetSessionDataPath();

private:
    std::optional<SessionData> LoadData();
    void SaveData();

    // Set once the file was found unreadable: it is left as it is for the rest of the launch,
    // neither resumed, written over nor removed.
    bool _unreadable = false;
};
