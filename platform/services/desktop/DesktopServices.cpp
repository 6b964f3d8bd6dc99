// The desktop stand-ins, one small class per service.
#include "platform/services/desktop/DesktopServices.h"

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Time.h"
#include "platform/services/desktop/EventLog.h"
#include "platform/services/desktop/LocalLeaderboard.h"

namespace platform {
namespace {

class NoHaptics final : public HapticsBackend {
public:
    void Initialise() override {}
    void Play(HapticPreset) override {}  // a desktop has nothing to vibrate
};

// Wraps ready-made JSON members in a line with the time and service in front. The service name is
// not escaped, so it must be plain text; the line break is added by EventLog::Append.
std::string LogLine(const std::string& service, const std::string& body) {
    return "{\"time\":" + Trace::Quote(NowIso8601()) + ",\"service\":\"" + service + "\"," + body +
           "}";
}

class DesktopAnalytics final : public AnalyticsService {
public:
    DesktopAnalytics(std::shared_ptr<EventLog> log, std::string failure, std::string privacyUrl)
        : _log(std::move(log)), _failure(std::move(failure)), _privacyUrl(std::move(privacyUrl)) {}

    void InitializeServices(std::function<void(ServiceStatus)> done) override {
        MainThread::Post([done = std::move(done)] { done(ServiceStatus{}); });
    }
    // The one analytics step that can be made to fail: a non-empty _failure becomes a status with
    // ok false, consentError true and that text as the reason. The list of consents is empty
    // either way.
    void CheckForRequiredConsents(
        std::function<void(ServiceStatus, std::vector<std::string>)> done) override {
        ServiceStatus status;
        if (!_failure.empty()) {
            status = ServiceStatus{false, true, _failure};
        }
        MainThread::Post([done = std::move(done), status] { done(status, {}); });
    }
    void CustomEvent(const std::string& name, const Params& params) override {
        if (!_optedOut) {
            _log->Append(LogLine("analytics", "\"event\":" + Trace::Quote(name) +
                                                  ",\"params\":" + Services::ParamsJson(params)));
        }
    }
    void OptOut(std::function<void(ServiceStatus)> done) override {
        // Set before the answer is posted, so an event sent between the two is already dropped.
        // The flag lives only in this object and is not stored.
        _optedOut = true;
        MainThread::Post([done = std::move(done)] { done(ServiceStatus{}); });
    }
    std::string PrivacyUrl() const override { return _privacyUrl; }

private:
    std::shared_ptr<EventLog> _log;
    std::string _failure;
    std::string _privacyUrl;
    bool _optedOut = false;
};

class DesktopPublisher final : public PublisherAnalytics {
public:
    DesktopPublisher(std::shared_ptr<EventLog> log, std::string standIn)
        : _log(std::move(log)), _standIn(std::move(standIn)) {}
    void Initialize() override { Log::Line("publisher analytics started (" + _standIn + ")"); }
    void Event(const std::string& name, const std::string& params) override {
        _log->Append(LogLine("publisher", "\"event\":" + Trace::Quote(name) +
                                              ",\"params\":" + Trace::Quote(params)));
    }

private:
    std::shared_ptr<EventLog> _log;
    std::string _standIn;
};

class DesktopAdMediation final : public AdMediation {
public:
    explicit DesktopAdMediation(std::string standIn) : _standIn(std::move(standIn)) {}
    void SetInitializedCallback(std::function<void()> callback) override {
        _callback = std::move(callback);
    }
    // Remembers only whether a key was given, which is all the start-up line tells; the key itself
    // is not kept.
    void SetSdkKey(const std::string& key) override { _hasKey = !key.empty(); }
    void SetUserId(const std::string&) override {}
    void Initialize() override {
        Log::Line("ad mediation started (" + _standIn + ", " + (_hasKey ? "key set" : "no key") +
                  ")");
        if (_callback) {
            // Posts a copy, so the callback stays set and a second Initialize would post it again.
            MainThread::Post(_callback);
        }
    }

private:
    std::function<void()> _callback;
    std::string _standIn;
    bool _hasKey = false;
};

class DesktopAttribution final : public Attribution {
public:
    explicit DesktopAttribution(std::string standIn) : _standIn(std::move(standIn)) {}
    void Start(const AttributionConfig& config) override {
        Log::Line("attribution started (" + _standIn + ", " +
                  (config.production ? "production" : "sandbox") + ")");
    }

private:
    std::string _standIn;
};

// Must be owned by a shared_ptr, as MakeDesktopServices does: otherwise weak_from_this is empty
// and the sign-in and score answers would never run.
class DesktopGames final : public GamesService, public std::enable_shared_from_this<DesktopGames> {
public:
    DesktopGames(std::string leaderboardPath, bool signIn)
        : _board(std::move(leaderboardPath)), _allowSignIn(signIn) {}

