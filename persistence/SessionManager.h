// The running game, kept in "/session.dat" so that it survives the app being closed or killed.
#pragma once

#include <cstdint>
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
    // Deletes the stored game (once everything written before it has landed).
    void EndSession();
    // Marks the stored game as ended and submitted, before its score goes anywhere: a launch that
    // finds it so (the game was killed before the file went) keeps its score and never submits or
    // resumes it again.
    void MarkSubmitted();

    static std::string GetSessionDataPath();
    // The mark beside the stored game.
    static std::string GetSubmittedPath();

private:
    std::optional<SessionData> LoadData();
    void SaveData();

    // Set once the file was found unreadable: it is left as it is for the rest of the launch,
    // neither resumed, written over nor removed.
    bool _unreadable = false;
    // The file's bytes as last loaded, to tell the game the mark was made for.
    std::vector<uint8_t> _loadedBytes;
    // The game this launch ended and submitted, as it was stored.
    std::vector<uint8_t> _submitted;
};
