// Analytics events and the service start-up, which waits on the service without blocking play.
#include "services/AnalyticsManager.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Singleton.h"
#include "platform/services/Services.h"
#include "services/KestraneManager.h"

using platform::Params;
using platform::Services::AnalyticsEvent;

namespace {

// Runs `then` only while the manager that asked still exists.
template <typename F>
auto WhileAlive(uint64_t id, F then) {
    // Captures the object's id instead of a pointer, so a late answer does a lookup and touches no
    // destroyed manager. The arguments are forwarded whatever their number, which lets the one-
    // and two-argument callbacks below share it.
    return [id, then = std::move(then)](auto&&... args) {
        if (platform::Scene::FindById(id) != nullptr) {
            then(std::forward<decltype(args)>(args)...);
        }
    };
}

void LogConsentError(const char* prefix, const platform::ServiceStatus& status) {
    if (!status.ok && status.consentError) {
        platform::Log::Line(prefix + status.reason);
    }
}

// Nothing here resets this at a new game, so "gameTime" is not the length of the current attempt.
float GameTime() {
    return platform::Time::TimeSinceStart();
}

}  // namespace

void AnalyticsManager::Awake() {
    // Remembers whether this copy won the claim; Start leaves the service alone in a copy that did
    // not.
    _active = platform::ClaimInstance(Instance, this, true);
}

void AnalyticsManager::OnDestroy() {
    platform::ReleaseInstance(Instance, this);
}

void AnalyticsManager::Start() {
    if (!_active) {
        return;
    }
    // The id is taken now and passed by value, so the callbacks need no access to this object.
    const uint64_t id = GetGameObject().Id();
    platform::Services::AnalyticsInitialize(WhileAlive(id, [id](platform::ServiceStatus status) {
        if (!status.ok) {
            // Only the consent-check error is reported; any other failure just ends start-up.
            LogConsentError("Unable to initialize Analytics: ", status);
            return;
        }
        // Consents are checked only once initialisation has succeeded. The object may go away
        // between the two answers, so this second callback gets a guard of its own; the list of
        // consents is ignored.
        platform::Services::AnalyticsCheckConsents(
            WhileAlive(id, [](platform::ServiceStatus consent, const std::vector<std::string>&) {
                LogConsentError("Unable to initialize Analytics: ", consent);
            }));
    }));
}

void AnalyticsManager::RecordGameStart() {
    // Raised before either report, so the first game is attempt 1 and both services get the same
    // number. The complete, restart and exit events repeat it until the next start.
    ++_attempts;
    AnalyticsEvent("recordGameStart", Params{{"gameTime", GameTime()}, {"attemptNum", _attempts}});
    // The publisher integration is optional: without its manager in the scene only the analytics
    // event goes out.
    if (KestraneManager::Instance != nullptr) {
        KestraneManager::Instance->RecordGameStart(_attempts);
    }
}

void AnalyticsManager::RecordGameComplete(int userScore) {
    AnalyticsEvent(
        "recordGameComplete",
        Params{{"gameTime", GameTime()}, {"attemptNum", _attempts}, {"userScore", userScore}});
    if (KestraneManager::Instance != nullptr) {
        KestraneManager::Instance->RecordGameComplete(_attempts, userScore);
    }
}

// Unlike the game-life events, this one carries no time or attempt number and is not forwarded to
// the publisher.
void AnalyticsManager::RecordHighScore(int score) {
    AnalyticsEvent("recordHighScore", Params{{"userHighScore", score}});
}

// Reports the attempt being given up and leaves the counter alone: restarting the second game
// sends attemptNum 2, and the RecordGameStart that follows sends 3.
void AnalyticsManager::RecordRestart(int userScore) {
    AnalyticsEvent(
        "recordGameRestart",
        Params{{"gameTime", GameTime()}, {"attemptNum", _attempts}, {"userScore", userScore}});
    if (KestraneManager::Instance != nullptr) {
        KestraneManager::Instance->RecordRestart(_attempts, userScore);
    }
}

void AnalyticsManager::RecordGameExit(int userScore) {
    AnalyticsEvent(
        "recordGameExit",
        Params{{"gameTime", GameTime()}, {"attemptNum", _attempts}, {"userScore", userScore}});
    if (KestraneManager::Instance != nullptr) {
        KestraneManager::Instance->RecordGameExit(_attempts, userScore);
    }
}

void AnalyticsManager::RecordSpecialMove(Enums::SpecialMoves specialMove) {
    // The member name, not its number, is the event's vocabulary.
    AnalyticsEvent("recordSpecialMove",
                   Params{{"specialMove", std::string(Enums::Name(specialMove))}});
}

// The answer comes through a callback; success and failures other than a consent error leave no
// log line.
void AnalyticsManager::OptOut() {
    platform::Services::AnalyticsOptOut(WhileAlive(
        GetGameObject().Id(),
        [](platform::ServiceStatus status) { LogConsentError("Unable to opt out: ", status); }));
}

void AnalyticsManager::OpenPrivacyUrl() {
    platform::Services::OpenUrl(platform::Services::AnalyticsPrivacyUrl());
}