    void SignIn(std::function<void(bool, const std::string&)> done) override {
        const bool ok = _allowSignIn;
        // The answer may come after the service was replaced (tests, shut-down): check first.
        MainThread::Post([weak = weak_from_this(), ok, done = std::move(done)] {
            if (const auto self = weak.lock()) {
                // Set before done runs, so the callback can report or load scores straight away.
                self->_signedIn = ok;
                if (ok) {
                    self->_board.Prepare();  // read now: a game's end never waits on the disk
                }
                done(ok, ok ? "Authenticated" : "SignInRequired");
            }
        });
    }
    bool IsSignedIn() const override { return _signedIn; }
    // There is one local board, so the id is ignored. Before sign-in the board is not touched and
    // the answer is false. The posted answer uses nothing of this object, so it runs even if the
    // service has been replaced.
    void ReportScore(int score, const std::string&, std::function<void(bool)> done) override {
        const bool ok = _signedIn && _board.Submit(score, NowIso8601());
        if (done) {
            MainThread::Post([ok, done = std::move(done)] { done(ok); });
        }
    }
    // No screen of its own: the game shows the entries it is handed.
    void ShowLeaderboard(const std::string&) override {}
    bool HasLeaderboardScreen() const override { return false; }
    void LoadScores(const std::string&,
                    std::function<void(std::vector<LeaderboardEntry>)> done) override {
        // The entries are taken at the call, not at the answer, so a score reported in between is
        // missing from them. Before sign-in the list is empty.
        std::vector<LeaderboardEntry> entries =
            _signedIn ? _board.Load() : std::vector<LeaderboardEntry>{};
        MainThread::Post([weak = weak_from_this(), entries = std::move(entries),
                          done = std::move(done)]() mutable {
            // The lock only tests that the service still exists; if it was replaced, done is not
            // run.
            if (weak.lock() && done) {
                done(std::move(entries));
            }
        });
    }

private:
    LocalLeaderboard _board;
    bool _allowSignIn;
    bool _signedIn = false;
};

class DesktopReview final : public ReviewClient {
public:
    DesktopReview(std::string requestError, std::string launchError, std::string standIn)
        : _requestError(std::move(requestError)),
          _launchError(std::move(launchError)),
          _standIn(std::move(standIn)) {}
    std::shared_ptr<ReviewStep> RequestReviewFlow() override {
        Log::Line("store review asked for (" + _standIn + " shows nothing)");
        return Later(_requestError);
    }
    std::shared_ptr<ReviewStep> LaunchReviewFlow() override { return Later(_launchError); }

private:
    // Returns an unfinished step and completes it from the main-thread queue. The posted task
    // shares ownership, so the step outlives a caller that lets go of it. An empty error means
    // success.
    static std::shared_ptr<ReviewStep> Later(const std::string& error) {
        auto step = std::make_shared<ReviewStep>();
        MainThread::Post([step, error] {
            // The error is filled in before done, so whoever sees done set can rely on the error.
            step->error = error;
            step->done = true;
        });
        return step;
    }
    std::string _requestError;
    std::string _launchError;
    std::string _standIn;
};

}  // namespace

Services::Set MakeDesktopServices(const DesktopServiceOptions& options) {
    // One log object for both analytics and publisher, so their lines share a file in the order
    // they were sent.
    auto log = std::make_shared<EventLog>(options.dataFolder + "/analytics.log");
    Services::Set set;
    set.haptics = std::make_shared<NoHaptics>();
    set.analytics =
        std::make_shared<DesktopAnalytics>(log, options.analyticsFailure, options.privacyUrl);
    set.publisher = std::make_shared<DesktopPublisher>(log, options.standIn);
    set.adMediation = std::make_shared<DesktopAdMediation>(options.standIn);
    set.attribution = std::make_shared<DesktopAttribution>(options.standIn);
    set.games =
        std::make_shared<DesktopGames>(options.dataFolder + "/leaderboard.dat", options.signIn);
    set.review = std::make_shared<DesktopReview>(options.reviewRequestError,
                                                 options.reviewLaunchError, options.standIn);
    // The browser opener and the device id are left at their defaults, so a caller that wants
    // others fills them in before Install.
    return set;
}

}  // namespace platform
