// The games-service leaderboard and the store's in-app review: sign-in at start-up, score
// reports, the leaderboard screen and the review flow. Everything quietly does nothing until
// the player is signed in.
#pragma once

#include <memory>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"
#include "platform/services/Services.h"
#include "ui/LeaderboardBoard.h"

class LeaderboardManager final : public platform::Component {
public:
    static inline LeaderboardManager* Instance = nullptr;

    // Scene data: the game's own leaderboard screen, for a games service without one.
    platform::Template ScreenTemplate;
    // How the screen's "Watch" plays a game; set by the app, none: no row offers it.
    static inline WatchRecord Watch{};

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    bool IsAuthenticated() const;
    void SubmitScore(int score);
    void ShowLeaderboard();
    // Starts a review flow that runs over the next frames.
    void RequestStoreReview();

    // Review flows still running (tests).
    size_t PendingReviews() const { return _reviews.size(); }

private:
    static bool IsIOS() { return false; }
    static bool IsAndroid() { return true; }
    void OnAuthenticate();

    struct ReviewFlow {
        std::shared_ptr<platform::ReviewStep> request;
        std::shared_ptr<platform::ReviewStep> launch;
    };

    bool _initialized = false;
    bool _active = false;
    bool _reviewManager = false;  // the review client is ready once the object has woken
    std::vector<ReviewFlow> _reviews;
};
