// Sign-in, scores, the leaderboard screen and the review routine.
#include "services/LeaderboardManager.h"

#include <string>

#include "game/Const.h"
#include "game/Enums.h"
#include "game/GameManager.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Singleton.h"
#include "ui/TitleManager.h"
#include "ui/UILeaderboard.h"

void LeaderboardManager::Awake() {
    _active = platform::ClaimInstance(Instance, this, true);
    // Only the copy that won the claim may start review flows.
    _reviewManager = _active;
}

void LeaderboardManager::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

void LeaderboardManager::Start() {
    if (!_active || _initialized) {
        return;
    }
    const uint64_t id = GetGameObject().Id();
    platform::Services::GamesSignIn([id](bool success, const std::string&) {
        // The answer may arrive after this object is gone.
        if (platform::Scene::FindById(id) == nullptr || Instance == nullptr) {
            return;
        }
        // A failed sign-in is final for this run: no retry.
        Instance->_initialized = success;
        if (success) {
            Instance->OnAuthenticate();
        }
    });
}

bool LeaderboardManager::IsAuthenticated() const {
    // Both parts are needed: the first says that sign-in succeeded in this run, the second asks
    // the service afresh, so a later sign-out counts at once.
    return _initialized && platform::Services::GamesIsSignedIn();
}

void LeaderboardManager::SubmitScore(int score) {
    if (!IsAuthenticated()) {
        return;  // not queued for later
    }
    // IsAndroid is fixed to true and IsIOS to false, so this line and ShowLeaderboard, though they
    // test opposite platforms, pick the same Android board.
    const std::string id(IsAndroid() ? Const::ANDROID_LEADERBOARD_ID : Const::IOS_LEADERBOARD_ID);
    // The empty callback drops the result, so a failed report is neither logged nor repeated.
    platform::Services::GamesReportScore(score, id, [](bool) {});
    // A service that checks scores gets the game itself, to replay.
    if (GameManager::Instance != nullptr) {
        // Sends the record as it stands now, so call this while GameManager still holds the game
        // that earned the score.
        platform::Services::GamesSubmitRecord(GameManager::Instance->GameRecord.ToText());
    }
}

void LeaderboardManager::ShowLeaderboard() {
    if (!IsAuthenticated()) {
        return;
    }
    const std::string id(IsIOS() ? Const::IOS_LEADERBOARD_ID : Const::ANDROID_LEADERBOARD_ID);
    // The service's own screen comes first, and it is also the fallback when the scene data names
    // no template.
    if (platform::Services::GamesHasLeaderboardScreen() || !ScreenTemplate) {
        platform::Services::GamesShowLeaderboard(id);
        return;
    }
    std::vector<std::unique_ptr<LeaderboardBoard>> boards;
    boards.push_back(std::make_unique<GamesServiceBoard>(id, Watch));
    if (platform::Services::GamesHasDailyBoard()) {
        boards.push_back(std::make_unique<DailyBoard>(Watch));
    }
    // Ownership of the boards passes to the screen here.
    UILeaderboard::Open(ScreenTemplate, std::move(boards));
}

void LeaderboardManager::OnAuthenticate() {
    // The title screen shows its leaderboard button the moment sign-in succeeds; during a game
    // nothing changes until the next screen asks.
    if (platform::SceneManager::ActiveSceneIndex() != static_cast<int>(Enums::Scene::TITLE)) {
        return;
    }
    if (TitleManager::Instance != nullptr) {
        TitleManager::Instance->OnLeaderboardsAuthenticated();
    }
}

// Needs no sign-in. Each call adds a separate flow, so two calls in a row make two requests.
void LeaderboardManager::RequestStoreReview() {
    if (!_reviewManager) {
        return;
    }
    _reviews.push_back(ReviewFlow{platform::Services::ReviewRequestFlow(), nullptr});
}

// A null launch means the request is still awaited, a set launch means the review is under way,
// and a null request marks the flow as finished. A flow takes at most one step a frame: a launch
// begun here is first looked at in the next Update.
void LeaderboardManager::Update() {
    for (ReviewFlow& flow : _reviews) {
        if (flow.launch == nullptr) {
            if (!flow.request->done) {
                continue;
            }
            if (!flow.request->error.empty()) {
                platform::Log::Line("Google Play Review Request Failed: " + flow.request->error);
                // Launch is still null at this point, so clearing the request alone ends the flow.
                flow.request.reset();
                continue;
            }
            flow.launch = platform::Services::ReviewLaunchFlow();
        } else if (flow.launch->done) {
            if (!flow.launch->error.empty()) {
                platform::Log::Line("Google Play Review Launch Failed: " + flow.launch->error);
            }
            flow.launch.reset();
            flow.request.reset();
        }
    }
    // Finished flows are removed after the loop, since erasing inside it would invalidate its
    // iterators.
    std::erase_if(_reviews, [](const ReviewFlow& f) { return f.request == nullptr; });
}
