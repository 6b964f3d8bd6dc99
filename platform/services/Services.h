// The outside services a phone build talks to, each behind a narrow interface: haptics, the
// analytics service, the publisher's analytics SDK, ad mediation, attribution, the games service
// and the store-review client. The desktop stand-ins live in platform/services/desktop; tests
// install fakes. Every call also goes to the trace, so --trace shows it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

enum class HapticPreset { SELECTION, SUCCESS, FAILURE, HEAVY_IMPACT, SOFT_IMPACT };
const char* HapticPresetName(HapticPreset preset);

class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual void Initialise() = 0;
    virtual void Play(HapticPreset preset) = 0;
};

// Event parameters keep their insertion order.
using ParamValue = std::variant<int, float, std::string>;
using Params = std::vector<std::pair<std::string, ParamValue>>;

// How an asynchronous service step ended.
struct ServiceStatus final {
    bool ok = true;
    bool consentError = false;  // the analytics service's consent-check error
    std::string reason;         // the error's reason name when not ok
};

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual void InitializeServices(std::function<void(ServiceStatus)> done) = 0;
    virtual void CheckForRequiredConsents(
        std::function<void(ServiceStatus, std::vector<std::string>)> done) = 0;
    virtual void CustomEvent(const std::string& name, const Params& params) = 0;
    virtual void OptOut(std::function<void(ServiceStatus)> done) = 0;
    virtual std::string PrivacyUrl() const = 0;
};

// The publisher's analytics SDK: an event name and one parameter string.
class PublisherAnalytics {
public:
    virtual ~PublisherAnalytics() = default;
    virtual void Initialize() = 0;
    virtual void Event(const std::string& name, const std::string& params) = 0;
};

class AdMediation {
public:
    virtual ~AdMediation() = default;
    virtual void SetInitializedCallback(std::function<void()> callback) = 0;
    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void SetUserId(const std::string& id) = 0;
    virtual void Initialize() = 0;
};

struct AttributionConfig final {
    std::string appToken;
    bool production = true;
    bool allowSuppressLogLevel = true;
    std::string logLevel = "info";
    bool sendInBackground = true;
};

class Attribution {
public:
    virtual ~Attribution() = default;
    virtual void Start(const AttributionConfig& config) = 0;
};

// One score on a games-service leaderboard.
struct LeaderboardEntry final {
    int score = 0;
    std::string date;  // ISO 8601, UTC
    // A shared board's rank (equal scores share one) and whether the row is the player's own;
    // rank 0: ranked by the entries' order.
    int rank = 0;
    bool isPlayer = false;
    // A shared board's id of the game behind the score, to watch it (LoadRecord); empty: none.
    std::string recordId{};
};

class GamesService {
public:
    virtual ~GamesService() = default;
    // Answers once, later, with whether the player is signed in.
    virtual void SignIn(std::function<void(bool success, const std::string& status)> done) = 0;
    virtual bool IsSignedIn() const = 0;
    virtual void ReportScore(int score, const std::string& leaderboardId,
                             std::function<void(bool)> done) = 0;
    virtual void ShowLeaderboard(const std::string& leaderboardId) = 0;
    // Whether ShowLeaderboard opens a screen of the service's own (a phone's); a service without
    // one only hands out its entries and the game shows them itself.
    virtual bool HasLeaderboardScreen() const { return true; }
    // A finished game's record (its text form), for a service that checks scores by replaying
    // them; the others go by ReportScore alone.
    virtual void SubmitRecord(const std::string& recordText) { (void)recordText; }
    // Whether LoadScores also answers for DAILY_BOARD, the day's own board.
    virtual bool HasDailyBoard() const { return false; }
    // Answers once, later, with the board's entries, best first (none when it cannot).
    virtual void LoadScores(const std::string& leaderboardId,
                            std::function<void(std::vector<LeaderboardEntry>)> done) {
        (void)leaderboardId;
        done({});
    }
    // Answers once, later, with the text of a board entry's record (none when it cannot).
    virtual void LoadRecord(const std::string& recordId,
                            std::function<void(std::optional<std::string>)> done) {
        (void)recordId;
        done(std::nullopt);
    }
};

// One asynchronous step of the review flow; polled once a frame.
struct ReviewStep final {
    bool done = false;
    std::string error;  // the error code's name; empty on success
};

class ReviewClient {
public:
    virtual ~ReviewClient() = default;
    virtual std::shared_ptr<ReviewStep> RequestReviewFlow() = 0;
    virtual std::shared_ptr<ReviewStep> LaunchReviewFlow() = 0;
};

// The installed implementations. Each call traces, then forwards; with nothing installed the
// call only traces.
namespace Services {
struct Set final {
    std::shared_ptr<HapticsBackend> haptics{};
    std::shared_ptr<AnalyticsService> analytics{};
    std::shared_ptr<PublisherAnalytics> publisher{};
    std::shared_ptr<AdMediation> adMediation{};
    std::shared_ptr<Attribution> attribution{};
    std::shared_ptr<GamesService> games{};
    std::shared_ptr<ReviewClient> review{};
    std::function<void(const std::string&)> openUrl{};
    std::string deviceId = "desktop";
};
void Install(Set services);
const Set& Current();
void Reset();

void HapticsInitialise();
void PlayHaptic(HapticPreset preset);

void AnalyticsInitialize(std::function<void(ServiceStatus)> done);
void AnalyticsCheckConsents(std::function<void(ServiceStatus, std::vector<std::string>)> done);
void AnalyticsEvent(const std::string& name, const Params& params);
void AnalyticsOptOut(std::function<void(ServiceStatus)> done);
std::string AnalyticsPrivacyUrl();

void PublisherInitialize();
void PublisherEvent(const std::string& name, const std::string& params);

void AdMediationSetInitializedCallback(std::function<void()> callback);
// The key is a secret of the build: it is handed over, never traced or logged.
void AdMediationSetSdkKey(const std::string& key);
void AdMediationSetUserId(const std::string& id);
void AdMediationInitialize();
void AttributionStart(const AttributionConfig& config);

void GamesSignIn(std::function<void(bool, const std::string&)> done);
bool GamesIsSignedIn();
void GamesReportScore(int score, const std::string& leaderboardId, std::function<void(bool)> done);
void GamesShowLeaderboard(const std::string& leaderboardId);
bool GamesHasLeaderboardScreen();
void GamesSubmitRecord(const std::string& recordText);
bool GamesHasDailyBoard();
// The leaderboard id of today's daily game's board.
inline constexpr const char* DAILY_BOARD = "daily";
void GamesLoadScores(const std::string& leaderboardId,
                     std::function<void(std::vector<LeaderboardEntry>)> done);
void GamesLoadRecord(const std::string& recordId,
                     std::function<void(std::optional<std::string>)> done);

std::shared_ptr<ReviewStep> ReviewRequestFlow();
std::shared_ptr<ReviewStep> ReviewLaunchFlow();

void OpenUrl(const std::string& url);
const std::string& DeviceUniqueIdentifier();

// The JSON text of parameters, as the trace and the desktop event log print them.
std::string ParamsJson(const Params& params);
}  // namespace Services

}  // namespace platform
